#include "app/DesktopHostSetup.h"

#include <memory>

#include "common/Settings.h"
#include "host/AdStandIn.h"
#include "host/DesktopHost.h"
#include "scene/AdStandInPanel.h"

std::unique_ptr<Host> MakeDesktopHost() {
    Settings& settings = Settings::getInstance();
    DesktopHost::Options options;
    // An empty setting keeps the default in Options, whereas language and country are passed on
    // even when empty.
    if (std::string assets = settings.Get("assets_dir"); !assets.empty()) {
        options.assetsDir = assets;
    }
    options.deviceLanguage = settings.Get("device_language");
    options.deviceCountry = settings.Get("device_country");
    return std::make_unique<DesktopHost>(options);
}

void InstallDesktopHost() {
    SetCurrentHost(MakeDesktopHost());
    // The stand-in ad network's panels go over whatever scene runs, in the window and headless.
    AdStandIn::Instance().Reset();
    AdStandIn::Instance().SetViewer(&AdStandInPanel::Show);
}
