// An in-memory Windows machine for native tests: drives, network shares, a
// current directory, files and folders, access denial, named mutexes, process
// starts and message boxes. It answers like the Win32 layer, error codes
// included; the contract tests hold the two to the same cases.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvane::fake {

// The machine's shared state: what several launcher processes on one machine see alike.
class FakeMachine {
  public:
    // A drive ("C:") or a network share ("\\srv\share"); its root is a directory.
    void addVolume(const std::wstring& root);
    // Creates the directory and its missing parents (the volume must exist).
    void addDirectory(const std::wstring& absolutePath);
    // Creates the file, and its missing parent directories, with the given bytes.
    void addFile(const std::wstring& absolutePath, const std::string& bytes);
    // The directory or file can no longer be entered, read, written or created in.
    void denyAccess(const std::wstring& absolutePath);

    bool isDirectory(const std::wstring& absolutePath) const;
    bool isFile(const std::wstring& absolutePath) const;
    const std::string* fileBytes(const std::wstring& absolutePath) const;
    // Every directory and file, in the spelling it was made with, sorted.
    std::vector<std::wstring> entries() const;

    // Named kernel objects: how many handles are open on each name. A name is
    // kept as Windows resolves it: "Global\X" for the machine-wide namespace,
    // "Session\<n>\X" for session n's ("Local\X", or a bare "X", made by a
    // process of that session).
    std::map<std::wstring, int> namedObjects;
    // Names held by kernel objects of another type (an event, say): a mutex
    // of that name cannot be created.
    std::set<std::wstring> otherObjects;
    // Mutexes of another user whose access rights keep this user out: creating
    // one of these names opens nothing and fails with access denied.
    std::set<std::wstring> lockedObjects;
    // The access list each mutex of namedObjects was made with, one
    // "allow <rights> <SID>" line per entry. A mutex that another process
    // made with a list granting everyone SYNCHRONIZE (the launcher's, elevated
    // or not) opens for any process that asks for no more.
    std::map<std::wstring, std::wstring> accessLists;

    struct Node {
        std::wstring spelling;  // as created
        bool directory = false;
        bool denied = false;
        std::string bytes;
    };
    // Keyed by the normalised path in lower case.
    std::map<std::wstring, Node> nodes;
};

struct RecordedStart {
    std::wstring program;  // empty: taken from the command line by the program search
    std::wstring commandLine;
    std::wstring workingDirectory;
    std::wstring currentDirectoryAtStart;
};

struct RecordedMessage {
    std::wstring text;
    std::wstring caption;
    MessageStyle style;
};

// ExitProcess on the fake machine: thrown so that a test can catch the end.
struct ProcessExit {
    ErrorCode code;
};

// One launcher process on a fake machine.
class FakePlatform final : public Platform {
  public:
    explicit FakePlatform(FakeMachine& machine);

    // What the process sees; tests set these before the launcher runs.
    std::wstring currentDirectoryPath = L"C:\\";
    std::optional<std::wstring> moduleFileName = L"C:\\Program Files\\App\\bin\\corvane.exe";
    std::wstring processCommandLine = L"\"C:\\Program Files\\App\\bin\\corvane.exe\"";
    // As on a system with long paths enabled for the process: the current
    // directory may then be longer than 258 characters.
    bool longPaths = false;
    std::uint64_t physicalMemory = 8ull << 30;
    std::optional<std::wstring> appData = L"C:\\Users\\user\\AppData\\Roaming";
    // The session the process runs in: its "Local\\" names are that session's.
    int sessionId = 1;
    std::map<ErrorCode, std::wstring> errorTexts;
    ErrorCode threadLastError = 0;
    // Decides how a process start ends; by default it starts and ends at once.
    std::function<ProcessStart(const RecordedStart&)> onStart;
    // Decides whether the system lets the foreground go to any process, as it
    // does for a process started by the user; by default it does.
    std::function<bool()> onForegroundGrant;

    // What the process did.
    std::vector<RecordedStart> starts;
    std::vector<RecordedMessage> messages;
    int foregroundGrants = 0;
    // Every call into the file system, in order, as "name(argument)".
    std::vector<std::wstring> fileCalls;

    std::wstring currentDirectory() override;
    bool setCurrentDirectory(const std::wstring& path) override;
    bool createDirectory(const std::wstring& path) override;
    bool copyFile(const std::wstring& source, const std::wstring& target) override;
    bool createEmptyFile(const std::wstring& path) override;
    bool moveFile(const std::wstring& source, const std::wstring& target) override;
    bool readFile(const std::wstring& path, std::string& bytes) override;

    ErrorCode lastError() override { return threadLastError; }
    std::optional<std::wstring> modulePath() override { return moduleFileName; }
    std::wstring commandLine() override { return processCommandLine; }
    std::uint64_t totalPhysicalMemory() override { return physicalMemory; }
    std::wstring systemErrorText(ErrorCode code) override;
    std::optional<std::wstring> appDataFolder() override { return appData; }
    NamedMutexOpening createNamedMutex(const std::wstring& name) override;
    [[noreturn]] void exitProcess(ErrorCode code) override;

    ProcessStart runAndWait(const std::wstring& program, const std::wstring& commandLine,
                            const std::wstring& workingDirectory) override;

    void showMessage(const std::wstring& text, const std::wstring& caption,
                     MessageStyle style) override;
    bool allowAnyProcessToTakeForeground() override;

    // The absolute, normalised form of a path as this process resolves it:
    // relative to its current directory, "." and ".." applied, separators
    // collapsed, no trailing backslash but on a drive root ("C:\").
    std::wstring absolute(const std::wstring& path) const;

    // The name as the machine keeps it (see FakeMachine::namedObjects).
    std::wstring resolvedObjectName(const std::wstring& name) const;

  private:
    bool fail(ErrorCode code);
    // Why a file cannot be written under this absolute path; 0 when it can.
    ErrorCode whyNotWritable(const std::wstring& absolutePath) const;
    FakeMachine& machine_;
};

}  // namespace corvane::fake
