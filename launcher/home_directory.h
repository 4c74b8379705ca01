// Where the launcher looks for its boot file.
#pragma once

#include <string>

namespace corvane {

// The directory of the executable, less one last "\bin" level (ASCII letters
// compared without regard to case).
std::wstring homeDirectoryOf(const std::wstring& executablePath);

// "<home>\corvane.boot".
std::wstring bootFilePathOf(const std::wstring& homeDirectory);

}  // namespace corvane
