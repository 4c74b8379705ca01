/*
 * Reads the calls programs made out of a trace file, and parentage and command lines out of the
 * running system. A RelayTrace remembers how long the trace was when it was made, and calls()
 * reads from there on, so it has to exist before the program of interest starts. The process
 * functions share no state: ids from childrenOf can be passed to commandLineOf, and a failed
 * system call gives an empty result.
 */
#include "process_watch.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/win32/unique_handle.h"

namespace corvane::setup_tests {

namespace {

// A file that cannot be queried counts as 0 bytes, so a trace that does not exist yet is later
// read from its beginning.
unsigned long long fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

RelayTrace::RelayTrace() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"CORVANE_RELAY_TRACE", path, MAX_PATH);
    // 0 means unset or empty, and a value too long for the buffer gives the size needed; either
    // way file_ stays empty and available() is false.
    if (length == 0 || length >= MAX_PATH) return;
    file_.assign(path, length);
    start_ = fileSize(file_);
}

std::vector<std::string> RelayTrace::calls(const std::string& function) const {
    std::vector<std::string> found;
    std::ifstream in(std::string(file_.begin(), file_.end()), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start_));
    // The opening bracket keeps a longer function name with the same beginning from matching.
    const std::string mark = ":Call " + function + "(";
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t at = line.find(mark);
        if (at != std::string::npos) found.push_back(line.substr(at + 1));
    }
    return found;
}

std::optional<std::wstring> commandLineOf(DWORD processId) {
    const win32::UniqueHandle process(
        ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process.valid()) return std::nullopt;
    PROCESS_BASIC_INFORMATION basic{};
    if (::NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic, sizeof basic,
                                    nullptr) != 0)
        return std::nullopt;
    // The addresses hold only in the other process, so each structure is copied over before its
    // pointers are followed.
    PEB block{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    if (!::ReadProcessMemory(process.get(), basic.PebBaseAddress, &block, sizeof block, nullptr) ||
        !::ReadProcessMemory(process.get(), block.ProcessParameters, &parameters,
                             sizeof parameters, nullptr))
        return std::nullopt;
    // Length counts bytes without a terminator: 20 bytes make 10 characters.
    std::wstring line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (!::ReadProcessMemory(process.get(), parameters.CommandLine.Buffer, line.data(),
                             parameters.CommandLine.Length, nullptr))
        return std::nullopt;
    return line;
}

std::vector<DWORD> childrenOf(DWORD processId) {
    std::vector<DWORD> children;
    const win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return children;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry))
        if (entry.th32ParentProcessID == processId) children.push_back(entry.th32ProcessID);
    return children;
}

}  // namespace corvane::setup_tests
