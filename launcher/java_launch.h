// Starting the Java process and waiting for it.
#pragma once

#include <string>

#include "platform/platform.h"

namespace corvane {

// The text of the box that a failed start shows.
std::wstring launchFailureText(ErrorCode code);

// Starts the Java command in the installation directory and waits until the
// process ends. A failed start is shown in a box; either way it returns.
void launchJava(Platform& platform, const std::wstring& commandLine,
                const std::wstring& installDir);

}  // namespace corvane
