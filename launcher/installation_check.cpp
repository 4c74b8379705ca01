/*
 * Probes the installation directory first and then the JRE home; reportFatalError does not return,
 * so the outputs are set only once the first probe has passed.
 */
#include "launcher/installation_check.h"

#include "launcher/fatal_error.h"

namespace corvane {

void checkInstallation(Platform& platform, CDiskObject& disk, const LauncherSettings& settings,
                       std::wstring& jreHome, bool& jreConfigured) {
    if (!disk.ProbeDirectory(settings.installDir))
        reportFatalError(platform,
                         L"Could not find installation directory at:\n" + settings.installDir,
                         L"corvane launcher");
    jreHome = settings.jreHome;
    jreConfigured = !jreHome.empty();
    // An empty JRE home is no error: the flag is false and the probe is skipped.
    if (jreConfigured && !disk.ProbeDirectory(jreHome))
        reportFatalError(platform, L"Could not find JRE at:\n\n" + settings.jreHome,
                         L"corvane launcher");
}

}  // namespace corvane
