#pragma once

// Include in exactly one source file of a program that opens the desktop window. The system
// libraries under SDL (the display connection, fonts, sound, the message bus) keep allocations for
// the life of the process by design; the test build's leak checker must not count them as the
// program's leaks. Without the leak checker this function is never called.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libfontconfig.so\n"
           "leak:libasound.so\n"
           "leak:libpulse\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:libEGL\n"
           "leak:dri.so\n"
           "leak:libLLVM\n"
           "leak:libSDL2-2.0.so\n";
}
