#include "launcher/java_launch.h"

#include <cstdint>

#include "launcher/decimal_text.h"

namespace corvane {

std::wstring launchFailureText(ErrorCode code) {
    return L"CreateProcess failed (" + decimalText(static_cast<std::int32_t>(code)) + L")\n";
}

std::wstring javaProgramOf(CDiskObject& disk, const std::wstring& jreHome, bool jreConfigured) {
    if (!jreConfigured) return {};
    std::wstring home = jreHome;
    disk.ResolveDirectoryPath(home);  // ends in a backslash
    return home + L"bin\\javaw.exe";
}

void launchJava(Platform& platform, const std::wstring& program, const std::wstring& commandLine,
                const std::wstring& installDir) {
    ProcessStart start;
    if (!program.empty()) {
        // A configured JRE's program comes qualified, so nothing is searched:
        // the installation directory is only the child's working directory.
        start = platform.runAndWait(program, commandLine, installDir);
    } else if (!platform.setCurrentDirectory(installDir)) {
        start.error = platform.lastError();
    } else {
        // The program search for the bare javaw looks in the current directory
        // before the system folders and PATH. The launcher may have been
        // started from any folder (a download folder beside an opened
        // document), so the search must not see it: the installation
        // directory, the child's working directory anyway, is made current
        // first. The child then gets that directory in its qualified form,
        // since a relative setting now resolves differently.
        start = platform.runAndWait(program, commandLine, platform.currentDirectory());
    }
    if (!start.started)
        platform.showMessage(launchFailureText(start.error), L"Error", MessageStyle::Plain);
}

}  // namespace corvane
