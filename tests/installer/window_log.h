// Windows as the X server shows them, for setup tests that start a real JVM under Wine:
// tests/tools/window_log.py watches the server and writes down each window mapped and gone.
#pragma once

#include <string>
#include <vector>

namespace corvane::setup_tests {

// One window event as tests/tools/window_log.py writes it.
struct WindowEvent {
    std::string what;  // "map" or "gone"
    std::string title;
    long long nanoseconds = 0;
    long x = 0, y = 0, width = 0, height = 0;
};

// Watches the X server from its construction until a window titled `last` has gone, for
// windows with these titles ("class=NAME": every window of that WM_CLASS).
class WindowLog {
  public:
    WindowLog(const std::string& last, const std::vector<std::string>& others);
    WindowLog(const WindowLog&) = delete;
    WindowLog& operator=(const WindowLog&) = delete;
    ~WindowLog();

    bool ready() const;
    // The events so far; once the watched program has ended, the watcher ends soon after.
    std::vector<WindowEvent> events() const;
    std::string text() const;
    // Waits (at most the given milliseconds) until a window with the title is mapped
    // (what: "map") or has gone ("gone"); the events so far in `events`.
    const WindowEvent* waitFor(const std::string& what, const std::string& title,
                               unsigned milliseconds, std::vector<WindowEvent>& events) const;

  private:
    std::wstring path_;
};

const WindowEvent* find(const std::vector<WindowEvent>& events, const std::string& what,
                        const std::string& title);

// Where the JVM's class log (-Xlog:class+load) says a class came from.
std::string classSource(const std::string& log, const std::string& name);

}  // namespace corvane::setup_tests
