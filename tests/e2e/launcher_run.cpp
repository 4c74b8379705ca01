/*
 * Starts a Windows program, polls its process handle until it ends, and in between finds the
 * program's dialogs, reads them and presses a button in each. RunningProgram owns the process
 * handle, and finish() drives the loop and gathers what was seen into a RunOutcome. A box's
 * caption, text and buttons are read through window calls. Its icon is recognised by comparing
 * screen pixels with system icons drawn into an off-screen bitmap, so the box has to be visible
 * and uncovered at that moment.
 */
#include "launcher_run.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace corvane::e2e {

namespace {

constexpr int kStaticTextId = 0xFFFF;
constexpr int kIconId = 0x440;

std::wstring windowText(HWND window) {
    wchar_t text[4096] = {};
    ::GetWindowTextW(window, text, 4096);
    return text;
}

std::wstring className(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

struct BoxSearch {
    DWORD processId;
    std::vector<HWND> boxes;
};

// Keeps only visible windows of the dialog class that belong to the searched process, so boxes of
// programs running side by side are not mixed up. Returning TRUE lets the enumeration go on, since
// one process can show several boxes.
BOOL CALLBACK collectBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<BoxSearch*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && ::IsWindowVisible(window) && className(window) == L"#32770")
        search->boxes.push_back(window);
    return TRUE;
}

BOOL CALLBACK collectButton(HWND child, LPARAM context) {
    if (className(child) == L"Button" && ::IsWindowVisible(child))
        reinterpret_cast<std::vector<std::wstring>*>(context)->push_back(windowText(child));
    return TRUE;
}

using Pixels = std::vector<std::uint32_t>;

// A 32-bit bitmap of the given size selected into a memory DC, for as long as
// the object lives.
class PixelCanvas {
public:
    PixelCanvas(int width, int height) : dc_(::CreateCompatibleDC(nullptr)), size_(width * height) {
        BITMAPINFO info{};
        // The negative height makes the bitmap top-down, so the first pixel in memory is the top
        // left one and rows follow downwards. At 32 bits a pixel the rows have no padding, which
        // lets size_ be plain width * height.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        previous_ = ::SelectObject(dc_, bitmap_);
    }
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;
    // The bitmap has to be selected out of the DC before it is deleted, hence the old object goes
    // back first.
    ~PixelCanvas() {
        ::SelectObject(dc_, previous_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // The colours, without the byte that a screen copy leaves undefined.
    Pixels colours() const {
        ::GdiFlush();
        // GDI may batch drawing calls, so the bits are read only after the flush.
        const auto* first = static_cast<const std::uint32_t*>(bits_);
        Pixels pixels(first, first + size_);
        for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
        return pixels;
    }
    void fill(std::uint32_t colour) { std::fill_n(static_cast<std::uint32_t*>(bits_), size_, colour); }

private:
    HDC dc_;
    int size_;
    void* bits_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

std::vector<std::uint32_t> screenPixels(const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    // An empty or inverted area gives no pixels, which iconOf reports as Unrecognised, so the box
    // is read again.
    if (width <= 0 || height <= 0) return {};
    PixelCanvas canvas(width, height);
    const HDC screen = ::GetDC(nullptr);
    ::BitBlt(canvas.dc(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    return canvas.colours();
}

namespace {

Pixels iconPixels(HICON icon, int width, int height, std::uint32_t background) {
    PixelCanvas canvas(width, height);
    canvas.fill(background);
    ::DrawIconEx(canvas.dc(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    return canvas.colours();
}

// Compares the box's icon as the screen shows it with each system icon drawn
// on the box's own background (the icon's transparent corner).
BoxIcon iconOf(HWND box) {
    // The handle only tells whether there is an icon at all; a missing icon control gives 0 as
    // well.
    if (::SendDlgItemMessageW(box, kIconId, STM_GETICON, 0, 0) == 0) return BoxIcon::None;
    RECT area{};
    ::GetWindowRect(::GetDlgItem(box, kIconId), &area);
    const Pixels shown = screenPixels(area);
    if (shown.empty()) return BoxIcon::Unrecognised;
    const std::pair<BoxIcon, const wchar_t*> systemIcons[] = {
        {BoxIcon::Error, IDI_ERROR},
        {BoxIcon::Warning, IDI_WARNING},
        {BoxIcon::Information, IDI_INFORMATION},
        {BoxIcon::Question, IDI_QUESTION},
    };
    // The match is exact, pixel for pixel, at the size shown. A box not yet painted or partly
    // covered therefore matches none of the four.
    for (const auto& [kind, id] : systemIcons) {
        if (iconPixels(::LoadIconW(nullptr, id), area.right - area.left, area.bottom - area.top,
                       shown[0]) == shown)
            return kind;
    }
    return BoxIcon::Unrecognised;
}

SeenBox read(HWND box) {
    SeenBox seen;
    seen.caption = windowText(box);
    wchar_t text[8192] = {};
    ::GetDlgItemTextW(box, kStaticTextId, text, 8192);
    seen.text = text;
    seen.icon = iconOf(box);
    ::EnumChildWindows(box, collectButton, reinterpret_cast<LPARAM>(&seen.buttons));
    return seen;
}

// BoxIcon::None counts as laid out, because a box may have no icon; otherwise such a box would use
// up the whole wait.
bool laidOut(const SeenBox& seen) {
    return !seen.text.empty() && !seen.buttons.empty() && seen.icon != BoxIcon::Unrecognised;
}

// A box is visible a moment before its text, buttons and icon are in place
// (the first box in a new Wine prefix takes longest): read it once they are.
SeenBox readWhenLaidOut(HWND box) {
    SeenBox seen = read(box);
    // At most 100 further readings, 50 ms apart; after that the last reading is returned even if
    // incomplete.
    for (int waited = 0; waited < 5000 && !laidOut(seen); waited += 50) {
        ::Sleep(50);
        seen = read(box);
    }
    return seen;
}

}  // namespace

SeenBox readBox(HWND box) { return readWhenLaidOut(box); }

RunningProgram::RunningProgram(const std::wstring& program, const std::wstring& arguments,
                               const std::wstring& directory) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // CreateProcessW may write into the command line, so it gets a terminated buffer of its own.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // On failure process_ stays null: started() is then false and finish() returns at once.
    if (::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
        ::CloseHandle(info.hThread);
        process_ = info.hProcess;
        processId_ = info.dwProcessId;
    }
}

// The source gives up its handle, so its destructor neither ends the process nor closes the handle
// twice.
RunningProgram::RunningProgram(RunningProgram&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), processId_(other.processId_) {}

RunningProgram::~RunningProgram() {
    if (process_ == nullptr) return;
    // A program still running when its object goes away is ended, so a test that stops early
    // leaves none behind.
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 0xDEAD);
    ::CloseHandle(process_);
}

RunOutcome RunningProgram::finish(DWORD timeoutMilliseconds, int answer) {
    RunOutcome outcome;
    if (process_ == nullptr) {
        // A program that never started has no exit code; this one no test expects.
        outcome.exitCode = 0xDEAD;
        outcome.timedOut = true;
        return outcome;
    }
    // A box can still be visible in the next round after its answer was posted; remembering it
    // keeps it from being recorded and answered twice.
    std::set<HWND> answered;
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMilliseconds;
    // The wait of 20 ms also paces the search for new boxes.
    while (::WaitForSingleObject(process_, 20) == WAIT_TIMEOUT) {
        // Termination is asynchronous, so the process is waited for before its exit code is read
        // below.
        if (::GetTickCount64() > deadline) {
            ::TerminateProcess(process_, 0xDEAD);
            ::WaitForSingleObject(process_, INFINITE);
            outcome.timedOut = true;
            break;
        }
        BoxSearch search{processId_, {}};
        ::EnumWindows(collectBox, reinterpret_cast<LPARAM>(&search));
        for (HWND box : search.boxes) {
            if (!answered.insert(box).second) continue;
            // Read before answering, since the answer closes the box. The answer is posted, not
            // sent, so this loop does not block on the other program.
            outcome.boxes.push_back(readWhenLaidOut(box));
            ::PostMessageW(box, WM_COMMAND, answer, 0);
        }
    }
    ::GetExitCodeProcess(process_, &outcome.exitCode);
    return outcome;
}

std::ostream& operator<<(std::ostream& out, BoxIcon icon) {
    const char* const names[] = {"no icon", "error icon", "warning icon", "information icon",
                                 "question icon", "unrecognised icon"};
    // Indexed by the enum's value: the names must keep the order of BoxIcon.
    return out << names[static_cast<int>(icon)];
}

std::wstring describe(const RunOutcome& outcome) {
    // The code is printed in decimal: a program that never started reads "exit code 57005 (timed
    // out)", which is 0xDEAD.
    std::wstring text = L"exit code " + std::to_wstring(outcome.exitCode) + (outcome.timedOut ? L" (timed out)" : L"");
    for (const SeenBox& box : outcome.boxes) text += L"\nbox \"" + box.caption + L"\": " + box.text;
    return text;
}

RunOutcome runToEnd(const std::wstring& program, const std::wstring& arguments,
                    const std::wstring& directory) {
    RunningProgram running(program, arguments, directory);
    return running.finish();
}

}  // namespace corvane::e2e
