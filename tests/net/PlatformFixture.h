#pragma once

// The network client fixture with a scripted platform service on loopback: each function answers
// what the test set for it (a sealed reply by default), and every request is kept as it arrived.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "helpers/LoopbackPlatform.h"

class PlatformTest : public NetTest {
protected:
    static constexpr const char* kPass = "net-test pass phrase";

    void SetUp() override {
        NetTest::SetUp();
        Settings::getInstance().Set("platform_url", platform_.Url());
        Settings::getInstance().Set("platform_service", "realmtap-test");
        Settings::getInstance().Set("platform_pass_phrase", kPass);
        Lumen::MadLumenRest::ResetForTesting();
        // Formats carry their placeholder, so a test sees the amount put into them.
        host_->AnswerWith("getStringFromKey", [](const std::vector<std::string>& args) {
            const std::string& key = args.at(0);
            return key.rfind("reward_", 0) == 0 ? key + " %s!" : key + "!";
        });
        platform_.SetHandler([this](const testing_helpers::PlatformRequest& request) {
            std::function<testing_helpers::PlatformReply(const testing_helpers::PlatformRequest&)>
                answer;
            {
                std::lock_guard lock(mutex_);
                auto found = answers_.find(request.function);
                if (found != answers_.end()) {
                    answer = found->second;
                }
            }
            if (answer) {
                return answer(request);
            }
            return testing_helpers::PlatformReply{200, "{\"success\": true, \"info\": 0}"};
        });
        engine::WallClock::Set(1'700'000'000);
        Settings_()->strTempUserId = "KIV451700000000003";
    }

    using Responder =
        std::function<testing_helpers::PlatformReply(const testing_helpers::PlatformRequest&)>;

    // `function` answers `text` (sealed, status 200) from now on.
    void Answer(const std::string& function, const std::string& text) {
        AnswerWith(function, [text](const testing_helpers::PlatformRequest&) {
            return testing_helpers::PlatformReply{200, text};
        });
    }
    void AnswerWith(const std::string& function, Responder answer) {
        std::lock_guard lock(mutex_);
        answers_[function] = std::move(answer);
    }

    std::vector<testing_helpers::PlatformRequest> Requests() const { return platform_.Requests(); }
    // The functions called so far, in order.
    std::vector<std::string> Functions() const {
        std::vector<std::string> out;
        for (const auto& request : Requests()) {
            out.push_back(request.function);
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::map<std::string, Responder> answers_;

protected:
    // Last: its server stops (and so stops asking for answers) before the answers go.
    testing_helpers::LoopbackPlatform platform_{kPass};
};
