/*
 * Parses "key = value" lines into a map held by one process-wide object. LoadFile fills a separate
 * map and moves it in at the end, so a failed read leaves the current settings alone, while a
 * successful one also drops values given earlier through Set.
 */
#include "common/Settings.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "engine/BoundedRead.h"

namespace {

std::string Trim(const std::string& text) {
    const char* space = " \t\r\n";
    size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos) {
        // Text of blanks only ends here, as substr would throw on a start of npos.
        return "";
    }
    size_t end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

}  // namespace

Settings& Settings::getInstance() {
    static Settings* instance = new Settings();
    return *instance;
}

bool Settings::LoadFile(const std::string& path, std::string* error) {
    // A config is a few dozen short lines; the limit only stops a wrong path (a device, a log)
    // from being read without end.
    constexpr std::size_t kConfigLimit = 1024 * 1024;
    std::string readError;
    std::optional<std::string> text = engine::ReadFileBounded(path, kConfigLimit, readError);
    if (!text) {
        if (error != nullptr) {
            *error = "config file: " + readError;
        }
        return false;
    }
    std::istringstream in(*text);
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        // Only the first '=' splits the line: "a = b=c" gives key "a" and value "b=c". A line
        // without one is skipped silently.
        size_t equals = trimmed.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        // A key given twice keeps its last value.
        values[Trim(trimmed.substr(0, equals))] = Trim(trimmed.substr(equals + 1));
    }
    values_ = std::move(values);
    return true;
}

bool Settings::LoadFromEnvironment(std::string* error) {
    const char* path = std::getenv("REALMTAP_CONFIG");
    if (path == nullptr || *path == '\0') {
        return true;
    }
    return LoadFile(path, error);
}

std::string Settings::Get(const std::string& key) const {
    auto it = values_.find(key);
    // A missing key and a key with an empty value look the same to the caller.
    return it == values_.end() ? std::string() : it->second;
}

std::vector<std::string> Settings::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values_) {
        keys.push_back(key);
    }
    return keys;
}

void Settings::Set(const std::string& key, const std::string& value) {
    values_[key] = value;
}

void Settings::Clear() {
    values_.clear();
}
