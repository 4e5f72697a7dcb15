#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/Host.h"

// A host for tests: every method is missing until a test scripts an answer for it, and every call
// (answered or not) is recorded in order.
class FakeHost : public Host {
public:
    struct RecordedCall {
        std::string method;
        std::vector<std::string> args;
    };
    using Responder = std::function<std::string(const std::vector<std::string>& args)>;

    std::optional<std::string> Call(const std::string& method,
                                    const std::vector<std::string>& args) override;

    // `method` answers `text` from now on.
    void Answer(const std::string& method, std::string text);
    // `method` answers what `responder` makes of the arguments.
    void AnswerWith(const std::string& method, Responder responder);
    // What the next rewarded video does, as an ad network would answer the game's polls:
    // Watched (ready, finished, rewarded), ClosedEarly (ready, finished, not rewarded) or
    // NoVideo (none ready).
    enum class VideoOutcome { Watched, ClosedEarly, NoVideo };
    void ScriptVideo(VideoOutcome outcome);
    // `method` answers its first argument (a plain save encoding, a text lookup's key...).
    void Echo(const std::string& method);
    // `method` answers its argument at `index` ("getStringFromKey" with 1 gives the fallback).
    void EchoArgument(const std::string& method, size_t index);
    // `method` is missing again.
    void Forget(const std::string& method);

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    // The calls of one method, in order.
    std::vector<RecordedCall> CallsOf(const std::string& method) const;
    // The method names of every call, in order.
    std::vector<std::string> Methods() const;
    void ClearCalls() { calls_.clear(); }

private:
    std::map<std::string, Responder> responders_;
    std::vector<RecordedCall> calls_;
};
