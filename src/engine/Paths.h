#pragma once

#include <string>

namespace engine {

// The folder where the application may write (the store file, screenshots). Set by the
// application at launch; empty means the current folder.
void SetWritablePath(const std::string& folder);
const std::string& WritablePath();
// `name` inside the writable folder (an absolute `name` is returned as it is).
std::string WritableFile(const std::string& name);

}  // namespace engine
