/*
 * Runs shell commands on the Linux host from a Windows process under Wine and brings back their
 * status and output. A command travels as a script in a temporary folder, with its path translated
 * for the host and quoted for the shell. Results return as files in that folder, which is polled
 * until the status appears or time runs out, then deleted.
 */
#include "host_command.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include "support/win32_files.h"

namespace corvane::e2e {

using testing_support::exists;
using testing_support::readBytes;
using testing_support::removeTree;
using testing_support::writeBytes;

std::string hostPath(const std::wstring& windowsPath) {
    // Wine's own export: the host path, allocated on the process heap.
    using UnixName = char* CDECL(const wchar_t*);
    // Only Wine exports this function, so a null result doubles as the check for Wine.
    auto* unixName = reinterpret_cast<UnixName*>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) throw std::runtime_error("not running under Wine");
    char* name = unixName(windowsPath.c_str());
    if (name == nullptr) throw std::runtime_error("Wine has no host path for a test folder");
    std::string path(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return path;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the text is closed, given an
    // escaped quote and reopened: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

HostOutcome runOnHost(const std::string& command, DWORD timeoutMilliseconds) {
    // Process id and counter together keep simultaneous calls in separate folders.
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"corvane-host-" +
                                std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++counter);
    removeTree(folder);
    // The subshell keeps an exit in the command from skipping the status line. Renaming
    // status.part makes the status appear complete, so the poll never reads a half-written number.
    writeBytes(folder + L"\\command.sh",
               "cd " + shellQuoted(hostPath(folder)) + " || exit 1\n" + "(\n" + command +
                   "\n) >output 2>&1 </dev/null\n" +
                   "echo $? >status.part && mv status.part status\n");

    const std::string script = hostPath(folder + L"\\command.sh");
    std::wstring commandLine = L"sh \"" + std::wstring(script.begin(), script.end()) + L"\"";
    // CreateProcessW may modify its command line, so it gets a writable, terminated copy.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &started))
        throw std::runtime_error("cannot start /bin/sh on the host");
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);

    HostOutcome outcome;
    const std::wstring status = folder + L"\\status";
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMilliseconds;
    while (!exists(status) && ::GetTickCount64() < deadline) ::Sleep(20);
    // After a timeout this is whatever output exists so far, and the status stays -1.
    outcome.output = readBytes(folder + L"\\output");
    if (exists(status)) outcome.status = std::stoi(readBytes(status));
    removeTree(folder);
    return outcome;
}

}  // namespace corvane::e2e
