#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The host application layer around the game: ads, sign-in, leaderboards, sharing,
// notifications, localized texts and the encoding of stored records. The game only ever asks; the
// host never calls the game. Every method takes and returns texts.
class Host {
public:
    virtual ~Host() = default;

    // Calls `method` with text arguments. An empty optional means the host has no such method:
    // the caller then uses the method's documented default (see HostCall).
    virtual std::optional<std::string> Call(const std::string& method,
                                            const std::vector<std::string>& args) = 0;
};

// The host the game talks to. Until one is installed, every call answers "no such method".
Host& CurrentHost();
// Installs `host` (the previous one is destroyed); nullptr goes back to the host without methods.
void SetCurrentHost(std::unique_ptr<Host> host);

// Calls `method` on the current host; when the host lacks it, returns `fallback`.
std::string HostCall(const std::string& method, const std::vector<std::string>& args,
                     const std::string& fallback);
