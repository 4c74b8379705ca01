#include "installation.h"

#include <windows.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "launcher_run.h"

namespace corvane::e2e {

namespace {

std::wstring ownDirectory() {
    wchar_t path[MAX_PATH * 4] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring text = path;
    return text.substr(0, text.find_last_of(L'\\'));
}

// The buffer holds the 32767 characters Windows allows in a variable plus the terminator, so no
// size query is needed.
std::wstring environmentVariable(const std::wstring& name, bool& found) {
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name.c_str(), &value[0], DWORD(value.size()));
    // An empty variable also gives length 0, so the error code is asked before the variable counts
    // as missing.
    found = length > 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    value.resize(length);
    return value;
}

// The process id keeps parallel test programs apart and the counter separates the roots within
// one: process 4120 gets 4120-1, then 4120-2.
std::wstring freshRoot() {
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring base = std::wstring(temp) + L"corvane-e2e";
    ::CreateDirectoryW(base.c_str(), nullptr);
    const std::wstring root = base + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter);
    // Windows reuses process ids, so an earlier run that did not clean up may have left a folder
    // of this name.
    removeTree(root);
    ::CreateDirectoryW(root.c_str(), nullptr);
    return root;
}


}  // namespace

// Relies on the declaration order: name_ is ready when previous_ is read, and that read also fills
// hadPrevious_ by reference. An initialiser for hadPrevious_ would run afterwards and overwrite
// the answer.
ScopedEnvironment::ScopedEnvironment(std::wstring name, const std::wstring& value)
    : name_(std::move(name)), previous_(environmentVariable(name_, hadPrevious_)) {
    ::SetEnvironmentVariableW(name_.c_str(), value.c_str());
}

// A null value deletes the variable, so one that was missing before is missing again and not
// merely empty.
ScopedEnvironment::~ScopedEnvironment() {
    ::SetEnvironmentVariableW(name_.c_str(), hadPrevious_ ? previous_.c_str() : nullptr);
}

std::wstring buildDirectory() {
    const std::wstring tests = ownDirectory();  // <build>\tests\e2e
    const std::wstring up = tests.substr(0, tests.find_last_of(L'\\'));
    return up.substr(0, up.find_last_of(L'\\'));
}

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Reads a signed decimal and keeps its 32 bits: "error 2: " gives 2 and "error -1: " gives
// 4294967295. A text without the phrase gives 0xFFFFFFFF.
unsigned long exitCodeNamedIn(const std::wstring& text) {
    std::wsmatch match;
    if (!std::regex_search(text, match, std::wregex(L"failed with error (-?[0-9]+): "))) return 0xFFFFFFFF;
    const DWORD code = static_cast<DWORD>(std::stol(match[1].str()));
    return code == 0 ? 1 : code;
}

std::wstring expectedHeapOption() {
    // The launcher gives 128 MiB to every machine that reports 512 MiB or
    // more; a machine that reports less would need other expectations.
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    ::GlobalMemoryStatus(&status);
    if (status.dwTotalPhys < 512u * 1024 * 1024)
        throw std::runtime_error("the machine reports less than 512 MiB; the tests expect -Xmx128m");
    return L"-Xmx128m";
}




// root_ is declared first because the two variables are built from it. The installation's jre\bin
// goes in front of the old PATH, so its javaw.exe is found before one in a later PATH folder. If a
// copy fails and this throws, the finished members still restore the variables.
Installation::Installation()
    : root_(freshRoot()),
      report_(L"CORVANE_STANDIN_REPORT", root_ + L"\\javaw-report.txt"),
      path_(L"PATH", root_ + L"\\jre\\bin;" + [] {
          bool found = false;
          return environmentVariable(L"PATH", found);
      }()) {
    makeDirectory(L"bin");
    makeDirectory(L"lib");
    makeDirectory(L"jre");
    makeDirectory(L"jre\\bin");
    if (!::CopyFileW((buildDirectory() + L"\\corvane.exe").c_str(), launcher().c_str(), FALSE))
        throw std::runtime_error("cannot copy corvane.exe into the installation");
    placeStandIn(L"jre\\bin");
}

Installation::~Installation() { removeTree(root_); }

void Installation::writeBoot(const std::string& text) const { writeFile(L"corvane.boot", text); }

// Replaces an existing file, so a test can write a new boot file for each round. The folder must
// exist already, and the share mode of 0 makes this throw while another handle to the file is
// open.
void Installation::writeFile(const std::wstring& relative, const std::string& bytes) const {
    HANDLE file = ::CreateFileW(path(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write a fixture file");
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Creates one level, so parents must be made first. The result is ignored, which makes a repeated
// call harmless.
void Installation::makeDirectory(const std::wstring& relative) const {
    ::CreateDirectoryW(path(relative).c_str(), nullptr);
}

void Installation::replaceLauncher(const std::wstring& builtLauncher) const {
    if (!::CopyFileW((buildDirectory() + L"\\" + builtLauncher).c_str(), launcher().c_str(), FALSE))
        throw std::runtime_error("cannot copy the other launcher into the installation");
}

// The handle is closed at once, because an open one would itself keep the mutex alive after its
// launcher had ended.
bool namedMutexExists(const wchar_t* name) {
    // SYNCHRONIZE is the least access that opens it, as the setup opens it.
    const HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (mutex == nullptr) return false;
    ::CloseHandle(mutex);
    return true;
}

bool aLauncherRuns() {
    return namedMutexExists(kMachineWideMutexName) || namedMutexExists(kSessionMutexName);
}

void Installation::placeStandIn(const std::wstring& relativeFolder) const {
    const std::wstring target = path(relativeFolder + L"\\javaw.exe");
    if (!::CopyFileW((buildDirectory() + L"\\tests\\tools\\javaw.exe").c_str(), target.c_str(), FALSE))
        throw std::runtime_error("cannot place the stand-in javaw.exe");
}

std::vector<StandInStart> readStandInReport(const std::wstring& reportPath) {
    std::vector<StandInStart> starts;
    std::wistringstream lines(testing_support::fromUtf8(readBytes(reportPath)));
    std::wstring line;
    while (std::getline(lines, line)) {
        auto value = [&](const wchar_t* key) {
            const std::wstring prefix = key;
            return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : std::wstring();
        };
        if (line == L"start") starts.emplace_back();
        if (starts.empty()) continue;
        if (line.rfind(L"module=", 0) == 0) starts.back().module = value(L"module=");
        if (line.rfind(L"commandline=", 0) == 0) starts.back().commandLine = value(L"commandline=");
        if (line.rfind(L"directory=", 0) == 0) starts.back().directory = value(L"directory=");
        if (line.rfind(L"listing=", 0) == 0) starts.back().listing = value(L"listing=");
        if (line.rfind(L"environment=", 0) == 0) starts.back().environment = value(L"environment=");
    }
    return starts;
}

std::vector<StandInStart> Installation::standInStarts() const {
    return readStandInReport(path(L"javaw-report.txt"));
}

RunOutcome Installation::run(const std::wstring& arguments, const std::wstring& fromFolder) const {
    return runToEnd(launcher(), arguments, fromFolder.empty() ? root_ : path(fromFolder));
}

// Manual reset and initially unset: once set it stays set, so a waiter that arrives late still
// gets through.
UniqueEvent::UniqueEvent(const std::wstring& name)
    : handle_(::CreateEventW(nullptr, TRUE, FALSE, name.c_str())) {}

UniqueEvent::~UniqueEvent() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
}

void UniqueEvent::set() const { ::SetEvent(handle_); }

bool UniqueEvent::waitFor(unsigned long milliseconds) const {
    return ::WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
}

namespace {

std::wstring uniqueEventName(const wchar_t* purpose) {
    static std::atomic<int> counter{0};
    return L"corvane-e2e-" + std::wstring(purpose) + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter);
}

}  // namespace

// The member order matters: the events exist and their names are in the environment before the
// launcher starts, since a child gets its copy of the environment at creation.
RunningApplication::RunningApplication(const Installation& installation)
    : startedName_(uniqueEventName(L"started")),
      holdName_(uniqueEventName(L"hold")),
      started_(startedName_),
      hold_(holdName_),
      announce_(L"CORVANE_STANDIN_STARTED", startedName_),
      wait_(L"CORVANE_STANDIN_HOLD", holdName_),
      launcher_(installation.launcher(), L"", installation.root()) {}

// Also releases Java when a test stops early at a failed ASSERT. The body runs before launcher_ is
// destroyed, and setting the event again after close() changes nothing.
RunningApplication::~RunningApplication() { hold_.set(); }

bool RunningApplication::javaStarted() { return started_.waitFor(60000); }

// The event must be set first; otherwise this would wait for a launcher that waits for a Java
// still held open.
RunOutcome RunningApplication::close() {
    hold_.set();
    return launcher_.finish();
}

}  // namespace corvane::e2e
