// Starting the Java process and waiting for it.
#pragma once

#include <string>

#include "disk/disk_object.h"
#include "platform/platform.h"

namespace corvane {

// The text of the box that a failed start shows.
std::wstring launchFailureText(ErrorCode code);

// The program that the start runs. For a configured JRE home it is its
// bin\javaw.exe, qualified the way the JRE check probed the home, from the
// current directory of that moment; the start itself happens in another
// directory. Empty for the bare javaw, which the program search finds.
std::wstring javaProgramOf(CDiskObject& disk, const std::wstring& jreHome, bool jreConfigured);

// Starts the Java command in the installation directory and waits until the
// process ends. A failed start is shown in a box; either way it returns.
// Without a program, the platform's search finds the command's first token
// from the installation directory, which is made current for it.
void launchJava(Platform& platform, const std::wstring& program, const std::wstring& commandLine,
                const std::wstring& installDir);

}  // namespace corvane
