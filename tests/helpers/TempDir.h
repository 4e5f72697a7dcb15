#pragma once

// A new, empty folder under the system's temporary folder for the life of the object; tests in
// parallel processes never share one. A folder that cannot be made throws (the test fails at
// once, never on some other folder), and only the folder this object made is ever removed.
// Header-only and standard library only, so any test program can use it.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "realmtap-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("TempDir: mkdtemp failed for " + pattern);
        }
        dir_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return dir_; }
    std::string operator/(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};
