/*
 * Reads, sets and removes what the tests look at on a machine (registry keys, folders, shortcuts,
 * the shell's window), and runs programs and waits for them. The registry readers narrow the raw
 * bytes from registryValue to a string or a number, and report an absent key or value as nullopt,
 * while the writers throw when a key cannot be created. The functions that wait share one time
 * limit and report running out of it in their result. ScopedLocalAppData and ShellWindowStandIn
 * change state that lies outside the process, so the change must last no longer than the object:
 * their destructors end it.
 */
#include "machine.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "installation.h"

// Exported by user32 for the shell, but not in the headers.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

namespace corvane::setup_tests {

namespace {

// The limit for a whole wait, two minutes, not for one polling step: a loop computes its deadline
// once and measures against that.
constexpr DWORD kWaitMilliseconds = 120000;

// COM for the calling thread, for as long as the object lives.
class ComApartment {
  public:
    // CoInitializeEx also succeeds, with S_FALSE, when the thread already has a matching
    // apartment, and that call needs its CoUninitialize too. A failure, such as a thread that
    // already has the other threading model, must not be balanced, hence the flag.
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

// unique_ptr does not call its deleter for a null pointer, so Release needs no check here.
struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPointer = std::unique_ptr<Interface, ComRelease>;

// Holds a key open for reading, or nullptr when it is absent or may not be read; callers cannot
// tell these two apart. Copying is deleted because two owners would close the same handle twice.
class OpenKey {
  public:
    explicit OpenKey(const std::wstring& key, HKEY root = HKEY_LOCAL_MACHINE) {
        // KEY_WOW64_64KEY selects the 64-bit view of the registry even in a 32-bit process, which
        // would otherwise be redirected to its own view of HKEY_LOCAL_MACHINE\Software.
        if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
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

// Asks twice: first for type and size with no buffer, then for the bytes. A value of another type
// counts as missing, so a number stored where a string is expected gives nullopt.
std::optional<std::vector<BYTE>> registryValue(HKEY root, const std::wstring& key,
                                               const std::wstring& name, DWORD expectedType) {
    const OpenKey opened(key, root);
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
    // The second query sets size to the bytes it really copied, which can be fewer than the first
    // one announced.
    data.resize(size);
    return data;
}

std::optional<std::wstring> registryString(HKEY root, const std::wstring& key,
                                           const std::wstring& name, DWORD type = REG_SZ) {
    const auto data = registryValue(root, key, name, type);
    if (!data) return std::nullopt;
    // The stored size is in bytes and usually includes the terminating zero: "ab" is stored as 6
    // bytes, gives 3 characters here and 2 after the trimming. A string stored without its zero
    // comes out the same.
    std::wstring text(reinterpret_cast<const wchar_t*>(data->data()),
                      data->size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// Results are ignored so that a key that is not there is no error: the fixtures clean up before a
// test as well as after it.
void removeKey(HKEY root, const std::wstring& key) {
    ::RegDeleteTreeW(root, key.c_str());
    ::RegDeleteKeyExW(root, key.c_str(), KEY_WOW64_64KEY, 0);
}

// Appends the key's values, then its subkeys depth first, each with its full path, so that two
// listings can be compared as text.
void listKey(HKEY key, const std::wstring& path, std::wstring& listing) {
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(1 << 16);
    for (DWORD index = 0;; ++index) {
        // Each call overwrites the sizes with the lengths it found, so they must be set back to
        // the full capacity in every round. Otherwise a short name would leave too little room for
        // a longer one after it.
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (::RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type, data.data(),
                            &dataSize) != ERROR_SUCCESS)
            break;
        // The type number is part of the line, so a value rewritten with the same bytes but
        // another type shows up as a difference. REG_SZ, for one, is written as 1. The data goes
        // in as it is stored, including a string's terminating zero.
        listing += path + L" : " + std::wstring(name.data(), nameSize) + L" = " +
                   std::to_wstring(type) + L":" +
                   std::wstring(reinterpret_cast<const wchar_t*>(data.data()),
                                dataSize / sizeof(wchar_t)) +
                   L"\n";
    }
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExW(key, index, name.data(), &nameSize, nullptr, nullptr, nullptr,
                            nullptr) != ERROR_SUCCESS)
            break;
        const std::wstring child(name.data(), nameSize);
        listing += path + L"\\" + child + L"\n";
        // Opened relative to its parent's handle, so the child's name alone is enough; path serves
        // the text only.
        const OpenKey opened(child, key);
        if (opened.get() != nullptr) listKey(opened.get(), path + L"\\" + child, listing);
    }
}

// Lists recursively, in the order in which the file system returns the entries. A folder's line
// ends in a backslash, a file's in its size: a notes.txt of 16 bytes in C:\Users Own gives
// "C:\Users Own\notes.txt 16". A folder that cannot be searched adds nothing.
void listFolder(const std::wstring& folder, std::wstring& listing) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // Closes the search on every way out, including an exception while the listing grows. It is
    // created after the check above because INVALID_HANDLE_VALUE is not null and would be passed
    // to FindClose.
    const std::unique_ptr<void, decltype(&::FindClose)> closing(search, &::FindClose);
    do {
        const std::wstring name = found.cFileName;
        // Following these two would descend into the same folder or its parent without end.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            listing += path + L"\\\n";
            listFolder(path, listing);
        } else {
            listing += path + L" " + std::to_wstring(found.nFileSizeLow) + L"\n";
        }
    } while (::FindNextFileW(search, &found));
}

const wchar_t* const kUserShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// RegCreateKeyExW opens the key if it exists, so other values in it stay as they are.
void setUserValue(const std::wstring& key, const std::wstring& name, DWORD type,
                  const std::wstring& value) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &created, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the registry key");
    const std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&::RegCloseKey)> opened(
        created, &::RegCloseKey);
    ::RegSetValueExW(opened.get(), name.c_str(), 0, type,
                     reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The buffer starts zeroed, so a folder that the shell cannot name comes back as an empty string.
// SHGFP_TYPE_CURRENT asks for the folder in use now, not the default one.
std::wstring specialFolder(int which) {
    wchar_t folder[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, which, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

}  // namespace

std::optional<std::wstring> machineString(const std::wstring& key, const std::wstring& name) {
    return registryString(HKEY_LOCAL_MACHINE, key, name);
}

std::optional<std::wstring> userString(const std::wstring& key, const std::wstring& name) {
    return registryString(HKEY_CURRENT_USER, key, name);
}

bool userKeyExists(const std::wstring& key) {
    // The temporary OpenKey lives to the end of the expression, so the key is closed again before
    // the result is returned.
    return OpenKey(key, HKEY_CURRENT_USER).get() != nullptr;
}

void removeUserKey(const std::wstring& key) { removeKey(HKEY_CURRENT_USER, key); }

void setUserString(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
    setUserValue(key, name, REG_SZ, value);
}

std::wstring registryListing(HKEY root, const std::wstring& key) {
    std::wstring listing;
    const OpenKey opened(key, root);
    if (opened.get() != nullptr) listKey(opened.get(), key, listing);
    return listing;
}

std::wstring folderListing(const std::wstring& folder) {
    std::wstring listing;
    listFolder(folder, listing);
    return listing;
}

// The earlier value is read in the initializer list, before the body overwrites it. It is read as
// REG_EXPAND_SZ, the type it is written back with, so variables such as %USERPROFILE% are kept
// unexpanded.
ScopedLocalAppData::ScopedLocalAppData(const std::wstring& folder)
    : earlier_(registryString(HKEY_CURRENT_USER, kUserShellFolders, L"Local AppData",
                              REG_EXPAND_SZ)) {
    setUserValue(kUserShellFolders, L"Local AppData", REG_EXPAND_SZ, folder);
}

// Where no earlier value was found, the usual default is written instead. Nested objects must end
// in reverse order, or the wrong folder is left behind.
ScopedLocalAppData::~ScopedLocalAppData() {
    setUserValue(kUserShellFolders, L"Local AppData", REG_EXPAND_SZ,
                 earlier_.value_or(L"%USERPROFILE%\\AppData\\Local"));
}

std::wstring userProgramsFolder() { return specialFolder(CSIDL_PROGRAMS); }
std::wstring localAppDataFolder() { return specialFolder(CSIDL_LOCAL_APPDATA); }

std::optional<DWORD> machineNumber(const std::wstring& key, const std::wstring& name) {
    const auto data = registryValue(HKEY_LOCAL_MACHINE, key, name, REG_DWORD);
    // The registry does not force a REG_DWORD value to be four bytes long, so the size is checked
    // before the bytes are read as a number.
    if (!data || data->size() != sizeof(DWORD)) return std::nullopt;
    return *reinterpret_cast<const DWORD*>(data->data());
}

bool machineKeyExists(const std::wstring& key) { return OpenKey(key).get() != nullptr; }

void removeMachineKey(const std::wstring& key) { removeKey(HKEY_LOCAL_MACHINE, key); }

void setMachineString(const std::wstring& key, const std::wstring& name,
                      const std::wstring& value) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                          KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &created,
                          nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the registry key");
    const std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&::RegCloseKey)> opened(
        created, &::RegCloseKey);
    // The size is in bytes and counts the terminating zero: a value of 2 characters is written as
    // 6 bytes.
    if (::RegSetValueExW(opened.get(), name.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the registry value");
}

Shortcut readShortcut(const std::wstring& path) {
    // Declared first so that it is destroyed last: both interface pointers below must be released
    // before COM is closed for the thread.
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
    // From here on the file counts as read. A getter that fails leaves its field at the default,
    // and loaded stays true.
    shortcut.loaded = true;

    // One buffer serves all the getters; each result is copied into its field before the next call
    // overwrites it.
    std::vector<wchar_t> text(32768);
    const int size = static_cast<int>(text.size());
    // SLGP_RAWPATH gives the path as the shortcut stores it, with environment variables left
    // unexpanded.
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

// Names of files and folders directly in this folder, sorted so that a test can compare them with
// a fixed list. The order goes by character code, upper case before lower case. A missing folder
// and an empty one both give an empty list.
std::vector<std::wstring> entryNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool waitUntilTheApplicationHasEnded() {
    const ULONGLONG deadline = ::GetTickCount64() + kWaitMilliseconds;
    for (;;) {
        // The mutex is tested before the clock, so an application that has already ended gives
        // true without any sleep.
        if (!e2e::namedMutexExists(e2e::kMachineWideMutexName)) return true;
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(20);
    }
}

// Works for files and folders alike; any failure to read the attributes counts as gone.
bool waitUntilGone(const std::wstring& path) {
    const ULONGLONG deadline = ::GetTickCount64() + kWaitMilliseconds;
    while (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(20);
    }
    return true;
}

ShellWindowStandIn::ShellWindowStandIn()
    : window_(::CreateWindowExW(0, L"STATIC", L"desktop shell", WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, nullptr, nullptr)) {
    // The result is not looked at here: installed() asks the system which window is the shell's,
    // and so also notices when another window holds that place.
    if (window_ != nullptr) ::SetShellWindow(window_);
}

// Destroying the shell's window leaves the desktop without one again.
ShellWindowStandIn::~ShellWindowStandIn() {
    // DestroyWindow works only on the thread that created the window, so the object must end on
    // the thread that made it.
    if (window_ != nullptr) ::DestroyWindow(window_);
}

bool ShellWindowStandIn::installed() const {
    return window_ != nullptr && ::GetShellWindow() == window_;
}

// Returns the exit code of the first process, but only once its descendants have ended too.
// nullopt means that the job could not be set up, the program could not be started, or the time
// ran out.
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

    // CreateProcessW may write into its command line, so it gets a copy of its own, ended with a
    // zero.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Started suspended, so that it is in the job before it runs its first instruction; a child
    // started earlier would escape the count.
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &info))
        return std::nullopt;
    const win32::UniqueHandle process(info.hProcess);
    const win32::UniqueHandle thread(info.hThread);
    // A process that cannot join is still suspended and would stay so forever, hence it is ended
    // here.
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
        // Each wait gets only the time left: after a message at 5000 ms, the next may last 115000
        // ms.
        if (!::GetQueuedCompletionStatus(port.get(), &message, &key, &detail,
                                         static_cast<DWORD>(deadline - now)))
            return std::nullopt;
        // The port also reports each process that starts or ends in the job; those messages are
        // passed over.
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
    // NOCLOSEPROCESS hands over the process handle that waitForExit needs. FLAG_NO_UI keeps an
    // error box from holding up the test. NOASYNC makes the call finish its work before it
    // returns, as the apartment closes with this constructor.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.lpFile = document.c_str();
    request.nShow = SW_SHOWNORMAL;
    // The call can succeed without a handle, when the document was opened without starting a new
    // process.
    if (::ShellExecuteExW(&request)) process_.reset(request.hProcess);
}

// The handle stays open, so this can be called again, for instance after a wait that ran out of
// time.
std::optional<DWORD> ShellOpen::waitForExit() const {
    if (!started() || ::WaitForSingleObject(process_.get(), kWaitMilliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process_.get(), &exitCode);
    return exitCode;
}

}  // namespace corvane::setup_tests
