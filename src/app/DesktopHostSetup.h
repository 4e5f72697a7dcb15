#pragma once

#include <memory>

class Host;

// The desktop host with the program's settings: "assets_dir" (default "assets"),
// "device_language" and "device_country" (default: the environment's locale).
std::unique_ptr<Host> MakeDesktopHost();
// Installs MakeDesktopHost() as the current host.
void InstallDesktopHost();
