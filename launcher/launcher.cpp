#include "launcher/launcher.h"

#include "handoff/come_forward.h"
#include "handoff/command_line.h"
#include "handoff/incoming_folder.h"
#include "launcher/fatal_error.h"
#include "launcher/home_directory.h"
#include "launcher/installation_check.h"
#include "launcher/java_command.h"
#include "launcher/java_launch.h"

namespace corvane {

Launcher::Launcher(Platform& platform, const ProductIdentity& product)
    : platform_(platform), product_(product), guard_(platform, product) {}

std::wstring Launcher::locateBootFile() {
    const std::optional<std::wstring> executable = platform_.modulePath();
    if (!executable)
        reportFatalError(platform_, L"Unable to find the launcher's own path", L"corvane launcher");
    return bootFilePathOf(homeDirectoryOf(*executable));
}

int Launcher::run() {
    parseConfigFile(platform_, locateBootFile(), settings_);

    // Documents are handed over by every launcher, first or follower.
    tokenizeCommandLine(commandLineTail(platform_.commandLine()), fileList_);
    if (!fileList_.empty()) handOffFiles(platform_, disk_, product_.dataFolder, fileList_);

    if (guard_.anotherLauncherRunning()) {
        // The user started this follower, so it may take the foreground; the
        // running application may not, unless the right is handed on before
        // this process ends. Without documents, the request is the signal.
        platform_.allowAnyProcessToTakeForeground();
        if (fileList_.empty()) requestComeForward(platform_, platform_, disk_, product_.dataFolder);
        return 0;
    }
    sizeJavaHeap(platform_, settings_.defaultOptions);
    settings_.defaultOptions += product_.javaOptions;
    checkInstallation(platform_, disk_, settings_, jreHome_, jreConfigured_);
    buildClasspath(platform_, settings_, classpath_);
    launchJava(platform_, javaProgramOf(disk_, jreHome_, jreConfigured_),
               javaCommandLineOf(javaExecutableOf(jreHome_, jreConfigured_),
                                 settings_.defaultOptions, classpath_),
               settings_.installDir);
    return 0;
}

}  // namespace corvane
