#pragma once

// Installs the desktop host with the program's settings: "assets_dir" (default "assets"),
// "device_language" and "device_country" (default: the environment's locale).
void InstallDesktopHost();
