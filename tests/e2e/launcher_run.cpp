#include "launcher_run.h"

#include <algorithm>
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

SeenBox read(HWND box) {
    SeenBox seen;
    seen.caption = windowText(box);
    wchar_t text[8192] = {};
    ::GetDlgItemTextW(box, kStaticTextId, text, 8192);
    seen.text = text;
    seen.hasIcon = ::SendDlgItemMessageW(box, kIconId, STM_GETICON, 0, 0) != 0;
    ::EnumChildWindows(box, collectButton, reinterpret_cast<LPARAM>(&seen.buttons));
    return seen;
}

// A box is visible a moment before its text and buttons are in place (the
// first box in a new Wine prefix takes longest): read it once they are.
SeenBox readWhenLaidOut(HWND box) {
    SeenBox seen = read(box);
    for (int waited = 0; waited < 5000 && (seen.text.empty() || seen.buttons.empty()); waited += 50) {
        ::Sleep(50);
        seen = read(box);
    }
    return seen;
}

}  // namespace

RunningProgram::RunningProgram(const std::wstring& program, const std::wstring& arguments,
                               const std::wstring& directory) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
        ::CloseHandle(info.hThread);
        process_ = info.hProcess;
        processId_ = info.dwProcessId;
    }
}

RunningProgram::RunningProgram(RunningProgram&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), processId_(other.processId_) {}

RunningProgram::~RunningProgram() {
    if (process_ == nullptr) return;
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 0xDEAD);
    ::CloseHandle(process_);
}

RunOutcome RunningProgram::finish(DWORD timeoutMilliseconds) {
    RunOutcome outcome;
    if (process_ == nullptr) {
        outcome.timedOut = true;
        return outcome;
    }
    std::set<HWND> answered;
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMilliseconds;
    while (::WaitForSingleObject(process_, 20) == WAIT_TIMEOUT) {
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
            outcome.boxes.push_back(readWhenLaidOut(box));
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    ::GetExitCodeProcess(process_, &outcome.exitCode);
    return outcome;
}

std::wstring describe(const RunOutcome& outcome) {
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
