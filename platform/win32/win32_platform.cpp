#include "platform/win32/win32_platform.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/win32/unique_handle.h"

namespace corvane {

using win32::UniqueHandle;

namespace {

// Longest path the API can take, in characters, the terminator included.
constexpr DWORD kLongestPath = 32768;

class Win32Mutex final : public HeldObject {
  public:
    explicit Win32Mutex(HANDLE handle) : handle_(handle) {}

  private:
    UniqueHandle handle_;
};

}  // namespace

std::wstring Win32Platform::currentDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length);  // too small: length is the size needed
    }
}

bool Win32Platform::setCurrentDirectory(const std::wstring& path) {
    return ::SetCurrentDirectoryW(path.c_str()) != FALSE;
}

bool Win32Platform::createDirectory(const std::wstring& path) {
    return ::CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool Win32Platform::copyFile(const std::wstring& source, const std::wstring& target) {
    return ::CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

bool Win32Platform::createEmptyFile(const std::wstring& path) {
    const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

bool Win32Platform::moveFile(const std::wstring& source, const std::wstring& target) {
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool Win32Platform::readFile(const std::wstring& path, std::string& bytes) {
    bytes.clear();
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    char chunk[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) || got == 0) break;
        bytes.append(chunk, got);
    }
    return true;
}

ErrorCode Win32Platform::lastError() { return ::GetLastError(); }

std::optional<std::wstring> Win32Platform::modulePath() {
    std::vector<wchar_t> buffer(2600);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        if (buffer.size() >= kLongestPath) return std::nullopt;  // truncated even at the longest
        buffer.resize(kLongestPath);
    }
}

std::wstring Win32Platform::commandLine() {
    const wchar_t* line = ::GetCommandLineW();
    return line != nullptr ? std::wstring(line) : std::wstring();
}

std::uint64_t Win32Platform::totalPhysicalMemory() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    ::GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
}

std::wstring Win32Platform::systemErrorText(ErrorCode code) {
    win32::UniqueLocalMemory buffer;
    // Inserts are ignored: a system text with %1 in it is shown as it stands.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(buffer.receive()), 0, nullptr);
    if (length == 0 || buffer.get() == nullptr) return {};
    return std::wstring(static_cast<const wchar_t*>(buffer.get()), length);
}

std::optional<std::wstring> Win32Platform::appDataFolder() {
    // shell32 is loaded only here, for the hand-off, so a plain launch does not pay for it.
    using GetFolder = BOOL WINAPI(HWND, LPWSTR, int, BOOL);
    const win32::UniqueModule shell32(L"shell32.dll");
    auto* getFolder = shell32.find<GetFolder>("SHGetSpecialFolderPathW");
    if (getFolder == nullptr) return std::nullopt;
    wchar_t folder[MAX_PATH] = {};
    if (!getFolder(nullptr, folder, CSIDL_APPDATA, FALSE)) return std::nullopt;
    return std::wstring(folder);
}

namespace {

// An access list that lets everyone (S-1-1-0) wait on the object, which is
// what opening it to see that it exists takes, and nothing more. Laid out by
// hand: the functions that build one live in advapi32, which the launcher
// would otherwise load at every start for this alone.
struct EveryoneMaySynchronize {
    ACL list{ACL_REVISION, 0, sizeof(EveryoneMaySynchronize), 1, 0};
    ACE_HEADER entry{ACCESS_ALLOWED_ACE_TYPE, 0, sizeof(EveryoneMaySynchronize) - sizeof(ACL)};
    ACCESS_MASK rights = SYNCHRONIZE;
    BYTE everyone[12] = {SID_REVISION, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
};

}  // namespace

NamedMutexOpening Win32Platform::createNamedMutex(const std::wstring& name) {
    static EveryoneMaySynchronize everyone;
    SECURITY_DESCRIPTOR descriptor{SECURITY_DESCRIPTOR_REVISION, 0, SE_DACL_PRESENT,
                                   nullptr, nullptr, nullptr, &everyone.list};
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    // Asking for no more than the list grants opens the mutex whoever made
    // it: another user, or this user's own launcher that ran elevated.
    HANDLE handle = ::CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE);
    NamedMutexOpening opening;
    opening.error = ::GetLastError();
    if (handle != nullptr) opening.mutex = std::make_unique<Win32Mutex>(handle);
    return opening;
}

void Win32Platform::exitProcess(ErrorCode code) { ::ExitProcess(code); }

ProcessStart Win32Platform::runAndWait(const std::wstring& program, const std::wstring& commandLine,
                                       const std::wstring& workingDirectory) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    if (!::CreateProcessW(program.empty() ? nullptr : program.c_str(), writable.data(), nullptr,
                          nullptr, TRUE, CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, nullptr,
                          workingDirectory.c_str(), &startup, &info)) {
        return ProcessStart{false, ::GetLastError()};
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    ::WaitForSingleObject(process.get(), INFINITE);
    process.reset();
    thread.reset();
    return ProcessStart{true, 0};
}

void Win32Platform::showMessage(const std::wstring& text, const std::wstring& caption,
                                MessageStyle style) {
    // user32 is loaded only when a box must be shown, so a plain launch does not pay for it.
    using MessageBox = int WINAPI(HWND, LPCWSTR, LPCWSTR, UINT);
    const win32::UniqueModule user32(L"user32.dll");
    auto* messageBox = user32.find<MessageBox>("MessageBoxW");
    if (messageBox == nullptr) return;
    messageBox(nullptr, text.c_str(), caption.c_str(),
               style == MessageStyle::Error ? MB_ICONERROR : MB_OK);
}

bool Win32Platform::allowAnyProcessToTakeForeground() {
    // user32 is loaded only for a follower, as for a box.
    using Allow = BOOL WINAPI(DWORD);
    const win32::UniqueModule user32(L"user32.dll");
    auto* allow = user32.find<Allow>("AllowSetForegroundWindow");
    return allow != nullptr && allow(ASFW_ANY) != FALSE;
}

}  // namespace corvane
