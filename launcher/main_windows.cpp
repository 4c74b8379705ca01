// The Windows entry: the process-wide objects, constructed by the runtime's
// start-up in this order before WinMain, and the launch sequence.
#include <windows.h>

#include "launcher/launcher.h"
#include "platform/win32/win32_platform.h"

namespace {
corvane::Win32Platform platform;
corvane::Launcher launcher(platform, corvane::kBuiltProduct);
}  // namespace

// The ANSI command-line tail is not used: the launcher reads the UTF-16
// command line itself, so that no character of a document's name is lost.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return launcher.run(); }
