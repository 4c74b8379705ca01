/*
 * Derives the launcher's home from the executable's path by cutting the text at backslashes,
 * without asking the disk, and builds the boot file's path on it.
 */
#include "launcher/home_directory.h"

#include <algorithm>

namespace corvane {

namespace {

// Only the first text is folded, so the second must already be in lower case.
bool equalsIgnoringAsciiCase(const std::wstring& text, const std::wstring& lowerCase) {
    auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; };
    return text.size() == lowerCase.size() &&
           std::equal(text.begin(), text.end(), lowerCase.begin(),
                      [&](wchar_t a, wchar_t b) { return lower(a) == b; });
}

}  // namespace

std::wstring homeDirectoryOf(const std::wstring& executablePath) {
    std::wstring home = executablePath;
    const std::size_t nameStart = home.find_last_of(L'\\');
    if (nameStart != std::wstring::npos) home.resize(nameStart);
    // The backslash is compared too: C:\App\BIN\x.exe gives C:\App, but C:\App\mybin\x.exe gives
    // C:\App\mybin.
    const std::size_t lastLevel = home.find_last_of(L'\\');
    if (lastLevel != std::wstring::npos &&
        equalsIgnoringAsciiCase(home.substr(lastLevel), L"\\bin"))
        home.resize(lastLevel);
    return home;
}

std::wstring bootFilePathOf(const std::wstring& homeDirectory) {
    return homeDirectory + L"\\corvane.boot";
}

}  // namespace corvane
