/*
 * Reads a source whole into a string, in blocks, and gives up once it proves longer than the
 * limit. ReadFileBounded only screens and opens the path; the reading and the size check happen in
 * ReadStreamBounded.
 */
#include "engine/BoundedRead.h"

#include <sys/stat.h>

#include <fstream>
#include <istream>

namespace engine {

namespace {

std::string TooLarge(const std::string& what, std::size_t limit) {
    return what + " is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

std::optional<std::string> ReadStreamBounded(std::istream& in, std::size_t limit,
                                             const std::string& what, std::string& error) {
    std::string text;
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last block is usually short, which marks the stream failed, yet its bytes count and
        // are appended before the loop ends.
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        // One byte past the limit is enough to know; nothing beyond it is kept.
        if (text.size() + got > limit) {
            error = TooLarge(what, limit);
            return std::nullopt;
        }
        text.append(buffer, got);
    }
    // Reaching the end sets only the eof and fail bits; bad means a real read error.
    if (in.bad()) {
        error = "cannot read " + what;
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> ReadFileBounded(const std::string& path, std::size_t limit,
                                           std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = path + " is a folder, not a file";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return ReadStreamBounded(file, limit, path, error);
}

}  // namespace engine
