// The boot file reading on any bytes: from the file's raw content to the four
// settings. Besides the sanitizers' checks, every input must give settings
// that a boot file can give at all, whatever comes before or after it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "launcher/boot_file.h"

namespace {

using corvane::LauncherSettings;

constexpr std::wstring LauncherSettings::*kSettings[] = {
    &LauncherSettings::defaultOptions, &LauncherSettings::jreHome, &LauncherSettings::installDir,
    &LauncherSettings::libClasspath};

bool sameSettings(const LauncherSettings& a, const LauncherSettings& b) {
    for (auto setting : kSettings)
        if (a.*setting != b.*setting) return false;
    return true;
}

LauncherSettings read(const std::string& bytes, LauncherSettings settings = {}) {
    corvane::applyBootFileBytes(bytes, settings);
    return settings;
}

// A value is what one read of a line leaves behind its key: shorter than a
// read, without a line end, a NUL or the end-of-file byte, and made of
// characters of one byte each.
void requirePlausibleValue(const std::wstring& value) {
    REQUIRE(value.size() < 2047);  // one read takes at most 2,047 characters
    for (wchar_t c : value) REQUIRE(c != L'\n' && c != L'\0' && c != 0x1A && c <= 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const LauncherSettings settings = read(bytes);
    for (auto setting : kSettings) requirePlausibleValue(settings.*setting);

    // Nothing behind the first Ctrl-Z counts.
    const std::size_t endOfFile = bytes.find('\x1a');
    if (endOfFile != std::string::npos) {
        REQUIRE(sameSettings(settings, read(bytes.substr(0, endOfFile))));
    } else {
        // A key line appended behind the whole file is read as a line of its
        // own, however the file ended, and its value wins.
        const LauncherSettings appended = read(bytes + "\ninstall_dir=\"C:\\Tail\" \r\n");
        REQUIRE(appended.installDir == L"C:\\Tail");
        REQUIRE(appended.jreHome == settings.jreHome &&
                appended.libClasspath == settings.libClasspath &&
                appended.defaultOptions == settings.defaultOptions);
    }

    // A CR LF pair reads as its LF alone.
    std::string lineFeeds;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        lineFeeds.push_back(bytes[i]);
    }
    REQUIRE(sameSettings(settings, read(lineFeeds)));

    // Reading replaces what the file names and keeps what it does not.
    LauncherSettings earlier{L"-Dearlier", L"C:\\earlier\\jre", L"C:\\earlier", L"earlier.jar"};
    const LauncherSettings over = read(bytes, earlier);
    for (auto setting : kSettings)
        REQUIRE(over.*setting == settings.*setting ||
                ((settings.*setting).empty() && over.*setting == earlier.*setting));
    return 0;
}
