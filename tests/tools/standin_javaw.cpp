// Stand-in javaw.exe for end-to-end tests and the demo, steered by
// environment variables that it inherits from the launcher:
//   CORVANE_STANDIN_REPORT   file to append a record of this start to
//                            (default: javaw-report.txt beside this program)
//   CORVANE_STANDIN_LIST     folder whose file names go into the record
//   CORVANE_STANDIN_STARTED  name of an event to set once the record is written
//   CORVANE_STANDIN_HOLD     name of an event to wait for before exiting
//   CORVANE_STANDIN_HOLD_FILE  path of a file whose appearance ends the wait
//   CORVANE_STANDIN_EXIT     exit code, decimal (default 0)
//   CORVANE_STANDIN_CRASH    when set, ends by an access violation
//   CORVANE_STANDIN_RECORDING  how a recording start ends (below): "fail" (exit code 1,
//                            no archive), "empty" (an empty archive), "hang" (the archive
//                            half written, then no end for two minutes), "slow" (done
//                            after 8 seconds), "launcher-ends" (the archive half written,
//                            then the launcher that started it ends with exit code 3, as
//                            if it crashed, and this start waits to be ended); default: done
// A record is UTF-8 text:
//   start / module=... / commandline=... / directory=... / listing=a|b|... /
//   environment=NAME=value|... / end
// where environment holds those of the Java runtime's option variables and the profile and
// temporary folders' variables that are set, in that order.
// A recording start, one whose command line asks for a class-data archive
// (-XX:ArchiveClassesAtExit= or -XX:AOTCacheOutput=), is what a setup runs: it
// writes its record into the archive instead of the report, and ends at once. Like the
// runtime, it leaves a complete archive read-only.
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>
#include <string>

#include "platform/win32/unique_handle.h"

namespace {

std::wstring environment(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
    return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

std::wstring modulePath() {
    wchar_t path[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
    return std::wstring(path, length);
}

std::wstring currentDirectory() {
    wchar_t path[32768];
    const DWORD length = ::GetCurrentDirectoryW(32768, path);
    return std::wstring(path, length);
}

std::wstring listing(const std::wstring& folder) {
    std::wstring names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!names.empty()) names += L'|';
        names += found.cFileName;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

void appendRecord(const std::wstring& reportPath, const std::string& record) {
    HANDLE file = INVALID_HANDLE_VALUE;
    // Several stand-ins may report at once; retry while another has the file.
    for (int attempt = 0; attempt < 500 && file == INVALID_HANDLE_VALUE; ++attempt) {
        file = ::CreateFileW(reportPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) ::Sleep(10);
    }
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
    ::CloseHandle(file);
}

void signal(const std::wstring& eventName) {
    if (eventName.empty()) return;
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (event == nullptr) return;
    ::SetEvent(event);
    ::CloseHandle(event);
}

void waitFor(const std::wstring& eventName) {
    if (eventName.empty()) return;
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (event == nullptr) return;
    ::WaitForSingleObject(event, 120000);  // never hang a test run for ever
    ::CloseHandle(event);
}

void waitForFile(const std::wstring& path) {
    if (path.empty()) return;
    for (int waited = 0; waited < 120000 && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
         waited += 50)
        ::Sleep(50);
}

std::wstring recordedEnvironment() {
    std::wstring variables;
    for (const wchar_t* name : {L"JAVA_TOOL_OPTIONS", L"_JAVA_OPTIONS", L"JDK_JAVA_OPTIONS", L"TEMP",
                                L"TMP", L"USERPROFILE", L"APPDATA", L"LOCALAPPDATA"}) {
        const std::wstring value = environment(name);
        if (value.empty()) continue;
        if (!variables.empty()) variables += L'|';
        variables += std::wstring(name) + L'=' + value;
    }
    return variables;
}

// The file named by a recording option, quoted or not; empty without one.
std::wstring archiveToRecord(const std::wstring& commandLine) {
    for (const wchar_t* option : {L"-XX:ArchiveClassesAtExit=", L"-XX:AOTCacheOutput="}) {
        std::size_t at = commandLine.find(option);
        if (at == std::wstring::npos) continue;
        at += std::wcslen(option);
        if (at < commandLine.size() && commandLine[at] == L'"')
            return commandLine.substr(at + 1, commandLine.find(L'"', at + 1) - at - 1);
        return commandLine.substr(at, commandLine.find(L' ', at) - at);
    }
    return {};
}

// Ends the process that started this one (the launcher) with the given exit code.
void endParent(UINT exitCode) {
    DWORD parent = 0;
    {
        const corvane::win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot.valid()) return;
        PROCESSENTRY32W entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
             more = ::Process32NextW(snapshot.get(), &entry))
            if (entry.th32ProcessID == ::GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    }
    const corvane::win32::UniqueHandle process(
        ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, parent));
    if (!process.valid()) return;
    ::TerminateProcess(process.get(), exitCode);
    ::WaitForSingleObject(process.get(), 10000);
}

int recordArchive(const std::wstring& archive, const std::string& record) {
    const std::wstring how = environment(L"CORVANE_STANDIN_RECORDING");
    if (how == L"fail") return 1;
    if (how == L"slow") ::Sleep(8000);
    HANDLE file = ::CreateFileW(archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    if (how == L"empty") {
    } else if (how == L"hang" || how == L"launcher-ends") {
        ::WriteFile(file, record.data(), DWORD(record.size() / 2), &written, nullptr);
        ::FlushFileBuffers(file);
        if (how == L"launcher-ends") endParent(3);
        ::Sleep(120000);
    } else {
        ::WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
    }
    ::CloseHandle(file);
    ::SetFileAttributesW(archive.c_str(), FILE_ATTRIBUTE_READONLY);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::wstring report = environment(L"CORVANE_STANDIN_REPORT");
    const std::wstring self = modulePath();
    if (report.empty()) report = self.substr(0, self.find_last_of(L'\\') + 1) + L"javaw-report.txt";

    std::wstring record = L"start\nmodule=" + self + L"\ncommandline=" + ::GetCommandLineW() +
                          L"\ndirectory=" + currentDirectory() + L"\n";
    const std::wstring listed = environment(L"CORVANE_STANDIN_LIST");
    if (!listed.empty()) record += L"listing=" + listing(listed) + L"\n";
    record += L"environment=" + recordedEnvironment() + L"\nend\n";
    const std::wstring archive = archiveToRecord(::GetCommandLineW());
    if (!archive.empty()) return recordArchive(archive, utf8(record));
    appendRecord(report, utf8(record));

    signal(environment(L"CORVANE_STANDIN_STARTED"));
    waitFor(environment(L"CORVANE_STANDIN_HOLD"));
    waitForFile(environment(L"CORVANE_STANDIN_HOLD_FILE"));
    if (!environment(L"CORVANE_STANDIN_CRASH").empty()) *static_cast<volatile int*>(nullptr) = 1;
    return static_cast<int>(std::wcstoul(environment(L"CORVANE_STANDIN_EXIT").c_str(), nullptr, 10));
}
