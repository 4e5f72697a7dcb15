#pragma once

#include <functional>
#include <memory>

#include "host/Host.h"

// The desktop host inside the window: every call goes to the desktop host, and the call that closes
// the application on a phone ("GoFinishClose", the quit confirmation's OK) also closes the window.
class WindowHost : public Host {
public:
    WindowHost(std::unique_ptr<Host> inner, std::function<void()> close)
        : inner_(std::move(inner)), close_(std::move(close)) {}

    std::optional<std::string> Call(const std::string& method,
                                    const std::vector<std::string>& args) override {
        std::optional<std::string> answer = inner_->Call(method, args);
        if (method == "GoFinishClose" && close_) {
            close_();
            return answer.value_or("");
        }
        return answer;
    }

private:
    std::unique_ptr<Host> inner_;
    std::function<void()> close_;
};
