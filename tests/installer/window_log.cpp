/*
 * Starts a Python watcher on the host in the background and learns about windows only through the
 * text file it writes. The constructor picks the file, launches the watcher and waits for its
 * ready line, so a program started afterwards is covered. Every query reads and parses the whole
 * file afresh, and the destructor deletes it.
 */
#include "window_log.h"

#include <windows.h>

#include <sstream>

#include "host_command.h"
#include "incoming.h"
#include "installation.h"

namespace corvane::setup_tests {
namespace {

// Waits for the next change in the folder, or the time given.
class FolderChanges {
  public:
    explicit FolderChanges(const std::wstring& folder)
        : handle_(::FindFirstChangeNotificationW(
              folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_FILE_NAME)) {}
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;
    ~FolderChanges() {
        if (handle_ != INVALID_HANDLE_VALUE) ::FindCloseChangeNotification(handle_);
    }
    // Returns alike after a change, a time-out or, without a handle, a plain sleep, so callers
    // must check their own condition again after each call.
    void await(DWORD milliseconds) const {
        if (handle_ == INVALID_HANDLE_VALUE) {
            ::Sleep(milliseconds);
            return;
        }
        ::WaitForSingleObject(handle_, milliseconds);
        ::FindNextChangeNotification(handle_);
    }

  private:
    HANDLE handle_;
};

// The system returns this path with a trailing backslash, so file names are appended directly.
std::wstring temporaryFolder() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    return temp;
}

}  // namespace

WindowLog::WindowLog(const std::string& last, const std::vector<std::string>& others) {
    const std::wstring temp = temporaryFolder();
    // The process id separates test programs running at once; within one process, only one
    // WindowLog may live at a time.
    path_ = temp + L"corvane-window-log-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    // A leftover file could already hold a ready line and end the wait below too early.
    e2e::removeTree(path_);
    std::string titles = e2e::shellQuoted(last);
    for (const std::string& title : others) titles += " " + e2e::shellQuoted(title);
    e2e::runOnHost("/usr/bin/python3 " + e2e::shellQuoted(CORVANE_WINDOW_LOG) + " " +
                   e2e::shellQuoted(e2e::hostPath(path_)) + " 180 " + titles +
                   " >/dev/null 2>&1 &");
    // The watcher has selected the events once it says so; what starts after is seen.
    const FolderChanges changes(temp);
    // Gives up after 60 rounds without an error; callers find out through ready().
    for (int waited = 0; !ready() && waited < 60; ++waited) changes.await(1000);
}

WindowLog::~WindowLog() { e2e::removeTree(path_); }

bool WindowLog::ready() const { return text().find("ready\n") != std::string::npos; }

std::string WindowLog::text() const { return e2e::readBytes(path_); }

// A line is "map <title> <ns> <x> <y> <width> <height>" or "gone <title> <ns>"; a title
// may hold blanks.
std::vector<WindowEvent> WindowLog::events() const {
    std::vector<WindowEvent> events;
    std::istringstream lines(text());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream wordStream(line);
        std::vector<std::string> words;
        for (std::string word; wordStream >> word;) words.push_back(word);
        if (words.empty()) continue;
        WindowEvent event;
        event.what = words[0];
        // Counts the numeric fields at the line's end; 0 marks other lines, such as the ready
        // line, to be skipped.
        const std::size_t numbers = event.what == "map" ? 5 : event.what == "gone" ? 1 : 0;
        if (numbers == 0 || words.size() < numbers + 2) continue;
        const std::size_t first = words.size() - numbers;
        // Numbers are counted from the end because the title's length varies: "map My App 5 0 0
        // 640 480" has 8 words, so first is 3 and the title is words 1 and 2. Runs of blanks
        // become one.
        for (std::size_t i = 1; i < first; ++i) event.title += (i > 1 ? " " : "") + words[i];
        event.nanoseconds = std::stoll(words[first]);
        if (numbers == 5) {
            event.x = std::stol(words[first + 1]);
            event.y = std::stol(words[first + 2]);
            event.width = std::stol(words[first + 3]);
            event.height = std::stol(words[first + 4]);
        }
        events.push_back(event);
    }
    return events;
}

const WindowEvent* WindowLog::waitFor(const std::string& what, const std::string& title,
                                      unsigned milliseconds,
                                      std::vector<WindowEvent>& events) const {
    const FolderChanges changes(temporaryFolder());
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    for (;;) {
        // Looking before checking the deadline means that even 0 milliseconds gets one look. The
        // pointer returned points into the caller's vector and holds only until that vector
        // changes.
        events = this->events();
        if (const WindowEvent* found = find(events, what, title)) return found;
        if (::GetTickCount64() >= deadline) return nullptr;
        changes.await(200);
    }
}

const WindowEvent* find(const std::vector<WindowEvent>& events, const std::string& what,
                        const std::string& title) {
    for (const WindowEvent& event : events)
        if (event.what == what && event.title == title) return &event;
    return nullptr;
}

// The leading "] " keeps a longer name ending in this one from matching. "[info] A source:
// jrt:/java.base" gives "jrt:/java.base" for A; without a line end, the rest of the log is taken.
std::string classSource(const std::string& log, const std::string& name) {
    const std::string marker = "] " + name + " source: ";
    const std::size_t at = log.find(marker);
    if (at == std::string::npos) return "not loaded";
    const std::size_t from = at + marker.size();
    return log.substr(from, log.find_first_of("\r\n", from) - from);
}

}  // namespace corvane::setup_tests
