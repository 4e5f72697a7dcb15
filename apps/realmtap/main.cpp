// The desktop program: the game in a window. It sets up the settings, the save folder, the asset
// folder and the window, then launches the game through GameApplication as a phone would (launch,
// background, foreground) and runs the frame loop until the window closes.
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "FrameLoop.h"
#include "ProgramOptions.h"
#include "RealmtapVersion.h"
#include "WindowHost.h"
#include "app/DataFolder.h"
#include "app/DesktopHostSetup.h"
#include "app/GameApplication.h"
#include "app/SaveTool.h"
#include "app/StoreFingerprint.h"
#include "common/Settings.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/InputRecording.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/sdl/DesktopWindow.h"
#include "engine/sdl/LeakSuppressions.h"
#include "engine/sdl/MixerAudio.h"

namespace {

int Fail(const std::string& message, int status = 1) {
    std::cerr << "realmtap: " << message << "\n";
    return status;
}

// The log file in the XDG state folder, for a player's bug report after the window has closed;
// moved to realmtap.log.1 once past 1 MiB, so it never grows without end.
void OpenLogFile() {
    const std::string folder = DefaultStateDir();
    if (folder.empty()) {
        return;
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    const std::string log = folder + "/realmtap.log";
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, code);
    if (std::filesystem::file_size(log, code) > 1024 * 1024 && !code) {
        std::filesystem::rename(log, log + ".1", code);
    }
    engine::SetLogFile(log);
}

}  // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    std::string error;
    if (!ParseProgramOptions({argv + 1, argv + argc}, options, &error)) {
        std::cerr << "realmtap: " << error << "\n" << ProgramUsage();
        return 2;
    }
    if (options.help) {
        std::cout << ProgramUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "realmtap " << kRealmtapVersion << "\n";
        return 0;
    }

    Settings& settings = Settings::getInstance();
    if (!options.configPath.empty() ? !settings.LoadFile(options.configPath, &error)
                                    : !settings.LoadFromEnvironment(&error)) {
        return Fail(error);
    }
    if (options.verbose) {
        engine::SetLogLevel(engine::LogLevel::kInfo);
    } else if (!engine::SetLogLevel(settings.Get("log_level"))) {
        return Fail("the setting log_level must be warning or info", 2);
    }
    if (!FindDataFolder(error)) {
        return Fail(error);
    }
    const std::string assets = settings.Get("assets_dir");
    OpenLogFile();

    std::string store = options.storeDir.empty() ? DefaultStoreDir() : options.storeDir;
    if (store.empty()) {
        return Fail("no folder for the saved game: give --store DIR (or set HOME)");
    }
    std::error_code code;
    std::filesystem::create_directories(store, code);
    if (code) {
        return Fail("cannot create the save folder " + store + ": " + code.message());
    }
    // One process plays on a save at a time: with another realmtap or a realmtap-cli writing it,
    // the game would play on and save nothing, so it does not start.
    if (std::string why; !engine::KeyValueStore::OpenShared(
            SaveTool::StoreFile(store), engine::KeyValueStore::Access::kWriter,
            engine::KeyValueStore::Damaged::kKeepAside, &why)) {
        const bool inUse =
            engine::KeyValueStore::Shared().OpenStatus() == engine::KeyValueStore::Status::kInUse;
        engine::KeyValueStore::OpenShared("");
        return Fail("cannot play on the saved game: " + why +
                    (inUse ? "; close the other realmtap or realmtap-cli first" : ""));
    }
    // A recording that could not be written is refused now, before the session it would hold.
    if (!options.recordPath.empty() &&
        !engine::InputRecorder::CheckTarget(options.recordPath, store, options.force, error)) {
        engine::KeyValueStore::OpenShared("");
        return Fail(error, 2);
    }
    std::string screenshot;
    if (!options.screenshotPath.empty()) {
        screenshot = std::filesystem::absolute(options.screenshotPath, code).string();
    }

    engine::sdl::DesktopWindow window;
    engine::sdl::WindowOptions windowOptions;
    windowOptions.interactive = screenshot.empty();
    if (!window.Open(windowOptions, &error)) {
        return Fail(error +
                    "\nrealmtap needs a graphical display (X11 or Wayland): run it from a "
                    "desktop session, or under xvfb-run for a headless machine.");
    }

    engine::SetWritablePath(store);
    engine::ImageCatalog::SetRoot(assets);
    engine::ImageCatalog::LoadSizeTable(assets + "/art_sizes.txt");
    engine::SetCurrentAudio(std::make_unique<engine::sdl::MixerAudio>());

    {
        GameApplication app;
        FrameLoop loop(window, app);
        SetCurrentHost(
            std::make_unique<WindowHost>(MakeDesktopHost(), [&loop] { loop.RequestQuit(); }));
        if (!screenshot.empty()) {
            loop.CaptureAndQuitAfter(screenshot, options.screenshotAfter);
        }
        // A recorded session draws from a seed of its own and reads a clock that moves with
        // game time, both written at the top of the recording.
        engine::InputRecorder recorder;
        if (!options.recordPath.empty()) {
            const std::uint32_t seed = std::random_device{}();
            const std::time_t clock = engine::WallClock::Now();
            engine::SeedRunRandom(seed);
            engine::WallClock::Set(clock);
            recorder.StartRecording(seed, clock, std::string("launch"),
                                    StoreFingerprint(engine::KeyValueStore::Shared()));
            window.SetInput(&recorder);
            loop.SetRecorder(&recorder, clock);
        }
        app.Launch();
        const int status = loop.Run();
        window.SetInput(nullptr);
        const bool recorded =
            options.recordPath.empty() || recorder.WriteTo(options.recordPath, error);
        if (!recorded) {
            Fail("the recording could not be written: " + error);
        }
        engine::Director::getInstance()->End();
        SetCurrentHost(nullptr);
        engine::SetCurrentAudio(nullptr);
        const bool saved = engine::KeyValueStore::Shared().Flush();
        // Closed here, while everything it uses is alive, rather than by the static destructors.
        engine::KeyValueStore::OpenShared("");
        if (!saved) {
            return Fail("the game could not be saved to " + SaveTool::StoreFile(store));
        }
        if (status != 0 && !screenshot.empty()) {
            return Fail("the screenshot could not be written to " + screenshot);
        }
        // The message above said so; the exit status says it too.
        return recorded ? status : 1;
    }
}
