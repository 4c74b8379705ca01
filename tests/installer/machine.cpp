#include "machine.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

// Exported by user32 for the shell, but not in the headers.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

namespace corvane::setup_tests {

namespace {

constexpr DWORD kWaitMilliseconds = 120000;

// COM for the calling thread, for as long as the object lives.
class ComApartment {
  public:
    ComApartment()
        : initialized_(SUCCEEDED(
              ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (initialized_) ::CoUninitialize();
    }

  private:
    bool initialized_;
};

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPointer = std::unique_ptr<Interface, ComRelease>;

class OpenKey {
  public:
    explicit OpenKey(const std::wstring& key) {
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                            &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() {
        if (key_ != nullptr) ::RegCloseKey(key_);
    }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

std::optional<std::vector<BYTE>> machineValue(const std::wstring& key, const std::wstring& name,
                                              DWORD expectedType) {
    const OpenKey opened(key);
    if (opened.get() == nullptr) return std::nullopt;
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != expectedType)
        return std::nullopt;
    std::vector<BYTE> data(size);
    if (::RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, data.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return data;
}

}  // namespace

std::optional<std::wstring> machineString(const std::wstring& key, const std::wstring& name) {
    const auto data = machineValue(key, name, REG_SZ);
    if (!data) return std::nullopt;
    std::wstring text(reinterpret_cast<const wchar_t*>(data->data()),
                      data->size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::optional<DWORD> machineNumber(const std::wstring& key, const std::wstring& name) {
    const auto data = machineValue(key, name, REG_DWORD);
    if (!data || data->size() != sizeof(DWORD)) return std::nullopt;
    return *reinterpret_cast<const DWORD*>(data->data());
}

bool machineKeyExists(const std::wstring& key) { return OpenKey(key).get() != nullptr; }

void removeMachineKey(const std::wstring& key) {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
}

void setMachineString(const std::wstring& key, const std::wstring& name,
                      const std::wstring& value) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                          KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &created,
                          nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the registry key");
    const std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&::RegCloseKey)> opened(
        created, &::RegCloseKey);
    if (::RegSetValueExW(opened.get(), name.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the registry value");
}

Shortcut readShortcut(const std::wstring& path) {
    const ComApartment apartment;
    Shortcut shortcut;
    IShellLinkW* rawLink = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&rawLink))))
        return shortcut;
    const ComPointer<IShellLinkW> link(rawLink);
    IPersistFile* rawFile = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile))))
        return shortcut;
    const ComPointer<IPersistFile> file(rawFile);
    if (FAILED(file->Load(path.c_str(), STGM_READ))) return shortcut;
    shortcut.loaded = true;

    std::vector<wchar_t> text(32768);
    const int size = static_cast<int>(text.size());
    if (SUCCEEDED(link->GetPath(text.data(), size, nullptr, SLGP_RAWPATH)))
        shortcut.target = text.data();
    if (SUCCEEDED(link->GetArguments(text.data(), size))) shortcut.arguments = text.data();
    if (SUCCEEDED(link->GetWorkingDirectory(text.data(), size)))
        shortcut.workingFolder = text.data();
    int index = -1;
    if (SUCCEEDED(link->GetIconLocation(text.data(), size, &index))) {
        shortcut.iconFile = text.data();
        shortcut.iconIndex = index;
    }
    return shortcut;
}

std::wstring allUsersProgramsFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

std::wstring allUsersDesktopFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

bool waitUntilTheApplicationHasEnded() {
    // The launcher's single-instance mutex (launcher/instance_guard.h).
    const wchar_t* const mutex = L"Global\\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}";
    const ULONGLONG deadline = ::GetTickCount64() + kWaitMilliseconds;
    for (;;) {
        const win32::UniqueHandle running(::OpenMutexW(SYNCHRONIZE, FALSE, mutex));
        if (!running.valid()) return true;
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(20);
    }
}

ShellWindowStandIn::ShellWindowStandIn()
    : window_(::CreateWindowExW(0, L"STATIC", L"desktop shell", WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, nullptr, nullptr)) {
    if (window_ != nullptr) ::SetShellWindow(window_);
}

// Destroying the shell's window leaves the desktop without one again.
ShellWindowStandIn::~ShellWindowStandIn() {
    if (window_ != nullptr) ::DestroyWindow(window_);
}

bool ShellWindowStandIn::installed() const {
    return window_ != nullptr && ::GetShellWindow() == window_;
}

std::optional<DWORD> runWithDescendants(const std::wstring& commandLine) {
    // Every process started from the first one joins its job; the job's
    // completion port says when the last of them has ended.
    const win32::UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    const win32::UniqueHandle port(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{job.get(), port.get()};
    if (!job.valid() || !port.valid() ||
        !::SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation,
                                   &association, sizeof association))
        return std::nullopt;

    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &info))
        return std::nullopt;
    const win32::UniqueHandle process(info.hProcess);
    const win32::UniqueHandle thread(info.hThread);
    if (!::AssignProcessToJobObject(job.get(), process.get())) {
        ::TerminateProcess(process.get(), 0xDEAD);
        return std::nullopt;
    }
    ::ResumeThread(thread.get());

    const ULONGLONG deadline = ::GetTickCount64() + kWaitMilliseconds;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return std::nullopt;
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        if (!::GetQueuedCompletionStatus(port.get(), &message, &key, &detail,
                                         static_cast<DWORD>(deadline - now)))
            return std::nullopt;
        if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) break;
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

ShellOpen::ShellOpen(const std::wstring& document) {
    const ComApartment apartment;
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.lpFile = document.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&request)) process_.reset(request.hProcess);
}

std::optional<DWORD> ShellOpen::waitForExit() const {
    if (!started() || ::WaitForSingleObject(process_.get(), kWaitMilliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process_.get(), &exitCode);
    return exitCode;
}

}  // namespace corvane::setup_tests
