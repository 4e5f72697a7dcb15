// realmtap-server --config FILE                 serve the game pages and the platform service
// realmtap-server admin --config FILE COMMAND   change the server's data (see admin --help)

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "RealmtapServer.h"
#include "RealmtapVersion.h"
#include "ServerConfig.h"
#include "admin/AdminCommands.h"
#include "storage/OpenStorage.h"

namespace {

const char* const kUsage =
    "usage: realmtap-server --config FILE\n"
    "       realmtap-server admin --config FILE COMMAND   (realmtap-server admin --help)\n"
    "       realmtap-server --help | --version\n"
    "\n"
    "Serves the game pages (/game/) and the platform service (/platform) on the config's\n"
    "server_listen address; SIGTERM or SIGINT stops it. Without --config the file named by\n"
    "$REALMTAP_CONFIG is read. The sample config (share/doc/realmtap-server/examples/server.conf, "
    "or\n"
    "packaging/server.conf in the source) describes every setting.\n";

// Takes "--config FILE" out of the words; the REALMTAP_CONFIG variable stands in for it.
bool TakeConfigPath(std::vector<std::string>& words, std::string& path) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The first --config wins over the environment. If it is the last word the result is
        // false, even with REALMTAP_CONFIG set, and words is left unchanged.
        if (words[i] == "--config") {
            if (i + 1 >= words.size()) {
                return false;
            }
            path = words[i + 1];
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                        words.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return true;
        }
    }
    const char* fromEnvironment = std::getenv("REALMTAP_CONFIG");
    // A variable that is set but empty counts as not set.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        path = fromEnvironment;
        return true;
    }
    return false;
}

// One line per fault, each under the program's name.
void PrintFaults(const char* program, const std::string& faults) {
    std::size_t begin = 0;
    // The <= makes an empty text still print one line. For "a\nb" the passes start at 0 and 2, and
    // begin is then 4, past the size of 3, which ends the loop.
    while (begin <= faults.size()) {
        std::size_t end = faults.find('\n', begin);
        if (end == std::string::npos) {
            end = faults.size();
        }
        std::cerr << program << ": " << faults.substr(begin, end - begin) << "\n";
        begin = end + 1;
    }
}

int Admin(std::vector<std::string> words) {
    // Help is answered before a config is asked for, so it works on a machine that has none.
    if (!words.empty() && (words[0] == "--help" || words[0] == "help")) {
        std::cout << realmtap_server::kAdminUsage;
        return 0;
    }
    std::string path, error;
    if (!TakeConfigPath(words, path)) {
        std::cerr << "realmtap-server admin: --config FILE is needed\n"
                  << realmtap_server::kAdminUsage;
        return 2;
    }
    realmtap_server::ServerConfig config;
    // TakeConfigPath has removed the option and its file, so what is left in words is the admin
    // command with its arguments.
    if (!realmtap_server::LoadServerConfig(path, true, config, error)) {
        PrintFaults("realmtap-server admin", error);
        return 2;
    }
    try {
        // The storage lives inside the try, so a StorageError from opening it and one thrown while
        // the command runs both end here with exit code 1. Config faults end with 2.
        std::unique_ptr<realmtap_server::Storage> storage = realmtap_server::OpenStorage(config);
        return realmtap_server::RunAdminCommand(config, *storage, words, std::cout, std::cerr);
    } catch (const realmtap_server::StorageError& e) {
        std::cerr << "realmtap-server admin: " << e.what() << "\n";
        return 1;
    }
}

int Serve(std::vector<std::string> words) {
    std::string path, error;
    const bool configGiven = TakeConfigPath(words, path);
    // Serving takes no words besides --config FILE. Leftovers are refused before the missing
    // config is, so a mistyped option is named even when no config was found.
    if (!words.empty()) {
        std::cerr << "realmtap-server: "
                  << (words[0].rfind("-", 0) == 0 ? "unknown option " : "unknown word ") << words[0]
                  << "\n"
                  << kUsage;
        return 2;
    }
    if (!configGiven) {
        std::cerr << "realmtap-server: --config FILE is needed\n" << kUsage;
        return 2;
    }
    realmtap_server::ServerConfig config;
    if (!realmtap_server::LoadServerConfig(path, false, config, error)) {
        PrintFaults("realmtap-server", error);
        return 2;
    }
    // SIGINT and SIGTERM stop the server cleanly: blocked here (every thread started later
    // inherits the mask) and taken by one watcher thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // sigwait needs its signals blocked in all threads; in a thread that left them open, the
    // default action would end the process without Stop. So this has to come before the storage
    // and the server are created, as either may start threads.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that goes away mid-reply must not end the process.
    signal(SIGPIPE, SIG_IGN);

    // Declared outside the try and before the server, which is given a reference to it; locals are
    // destroyed in reverse order, so the storage outlives the server.
    std::unique_ptr<realmtap_server::Storage> storage;
    try {
        storage = realmtap_server::OpenStorage(config);
    } catch (const realmtap_server::StorageError& e) {
        std::cerr << "realmtap-server: " << e.what() << "\n";
        return 1;
    }
    realmtap_server::RealmtapServer server(config, *storage);
    // Binding comes before the watcher is started: returning from here with an unjoined
    // std::thread would call std::terminate.
    if (!server.Bind(error)) {
        std::cerr << "realmtap-server: " << error << "\n";
        return 1;
    }
    // The lambda uses stopSignals and server by reference, which holds because the thread is
    // joined before Serve returns.
    std::thread watcher([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.Stop();
    });
    // Printed after Bind has succeeded, so whoever waits for this line can connect to the address
    // in it.
    std::printf("listening on %s\n", server.Url().c_str());
    std::printf("database: %s\n", storage->Describe().c_str());
    // Standard output is usually buffered in full when it is a pipe or a file, and Run does not
    // return until the server ends, so without the flush these lines could stay unseen.
    std::fflush(stdout);
    server.Run();
    // Run also ends when the accept loop fails; wake the watcher so it can be joined.
    pthread_kill(watcher.native_handle(), SIGTERM);
    // When a signal had already stopped the server, the watcher may have finished, but its handle
    // stays valid until this join. When Run ended by itself, the signal sent above releases
    // sigwait, and Stop is then called after Run has returned.
    watcher.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // "admin" counts only as the first word; after --config FILE it would reach Serve and be
    // refused as an unknown word.
    if (!words.empty() && words[0] == "admin") {
        return Admin(std::vector<std::string>(words.begin() + 1, words.end()));
    }
    // Help and version are answered here without reading a config or opening the storage.
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (!words.empty() && words[0] == "--version") {
        std::cout << "realmtap-server " << kRealmtapVersion << "\n";
        return 0;
    }
    return Serve(words);
}
