/*
 * Turns the machine's memory, the boot settings and the chosen JRE into the text of one command
 * line. Launcher::run sizes the heap first, appends the product's options to the same string,
 * builds the classpath and joins the parts last. The functions share no state; results travel
 * through reference parameters and return values.
 */
#include "launcher/java_command.h"

#include <algorithm>

#include "launcher/decimal_text.h"
#include "launcher/fatal_error.h"

namespace corvane {

long heapLimitMegabytes(std::uint64_t totalPhysicalBytes) {
    constexpr std::uint64_t kFourMiB = 4194304;
    // Dividing by 4 MiB takes the quarter and converts to MiB in one step: 400 MiB gives 100,
    // while 8 GiB gives 2048 and is cut to 128.
    const std::uint64_t quarterInMiB = totalPhysicalBytes / kFourMiB;
    return static_cast<long>(std::clamp<std::uint64_t>(quarterInMiB, 96, 128));
}

void sizeJavaHeap(SystemServices& system, std::wstring& defaultOptions) {
    if (defaultOptions.find(L"-Xmx") != std::wstring::npos) return;
    const long limit = heapLimitMegabytes(system.totalPhysicalMemory());
    defaultOptions += L" -Xmx" + decimalText(limit) + L"m";
}

int splitAtSeparator(const std::wstring& text, const std::wstring& separator,
                     std::vector<std::wstring>& pieces) {
    int appended = 0;
    auto take = [&](std::wstring piece) {
        // Empty pieces are neither stored nor counted: "a;;b;" yields two, and ";" yields none,
        // which buildClasspath treats as a missing classpath.
        if (piece.empty()) return;
        pieces.push_back(std::move(piece));
        ++appended;
    };
    // An empty separator would match at scan without moving it on, and the loop below would not
    // end.
    if (separator.empty()) {
        take(text);
        return appended;
    }
    std::size_t scan = 0;
    for (;;) {
        const std::size_t found = text.find(separator, scan);
        if (found == std::wstring::npos) {
            take(text.substr(scan));
            return appended;
        }
        take(text.substr(scan, found - scan));
        scan = found + separator.size();
    }
}

std::wstring classpathTextOf(const std::wstring& installDir,
                             const std::vector<std::wstring>& entries) {
    std::wstring text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != 0) text += L';';
        text += L'"' + installDir + L'\\' + entries[i] + L'"';
    }
    return text;
}

void buildClasspath(Platform& platform, const LauncherSettings& settings, std::wstring& classpath) {
    std::vector<std::wstring> entries;
    if (splitAtSeparator(settings.libClasspath, L";", entries) == 0)
        reportFatalError(platform, L"Application classpath is missing\n", L"corvane launcher");
    classpath = classpathTextOf(settings.installDir, entries);
}

std::wstring javaExecutableOf(const std::wstring& jreHome, bool jreConfigured) {
    return jreConfigured ? jreHome + L"\\bin\\javaw" : std::wstring(L"javaw");
}

std::wstring javaCommandLineOf(const std::wstring& javaExecutable,
                               const std::wstring& defaultOptions, const std::wstring& classpath) {
    // The quotes keep a JRE path with spaces in one token. Java passes what follows the main class
    // to the application, so options and classpath stand before it.
    return L"\"" + javaExecutable + L"\" " + defaultOptions + L" -classpath " + classpath + L" " +
           kMainClass;
}

}  // namespace corvane
