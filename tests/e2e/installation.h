// A sample installation laid out for one end-to-end test: the real launcher in
// <root>\bin, its boot file in <root>, a stand-in Java runtime in <root>\jre\bin
// found through PATH, and the stand-in's reports.
#pragma once

#include <string>
#include <vector>

#include "launcher_run.h"
#include "support/win32_files.h"

namespace corvane::e2e {

// One start of the stand-in javaw.exe, as it reported it.
struct StandInStart {
    std::wstring module;
    std::wstring commandLine;
    std::wstring directory;
    std::wstring listing;
    std::wstring environment;  // NAME=value|..., see tests/tools/standin_javaw.cpp
};

// Every start recorded in a stand-in's report file, in order.
std::vector<StandInStart> readStandInReport(const std::wstring& reportPath);

// Sets an environment variable of this process (and so of the programs it
// starts) for the lifetime of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::wstring name, const std::wstring& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    std::wstring name_;
    std::wstring previous_;
    bool hadPrevious_;
};

// A named manual-reset event, closed when the object goes.
class UniqueEvent {
public:
    explicit UniqueEvent(const std::wstring& name);
    UniqueEvent(const UniqueEvent&) = delete;
    UniqueEvent& operator=(const UniqueEvent&) = delete;
    ~UniqueEvent();
    void set() const;
    bool waitFor(unsigned long milliseconds) const;

private:
    void* handle_;
};

class Installation {
public:
    Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
    ~Installation();

    const std::wstring& root() const { return root_; }
    std::wstring path(const std::wstring& relative) const { return root_ + L"\\" + relative; }
    std::wstring launcher() const { return path(L"bin\\corvane.exe"); }
    std::wstring bootFile() const { return path(L"corvane.boot"); }

    void writeBoot(const std::string& text) const;
    void writeFile(const std::wstring& relative, const std::string& bytes) const;
    void makeDirectory(const std::wstring& relative) const;
    // Puts another build's launcher (relative to the build folder) in place of corvane.exe.
    void replaceLauncher(const std::wstring& builtLauncher) const;
    // Copies the stand-in javaw.exe into the folder (relative to the root).
    void placeStandIn(const std::wstring& relativeFolder) const;

    // Every start of a stand-in so far, in order.
    std::vector<StandInStart> standInStarts() const;

    // Runs the launcher with the arguments from the folder (relative to the root).
    RunOutcome run(const std::wstring& arguments = L"", const std::wstring& fromFolder = L"") const;

private:
    std::wstring root_;
    ScopedEnvironment report_;
    ScopedEnvironment path_;
};

// The user's application, open: a first launcher whose stand-in Java keeps
// running until it is closed, while followers start.
class RunningApplication {
public:
    explicit RunningApplication(const Installation& installation);
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;
    ~RunningApplication();

    // Waits (up to a minute) until Java has started.
    bool javaStarted();
    // Lets Java end and waits for the first launcher.
    RunOutcome close();

private:
    std::wstring startedName_, holdName_;
    UniqueEvent started_, hold_;
    ScopedEnvironment announce_, wait_;
    RunningProgram launcher_;
};

// The names whose existence marks a running launcher, written out here so that
// a launcher using any other names fails the tests: the machine-wide one, which
// every launcher of any user holds and the setup looks for, and this session's,
// which makes a second start of the user a follower.
constexpr const wchar_t* kMachineWideMutexName = L"Global\\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}";
constexpr const wchar_t* kSessionMutexName = L"Local\\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}-session";

// Whether a mutex of the name exists, as the setup's check sees it.
bool namedMutexExists(const wchar_t* name);
// Whether a launcher runs here: either of its names exists.
bool aLauncherRuns();

// The directory of the build's programs (corvane.exe at its top).
std::wstring buildDirectory();
// A text's UTF-16 form, for comparing ASCII expectations.
std::wstring wide(const std::string& ascii);
// The exit code that goes with the code a fatal report's text names: that
// code, or 1 for 0.
unsigned long exitCodeNamedIn(const std::wstring& text);
// The heap option that the launcher adds on this machine.
std::wstring expectedHeapOption();
using testing_support::exists;
using testing_support::readBytes;
using testing_support::removeTree;

}  // namespace corvane::e2e
