// javaw.exe for test installations that run the real Java: the host's Linux JVM, through
// java_bridge.sh, with this program's own arguments. Wine runs a Linux program started with
// CreateProcessW detached (the handle it gives ends at once), so this program could not
// wait on it; instead the script writes the JVM's exit code into a marker file whose path
// it finds in CORVANE_JAVA_EXIT_FILE, and this program waits for that file and ends with
// the code. The launcher thus waits for the JVM as it would for a real javaw.exe.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"

namespace {

constexpr int kCannotStart = 9009;

// The script beside this program's build output, on Wine's Z: drive (the Linux root).
std::wstring scriptPath() {
    const std::string linux = CORVANE_JAVA_BRIDGE_SCRIPT;
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, linux.data(), int(linux.size()), nullptr, 0);
    std::wstring path(size, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, linux.data(), int(linux.size()), &path[0], size);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return L"Z:" + path;
}

// The command line without the program name: the arguments, exactly as given.
std::wstring ownArguments() {
    const wchar_t* rest = ::GetCommandLineW();
    if (*rest == L'"') {
        for (++rest; *rest != L'\0' && *rest != L'"'; ++rest) {
        }
        if (*rest == L'"') ++rest;
    } else {
        while (*rest != L'\0' && *rest != L' ' && *rest != L'\t') ++rest;
    }
    return rest;
}

// A folder of its own for the marker, so that a change notification on it means the marker.
std::wstring markerFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring folder = std::wstring(temp) + L"corvane-java-" +
                                std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(::GetTickCount64());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool startScript(const std::wstring& script) {
    std::wstring commandLine = L"\"" + script + L"\"" + ownArguments();
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(script.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &started))
        return false;
    corvane::win32::UniqueHandle process(started.hProcess), thread(started.hThread);
    return true;
}

bool readExitCode(const std::wstring& marker, DWORD& code) {
    corvane::win32::UniqueHandle file(::CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                    nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) return false;
    char text[32] = {};
    DWORD read = 0;
    ::ReadFile(file.get(), text, sizeof text - 1, &read, nullptr);
    code = std::strtoul(text, nullptr, 10);
    return true;
}

// Change notification on a folder, closed as such when it goes.
class FolderChanges {
  public:
    explicit FolderChanges(const std::wstring& folder)
        : handle_(::FindFirstChangeNotificationW(folder.c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME)) {}
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;
    ~FolderChanges() {
        if (handle_ != INVALID_HANDLE_VALUE) ::FindCloseChangeNotification(handle_);
    }
    // Waits for the next change; the time-out only covers a notification that went astray.
    void await() const {
        if (handle_ == INVALID_HANDLE_VALUE) {
            ::Sleep(100);
            return;
        }
        ::WaitForSingleObject(handle_, 1000);
        ::FindNextChangeNotification(handle_);
    }

  private:
    HANDLE handle_;
};

// Waits, without a time limit as for a real javaw, until the marker appears.
DWORD waitForExitCode(const std::wstring& folder, const std::wstring& marker) {
    const FolderChanges changes(folder);
    DWORD code = 0;
    while (!readExitCode(marker, code)) changes.await();
    return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::wstring folder = markerFolder();
    const std::wstring marker = folder + L"\\exit-code";
    ::SetEnvironmentVariableW(L"CORVANE_JAVA_EXIT_FILE", marker.c_str());
    if (!startScript(scriptPath())) return kCannotStart;
    const DWORD code = waitForExitCode(folder, marker);
    ::DeleteFileW(marker.c_str());
    ::RemoveDirectoryW(folder.c_str());
    return static_cast<int>(code);
}
