// Times command lines from inside Wine, so that no run pays for Wine's own
// start. Reads a plan of command lines, runs them in turn for a number of
// rounds (the first of each round rotating, so that none always follows the
// same one), each started with CreateProcessW and waited for, and prints one
// line per timed run:
//   <round> TAB <name> TAB <microseconds> TAB <exit code>
//
// Usage: bench_runner <plan file> <rounds> <warm-up rounds> [<mutex name>]
// The plan is UTF-8, one command per line, fields separated by tabs:
//   <name> TAB <working directory> TAB <folder emptied before each run, or nothing> TAB <command
//   line>
// With a mutex name the runner stops, before any run, when no such mutex exists.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/win32_files.h"

namespace {

struct Command {
    std::string name;
    std::wstring directory;
    std::wstring folderToEmpty;
    std::wstring commandLine;
};


[[noreturn]] void fail(const char* what, const std::string& detail, DWORD code) {
    std::fprintf(stderr, "bench_runner: %s %s (error %lu)\n", what, detail.c_str(), code);
    std::exit(2);
}

std::vector<Command> readPlan(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) fail("cannot open the plan", path, 0);
    std::string bytes;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);

    std::vector<Command> plan;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t tab = line.find('\t', from);
            if (tab == std::string::npos) fail("a plan line has fewer than four fields:", line, 0);
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        plan.push_back(
            {fields[0], corvane::testing_support::fromUtf8(fields[1]), corvane::testing_support::fromUtf8(fields[2]), corvane::testing_support::fromUtf8(line.substr(from))});
    }
    if (plan.empty()) fail("the plan is empty:", path, 0);
    return plan;
}

void emptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        if (!::DeleteFileW(path.c_str()))
            fail("cannot empty the folder before a run:", "", ::GetLastError());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

void requireMutex(const std::wstring& name) {
    HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (mutex == nullptr)
        fail("the mutex that must exist before each run is gone", "", ::GetLastError());
    ::CloseHandle(mutex);
}

// Runs one command and returns its time in microseconds; the exit code goes to exitCode.
double timeRun(const Command& command, HANDLE nul, LARGE_INTEGER frequency, DWORD& exitCode) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION info{};
    std::vector<wchar_t> writable(command.commandLine.begin(), command.commandLine.end());
    writable.push_back(L'\0');

    LARGE_INTEGER before, after;
    ::QueryPerformanceCounter(&before);
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, nullptr,
                          command.directory.empty() ? nullptr : command.directory.c_str(), &startup,
                          &info))
        fail("cannot start", command.name, ::GetLastError());
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::QueryPerformanceCounter(&after);

    exitCode = 0;
    ::GetExitCodeProcess(info.hProcess, &exitCode);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return double(after.QuadPart - before.QuadPart) * 1e6 / double(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr,
                     "usage: bench_runner <plan file> <rounds> <warm-up rounds> [<mutex name>]\n");
        return 2;
    }
    const std::vector<Command> plan = readPlan(argv[1]);
    const int rounds = std::atoi(argv[2]);
    const int warmUp = std::atoi(argv[3]);
    const std::wstring mutexName = argc == 5 ? corvane::testing_support::fromUtf8(argv[4]) : std::wstring();

    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE nul =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inheritable, OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE) fail("cannot open", "NUL", ::GetLastError());
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);

    for (int round = 1 - warmUp; round <= rounds; ++round) {
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const Command& command = plan[(std::size_t(round + warmUp) + i) % plan.size()];
            if (!command.folderToEmpty.empty()) emptyFolder(command.folderToEmpty);
            if (!mutexName.empty()) requireMutex(mutexName);
            DWORD exitCode = 0;
            const double micros = timeRun(command, nul, frequency, exitCode);
            if (round >= 1)
                std::printf("%d\t%s\t%.0f\t%lu\n", round, command.name.c_str(), micros, exitCode);
        }
        std::fflush(stdout);
    }
    ::CloseHandle(nul);
    return 0;
}
