// The machine as the setup leaves it, read the way Windows reads it, and the
// ways a user reaches the setup, the uninstaller and the application.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"

namespace corvane::setup_tests {

// Values under HKEY_LOCAL_MACHINE (the 64-bit view); "" names a key's default value.
std::optional<std::wstring> machineString(const std::wstring& key, const std::wstring& name);
std::optional<DWORD> machineNumber(const std::wstring& key, const std::wstring& name);
bool machineKeyExists(const std::wstring& key);
void removeMachineKey(const std::wstring& key);
// Writes a string value, creating the key as needed, as another program would.
void setMachineString(const std::wstring& key, const std::wstring& name, const std::wstring& value);

// The same for the user's own keys, under HKEY_CURRENT_USER.
std::optional<std::wstring> userString(const std::wstring& key, const std::wstring& name);
bool userKeyExists(const std::wstring& key);
void removeUserKey(const std::wstring& key);
void setUserString(const std::wstring& key, const std::wstring& name, const std::wstring& value);

// Every key and value under a key, one line each in enumeration order: two
// listings differ when anything below was written, added or removed.
std::wstring registryListing(HKEY root, const std::wstring& key);
// Every file and folder below a folder, with each file's size.
std::wstring folderListing(const std::wstring& folder);
// The names of the files and folders in a folder, sorted.
std::vector<std::wstring> entryNames(const std::wstring& folder);

// While it lives, the user's local application data folder (where the user's
// programs folder lies) is another, as a profile of that name would have it.
class ScopedLocalAppData {
  public:
    explicit ScopedLocalAppData(const std::wstring& folder);
    ScopedLocalAppData(const ScopedLocalAppData&) = delete;
    ScopedLocalAppData& operator=(const ScopedLocalAppData&) = delete;
    ~ScopedLocalAppData();

  private:
    std::optional<std::wstring> earlier_;
};

// A shell link as the shell's own link interface resolves it.
struct Shortcut {
    bool loaded = false;
    std::wstring target, arguments, workingFolder, iconFile;
    int iconIndex = -1;
};
Shortcut readShortcut(const std::wstring& path);
// The Start menu's programs folder and the desktop folder for all users.
std::wstring allUsersProgramsFolder();
std::wstring allUsersDesktopFolder();
// The user's own Start menu programs folder and local application data folder.
std::wstring userProgramsFolder();
std::wstring localAppDataFolder();

// Waits (up to two minutes) until no launcher runs any more: the launcher's
// mutex is gone. Gives whether it went.
bool waitUntilTheApplicationHasEnded();

// Waits (up to two minutes) until the file or folder is gone. Gives whether it went.
bool waitUntilGone(const std::wstring& path);

// A window of this process made the desktop shell's window for the object's
// lifetime, as Explorer's is on a Windows desktop: a program that asks for the
// shell's window (GetShellWindow) finds this one.
class ShellWindowStandIn {
  public:
    ShellWindowStandIn();
    ShellWindowStandIn(const ShellWindowStandIn&) = delete;
    ShellWindowStandIn& operator=(const ShellWindowStandIn&) = delete;
    ~ShellWindowStandIn();
    bool installed() const;

  private:
    HWND window_;
};

// Runs a whole command line, as the system's list of programs runs an
// uninstall command, and waits until it and every process it started have
// ended: an NSIS uninstaller hands its work to a copy of itself and returns at
// once. Gives the exit code of the first process, or nothing on a time-out.
std::optional<DWORD> runWithDescendants(const std::wstring& commandLine);

// A document opened through the shell: ShellExecuteExW on the document with
// its default verb, the path a double-click in Explorer and "start" take. The
// shell finds the command in the document type's registration.
class ShellOpen {
  public:
    explicit ShellOpen(const std::wstring& document);
    bool started() const { return process_.valid(); }
    // The started program's exit code, or nothing on a time-out.
    std::optional<DWORD> waitForExit() const;

  private:
    win32::UniqueHandle process_;
};

}  // namespace corvane::setup_tests
