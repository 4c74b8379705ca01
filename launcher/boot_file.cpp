#include "launcher/boot_file.h"

#include <algorithm>
#include <array>

#include "launcher/fatal_error.h"

namespace corvane {

namespace {

constexpr char kEndOfFile = 0x1A;  // Ctrl-Z ends a text-mode file

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The bytes as the text-mode reader hands them over: up to the first Ctrl-Z,
// each CR LF pair as a single LF, each byte the character of the same code.
std::wstring textModeCharacters(const std::string& bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == kEndOfFile) break;
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    }
    return text;
}

// The value behind a key: trailing blanks go, then one enclosing pair of double quotes.
std::wstring valueOf(const std::wstring& line, std::size_t valueStart) {
    std::size_t end = line.size();
    while (end > valueStart && isBlank(line[end - 1])) --end;
    std::wstring value = line.substr(valueStart, end - valueStart);
    if (!value.empty() && value.front() == L'"' && value.back() == L'"')
        value = value.size() == 1 ? std::wstring() : value.substr(1, value.size() - 2);
    return value;
}

void applyLine(const std::wstring& text, std::size_t begin, std::size_t end,
               LauncherSettings& settings) {
    // A NUL byte ends the line's text, as it ends a C string.
    const auto first = text.begin() + static_cast<std::ptrdiff_t>(begin);
    const std::wstring line(
        first, std::find(first, text.begin() + static_cast<std::ptrdiff_t>(end), L'\0'));
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    if (start == line.size() || line[start] == L'#') return;

    const std::array<std::pair<const wchar_t*, std::wstring LauncherSettings::*>, 4> keys{{
        {L"default_options=", &LauncherSettings::defaultOptions},
        {L"jrehome=", &LauncherSettings::jreHome},
        {L"install_dir=", &LauncherSettings::installDir},
        {L"lib-classpath=", &LauncherSettings::libClasspath},
    }};
    for (const auto& [key, setting] : keys) {
        const std::size_t length = std::char_traits<wchar_t>::length(key);
        if (line.compare(start, length, key) == 0) {
            settings.*setting = valueOf(line, start + length);
            return;
        }
    }
}

}  // namespace

void applyBootFileBytes(const std::string& bytes, LauncherSettings& settings) {
    const std::wstring text = textModeCharacters(bytes);
    std::size_t position = 0;
    while (position < text.size()) {
        // One read: up to and including an LF, at most kBootLinePiece characters.
        std::size_t end = position;
        while (end < text.size() && end - position < kBootLinePiece) {
            if (text[end++] == L'\n') break;
        }
        applyLine(text, position, end, settings);
        position = end;
    }
}

void parseConfigFile(Platform& platform, const std::wstring& bootFilePath,
                     LauncherSettings& settings) {
    std::string bytes;
    if (!platform.readFile(bootFilePath, bytes))
        reportFatalError(platform, L"Unable to open file: " + bootFilePath, L"parseConfigFile");
    applyBootFileBytes(bytes, settings);
}

}  // namespace corvane
