/*
 * Keeps the writable folder in one function-local static and joins relative names to it.
 */
#include "engine/Paths.h"

namespace engine {
namespace {
std::string& Folder() {
    static std::string folder;
    return folder;
}
}  // namespace

void SetWritablePath(const std::string& folder) {
    Folder() = folder;
    // "/a//" becomes "/a"; a lone "/" stays, since empty would mean the current folder.
    while (Folder().size() > 1 && Folder().back() == '/') {
        Folder().pop_back();
    }
}

const std::string& WritablePath() {
    return Folder();
}

std::string WritableFile(const std::string& name) {
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    return Folder().empty() ? name : Folder() + "/" + name;
}

}  // namespace engine
