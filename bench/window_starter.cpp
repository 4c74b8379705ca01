// Starts command lines inside Wine when told, so that the time to a window can be
// taken from the moment of the start, without Wine's own start: the benchmark writes a
// line to this program's input and notes the time; the program starts the command
// at once with CreateProcessW, waits for it, and answers "exit <code>".
//
// Input, UTF-8, one command per line: <working directory> TAB <command line>
// An empty line or the end of the input ends the program.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/win32_files.h"

namespace {

using corvane::testing_support::fromUtf8;

bool readLine(std::string& line) {
    line.clear();
    for (int c; (c = std::getchar()) != EOF;) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line += static_cast<char>(c);
    }
    return !line.empty();
}

// The exit code, or a negative number when the command could not be started.
long long run(const std::wstring& directory, const std::wstring& commandLine) {
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.c_str(), &startup, &started))
        return -static_cast<long long>(::GetLastError());
    ::CloseHandle(started.hThread);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hProcess);
    return code;
}

}  // namespace

int main() {
    for (std::string line; readLine(line) && !line.empty();) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::printf("error no tab\n");
        } else {
            std::printf("exit %lld\n",
                        run(fromUtf8(line.substr(0, tab)), fromUtf8(line.substr(tab + 1))));
        }
        std::fflush(stdout);
    }
    return 0;
}
