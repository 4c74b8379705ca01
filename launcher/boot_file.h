// The boot file "corvane.boot": the launcher's only configuration.
#pragma once

#include <string>

#include "platform/platform.h"

namespace corvane {

struct LauncherSettings {
    std::wstring defaultOptions;  // "default_options="
    std::wstring jreHome;         // "jrehome="
    std::wstring installDir;      // "install_dir="
    std::wstring libClasspath;    // "lib-classpath="
};

// Longest piece of a line that one read takes, its LF included; a longer
// line is read, and handled, in pieces of this size.
constexpr std::size_t kBootLinePiece = 2047;

// Applies the boot file's bytes to the settings, as the runtime's text-mode
// reading would deliver them: CR LF read as LF, Ctrl-Z ends the file, each
// byte one character (ISO 8859-1).
void applyBootFileBytes(const std::string& bytes, LauncherSettings& settings);

// Reads the boot file into the settings. When it cannot be opened the fatal
// error report ends the process.
void parseConfigFile(Platform& platform, const std::wstring& bootFilePath,
                     LauncherSettings& settings);

}  // namespace corvane
