/*
 * Saves a picture of the screen in two steps: the full path is worked out during the call, while
 * the writing and the callback are queued for the main thread. The queued step uses the installed
 * writer, or a built-in tiny PNG when none is set.
 */
#include "engine/ScreenCapture.h"

#include <cstdio>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Paths.h"

namespace engine {
namespace {

bool WriteTinyPng(const std::string& path) {
    // A valid 1 x 1 opaque black PNG.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0x60, 0x60, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0xF6, 0x17, 0x38,
        0x55, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    bool ok = std::fwrite(png, 1, sizeof png, out) == sizeof png;
    // fclose stands before ok so that the file is closed even after a short write. Buffered bytes
    // may fail to reach the disk only at this point, so its result counts too.
    ok = std::fclose(out) == 0 && ok;
    return ok;
}

ScreenWriter& Writer() {
    static ScreenWriter writer;
    return writer;
}

}  // namespace

void CaptureScreen(std::function<void(bool, const std::string&)> done, const std::string& file) {
    std::string path = WritableFile(file);
    PostToMainThread([done = std::move(done), path] {
        // The writer is looked up when the queued step runs, so one installed after the request is
        // still used.
        bool ok = Writer() ? Writer()(path) : WriteTinyPng(path);
        if (!ok) {
            LogWarning("CaptureScreen: cannot write %s", path.c_str());
        }
        if (done) {
            done(ok, path);
        }
    });
}

void SetScreenWriter(ScreenWriter writer) {
    Writer() = std::move(writer);
}

}  // namespace engine
