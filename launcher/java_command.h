// The Java command line: heap limit, classpath text and the command itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/boot_file.h"
#include "launcher/main_class.h"
#include "platform/platform.h"

namespace corvane {

// A quarter of the physical memory in MiB, kept between 96 and 128.
long heapLimitMegabytes(std::uint64_t totalPhysicalBytes);

// Appends " -Xmx<limit>m" to the options unless they already hold "-Xmx".
void sizeJavaHeap(SystemServices& system, std::wstring& defaultOptions);

// Appends the non-empty pieces of the text between separators to the list and
// returns how many it appended. An empty separator leaves the text whole.
int splitAtSeparator(const std::wstring& text, const std::wstring& separator,
                     std::vector<std::wstring>& pieces);

// Each entry under the installation directory, in double quotes, joined by ";".
std::wstring classpathTextOf(const std::wstring& installDir,
                             const std::vector<std::wstring>& entries);

// Builds the classpath text from the library classpath; an empty one ends the
// process through the fatal error report.
void buildClasspath(Platform& platform, const LauncherSettings& settings, std::wstring& classpath);

// "<JRE home>\bin\javaw" for a configured JRE, else the bare "javaw".
std::wstring javaExecutableOf(const std::wstring& jreHome, bool jreConfigured);

std::wstring javaCommandLineOf(const std::wstring& javaExecutable,
                               const std::wstring& defaultOptions, const std::wstring& classpath);

}  // namespace corvane
