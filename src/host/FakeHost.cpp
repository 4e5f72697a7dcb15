/*
 * Answers host calls from a table of responders keyed by method name, and logs a call before
 * looking its name up, so unanswered calls are in the log too. Every scripting method ends in one
 * table entry per name, so the last script for a name wins. Forgetting a name or clearing the log
 * leaves the other one as it is.
 */
#include "host/FakeHost.h"

std::optional<std::string> FakeHost::Call(const std::string& method,
                                          const std::vector<std::string>& args) {
    calls_.push_back({method, args});
    auto found = responders_.find(method);
    if (found == responders_.end()) {
        return std::nullopt;
    }
    return found->second(args);
}

void FakeHost::Answer(const std::string& method, std::string text) {
    responders_[method] = [text = std::move(text)](const std::vector<std::string>&) {
        return text;
    };
}

void FakeHost::AnswerWith(const std::string& method, Responder responder) {
    responders_[method] = std::move(responder);
}

void FakeHost::Echo(const std::string& method) {
    EchoArgument(method, 0);
}

void FakeHost::EchoArgument(const std::string& method, size_t index) {
    responders_[method] = [index](const std::vector<std::string>& args) {
        // An index past the end answers an empty text, which still counts as an answer, not as a
        // missing method.
        return index < args.size() ? args[index] : std::string();
    };
}

void FakeHost::Forget(const std::string& method) {
    responders_.erase(method);
}

std::vector<FakeHost::RecordedCall> FakeHost::CallsOf(const std::string& method) const {
    std::vector<RecordedCall> found;
    for (const auto& call : calls_) {
        if (call.method == method) {
            found.push_back(call);
        }
    }
    return found;
}

std::vector<std::string> FakeHost::Methods() const {
    std::vector<std::string> methods;
    for (const auto& call : calls_) {
        methods.push_back(call.method);
    }
    return methods;
}

void FakeHost::ScriptVideo(VideoOutcome outcome) {
    // The three polls answer 1, 1, 1 for Watched, 1, 1, 0 for ClosedEarly and 0, 0, 0 for NoVideo.
    Answer("HasVideoAd", outcome == VideoOutcome::NoVideo ? "0" : "1");
    Answer("FinishRewardVideo", outcome == VideoOutcome::NoVideo ? "0" : "1");
    Answer("GetVideoRewardStatus", outcome == VideoOutcome::Watched ? "1" : "0");
}
