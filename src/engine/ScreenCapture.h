#pragma once

#include <functional>
#include <string>

namespace engine {

// Saves what the screen shows to `file` (a name inside the writable folder, or an absolute path)
// and calls `done(succeeded, full path)` afterwards on the main thread, at the next tick: the
// capture is taken once the current frame has been drawn.
void CaptureScreen(std::function<void(bool succeeded, const std::string& path)> done,
                   const std::string& file);

// Writes the picture of the screen to a path; returns success. The desktop backend installs one
// that reads the window's pixels. The headless default writes a 1 x 1 PNG, so that sharing a
// screenshot still has a file to share.
using ScreenWriter = std::function<bool(const std::string& path)>;
// Empty: back to the headless writer.
void SetScreenWriter(ScreenWriter writer);

}  // namespace engine
