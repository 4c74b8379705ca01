// Runs a Windows program as a user would meet it: message boxes that it shows
// are read and answered with OK, and its exit code is taken whole.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::e2e {

// The icon a box shows: one of the system's four, told apart by their
// pixels on the screen, since an icon handle means nothing in another process.
enum class BoxIcon { None, Error, Warning, Information, Question, Unrecognised };
std::ostream& operator<<(std::ostream& out, BoxIcon icon);

struct SeenBox {
    std::wstring caption;
    std::wstring text;
    BoxIcon icon = BoxIcon::None;
    std::vector<std::wstring> buttons;
};

struct RunOutcome {
    DWORD exitCode = 0;
    bool timedOut = false;
    std::vector<SeenBox> boxes;
};

class RunningProgram {
public:
    // Starts "<program>" <arguments> in the given directory.
    RunningProgram(const std::wstring& program, const std::wstring& arguments,
                   const std::wstring& directory);
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    RunningProgram(RunningProgram&& other) noexcept;
    ~RunningProgram();

    bool started() const { return process_ != nullptr; }
    HANDLE handle() const { return process_; }
    DWORD processId() const { return processId_; }
    // Waits for the end, answering every box the program shows meanwhile with
    // the given button (OK unless said otherwise). A program still running
    // after the time-out is ended.
    RunOutcome finish(DWORD timeoutMilliseconds = 60000, int answer = IDOK);

private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

// The colours (0xRRGGBB) of a part of the screen, row by row from the top.
std::vector<std::uint32_t> screenPixels(const RECT& area);

// Reads a message box once its text and buttons are in place.
SeenBox readBox(HWND box);

// The boxes seen, for a failure message.
std::wstring describe(const RunOutcome& outcome);

// Starts, answers every box and waits.
RunOutcome runToEnd(const std::wstring& program, const std::wstring& arguments,
                    const std::wstring& directory);

}  // namespace corvane::e2e
