#pragma once

#include <map>
#include <string>
#include <vector>

// Deployment settings (server addresses, links, service name, pass phrase, analytics key,
// game-service ids). They come only from a config file: there are no built-in values, and a
// setting the file does not give is an empty text.
//
// The file holds one "key = value" per line; blank lines and lines starting with '#' are
// skipped; spaces around key and value are trimmed. Its path is given by the program
// (--config) or by the REALMTAP_CONFIG environment variable.
class Settings {
public:
    static Settings& getInstance();

    // Replaces every setting with those of `path`. Returns false (and keeps the previous
    // settings) when the file cannot be read; `error` then says why.
    bool LoadFile(const std::string& path, std::string* error = nullptr);
    // Loads the file named by REALMTAP_CONFIG when that variable is set; true when it is unset.
    bool LoadFromEnvironment(std::string* error = nullptr);

    std::string Get(const std::string& key) const;
    // The keys the file gave, in order of their names.
    std::vector<std::string> Keys() const;
    void Set(const std::string& key, const std::string& value);
    void Clear();

private:
    std::map<std::string, std::string> values_;
};
