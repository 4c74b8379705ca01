// The few Windows services the launcher needs, as small interfaces.
// The Windows build implements them with Win32 calls (platform/win32); native
// tests use an in-memory machine (platform/fake). The launcher's rules talk
// only to these interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// A Windows system error code, as GetLastError gives it.
using ErrorCode = std::uint32_t;

constexpr ErrorCode kErrorFileNotFound = 2;
constexpr ErrorCode kErrorPathNotFound = 3;
constexpr ErrorCode kErrorAccessDenied = 5;
constexpr ErrorCode kErrorAlreadyExists = 183;

// Something the platform keeps open for as long as this object lives
// (a named mutex, for example). Destroying it closes it.
class HeldObject {
  public:
    virtual ~HeldObject() = default;
};

struct NamedMutexOpening {
    std::unique_ptr<HeldObject> mutex;  // null when the creation failed
    ErrorCode error = 0;                // the last error read right after the creation
};

// Files, folders and the process's current directory. Every failing call
// leaves its code as the thread's last error; a successful one may leave it alone.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // The current directory in the form Windows reports it: no trailing
    // backslash except on a drive root ("D:\").
    virtual std::wstring currentDirectory() = 0;
    // True exactly when the path names a directory that exists and can be entered.
    virtual bool setCurrentDirectory(const std::wstring& path) = 0;
    // Creates one directory level; fails when it exists or its parent is missing.
    virtual bool createDirectory(const std::wstring& path) = 0;
    // Copies a file, replacing an existing target of that name.
    virtual bool copyFile(const std::wstring& source, const std::wstring& target) = 0;
    // Creates an empty file, or empties the file of that name, and closes it again.
    virtual bool createEmptyFile(const std::wstring& path) = 0;
    // Renames a file in one step on the same volume, replacing a file of the
    // target's name: a reader sees either the old target or the whole new one.
    virtual bool moveFile(const std::wstring& source, const std::wstring& target) = 0;
    // Opens a file for reading, shared with readers and writers, and reads its
    // bytes. False when it cannot be opened; a read error ends the content early.
    virtual bool readFile(const std::wstring& path, std::string& bytes) = 0;
};

// What the process knows about itself and the machine.
class SystemServices {
  public:
    virtual ~SystemServices() = default;
    virtual ErrorCode lastError() = 0;
    // The full path of the launcher's own executable, or nothing when it cannot be read.
    virtual std::optional<std::wstring> modulePath() = 0;
    // The process's whole UTF-16 command line, the program's own name included.
    virtual std::wstring commandLine() = 0;
    // Total physical memory in bytes.
    virtual std::uint64_t totalPhysicalMemory() = 0;
    // The system's text for an error code, or an empty text when it has none.
    virtual std::wstring systemErrorText(ErrorCode code) = 0;
    // The user's application-data folder, or nothing when it is not known.
    virtual std::optional<std::wstring> appDataFolder() = 0;
    // Creates a mutex under the name, with an access list that lets any
    // user's process open it for waiting (what seeing that it exists takes),
    // or opens the existing one for that alone; it is held until the object
    // is destroyed. No handle when neither works: another kind of object
    // holds the name, or the existing mutex keeps this user out.
    virtual NamedMutexOpening createNamedMutex(const std::wstring& name) = 0;
    [[noreturn]] virtual void exitProcess(ErrorCode code) = 0;
};

struct ProcessStart {
    bool started = false;
    ErrorCode error = 0;  // why the start failed
};

class Processes {
  public:
    virtual ~Processes() = default;
    // Starts a program without a console window, inheriting handles and the
    // environment, in the given working directory, and waits until it ends.
    // The program is the given path; when that is empty, it is the first
    // token of the command line, found by the platform's program search.
    virtual ProcessStart runAndWait(const std::wstring& program, const std::wstring& commandLine,
                                    const std::wstring& workingDirectory) = 0;
};

enum class MessageStyle { Plain, Error };

// What the user sees: message boxes, and which program may come to the front.
class Desktop {
  public:
    virtual ~Desktop() = default;
    // Shows a modal box with one OK button (and an error icon for Error) and
    // returns when the user has closed it.
    virtual void showMessage(const std::wstring& text, const std::wstring& caption,
                             MessageStyle style) = 0;
    // Lets any process bring its window to the front until the user's next
    // input. Only a process that may take the foreground itself can hand that
    // right on; false when the system refused.
    virtual bool allowAnyProcessToTakeForeground() = 0;
};

// Everything together, as the launcher's entry hands it down.
class Platform : public FileSystem, public SystemServices, public Processes, public Desktop {};

}  // namespace corvane
