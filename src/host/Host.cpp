/*
 * Keeps the current host in one slot that always holds an object, so CurrentHost dereferences it
 * without a check, and turns a missing method into the caller's fallback.
 */
#include "host/Host.h"

#include <utility>

namespace {

class HostWithoutMethods : public Host {
public:
    std::optional<std::string> Call(const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
};

std::unique_ptr<Host>& HostSlot() {
    static std::unique_ptr<Host> slot = std::make_unique<HostWithoutMethods>();
    return slot;
}

}  // namespace

Host& CurrentHost() {
    return *HostSlot();
}

void SetCurrentHost(std::unique_ptr<Host> host) {
    HostSlot() = host ? std::move(host) : std::make_unique<HostWithoutMethods>();
}

std::string HostCall(const std::string& method, const std::vector<std::string>& args,
                     const std::string& fallback) {
    std::optional<std::string> answer = CurrentHost().Call(method, args);
    // An empty text is still an answer; only an empty optional gives the fallback.
    return answer ? std::move(*answer) : fallback;
}
