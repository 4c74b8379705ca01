// Runs the launcher's text rules once on large inputs, for counting their
// instructions under callgrind: a boot file of 4 KB and a command line of
// 32,767 characters (the longest Windows passes on), full of documents.
#include <cstdio>
#include <string>
#include <vector>

#include "handoff/command_line.h"
#include "launcher/boot_file.h"

namespace {

constexpr std::size_t kBootFileBytes = 4096;
constexpr std::size_t kCommandLineCharacters = 32767;

// A boot file as an installer writes it, with comments, CR LF line ends and
// repeated keys (the last one wins), filled up with comments to the size.
std::string bootFileBytes() {
    std::string bytes =
        "# corvane.boot, written by the installer\r\n"
        "install_dir=C:\\Program Files\\Corvane\r\n"
        "jrehome=C:\\Program Files\\Corvane\\jre\r\n"
        "lib-classpath=lib\\corvane.jar;lib\\ui.jar;lib\\third-party.jar;lib\\help.jar\r\n"
        "default_options=-Dfile.encoding=UTF-8 -Xss2m -Dsun.java2d.d3d=false\r\n";
    for (int line = 0; bytes.size() < kBootFileBytes; ++line) {
        const std::string next = line % 4 == 3 ? "install_dir=\"C:\\Program Files\\Corvane " +
                                                     std::to_string(line) + "\"   \r\n"
                                               : "# Previous setting " + std::to_string(line) +
                                                     ", kept for reference by the installer\r\n";
        bytes += next.substr(0, kBootFileBytes - bytes.size());
    }
    return bytes;
}

std::wstring commandLine(std::size_t& documents) {
    std::wstring text = L"\"C:\\Program Files\\Corvane\\bin\\corvane.exe\"";
    documents = 0;
    for (;;) {
        const std::wstring token = L" -I \"C:\\Users\\someone\\Documents\\Quarterly report " +
                                   std::to_wstring(documents) + L".txt\"";
        if (text.size() + token.size() > kCommandLineCharacters) break;
        text += token;
        ++documents;
    }
    const std::size_t left = kCommandLineCharacters - text.size();
    if (left > 6) {
        text += L" -I \"" + std::wstring(left - 6, L'x') + L"\"";
        ++documents;
    }
    text.append(kCommandLineCharacters - text.size(), L' ');
    return text;
}

}  // namespace

int main() {
    const std::string boot = bootFileBytes();
    corvane::LauncherSettings settings;
    corvane::applyBootFileBytes(boot, settings);

    std::size_t expected = 0;
    const std::wstring line = commandLine(expected);
    std::vector<std::wstring> documents;
    corvane::tokenizeCommandLine(corvane::commandLineTail(line), documents);

    std::printf("boot file: %zu bytes, install_dir %zu characters, lib-classpath %zu characters\n",
                boot.size(), settings.installDir.size(), settings.libClasspath.size());
    std::printf("command line: %zu characters, %zu documents\n", line.size(), documents.size());
    const bool right = boot.size() == kBootFileBytes && !settings.installDir.empty() &&
                       !settings.libClasspath.empty() && line.size() == kCommandLineCharacters &&
                       documents.size() == expected;
    return right ? 0 : 1;
}
