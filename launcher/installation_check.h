// The installation and JRE checks that come before the Java command line.
#pragma once

#include <string>

#include "disk/disk_object.h"
#include "launcher/boot_file.h"
#include "platform/platform.h"

namespace corvane {

// Ends the process through the fatal error report when the installation
// directory, or a configured JRE home, cannot be entered. Otherwise sets the
// JRE home to the setting's text as it stands and the flag to whether it is
// configured (not empty). The messages name the settings as written.
void checkInstallation(Platform& platform, CDiskObject& disk, const LauncherSettings& settings,
                       std::wstring& jreHome, bool& jreConfigured);

}  // namespace corvane
