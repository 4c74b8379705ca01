#include "setup_pages.h"

#include <vector>

namespace corvane::setup_tests {

namespace {

constexpr DWORD kTimeoutMilliseconds = 60000;
constexpr int kMessageTextId = 0xFFFF;
constexpr int kMainButtonId = IDOK;
// NSIS's page controls: the directory page's folder field, and the status
// line of the installation page.
constexpr int kFolderFieldId = 1019;
constexpr int kStatusId = 1006;

// Asked of the window itself: GetWindowTextW does not ask a control of
// another process, and an edit control keeps its text to itself.
std::wstring textOf(HWND window) {
    const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> text(length + 1);
    const LRESULT copied =
        ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return std::wstring(text.data(), copied);
}

bool isDialog(HWND window) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770";
}

struct DialogSearch {
    DWORD processId;
    bool wantMessageBox;
    HWND found;
};

BOOL CALLBACK findDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DialogSearch*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !::IsWindowVisible(window) || !isDialog(window)) return TRUE;
    const bool messageBox = ::GetDlgItem(window, kMessageTextId) != nullptr;
    if (messageBox != search->wantMessageBox) return TRUE;
    search->found = window;
    return FALSE;
}

struct ControlSearch {
    int id;
    HWND found;
};

BOOL CALLBACK findControl(HWND child, LPARAM context) {
    auto* search = reinterpret_cast<ControlSearch*>(context);
    if (::GetDlgCtrlID(child) != search->id) return TRUE;
    search->found = child;
    return FALSE;
}

}  // namespace

SetupPages::SetupPages(const std::wstring& setup, const std::wstring& arguments,
                       const std::wstring& directory)
    : setup_(setup, arguments, directory) {}

// Looks again every 20 ms while the setup runs, for up to a minute.
template <typename Condition>
bool SetupPages::waitUntil(Condition ready) const {
    if (!setup_.started()) return false;
    const ULONGLONG deadline = ::GetTickCount64() + kTimeoutMilliseconds;
    while (::GetTickCount64() < deadline) {
        if (ready()) return true;
        if (::WaitForSingleObject(setup_.handle(), 20) != WAIT_TIMEOUT) return ready();
    }
    return false;
}

HWND SetupPages::mainWindow() const {
    DialogSearch search{setup_.processId(), false, nullptr};
    ::EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND SetupPages::messageBox() const {
    DialogSearch search{setup_.processId(), true, nullptr};
    ::EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A control of the page shown, a child of the main window's page dialog.
HWND SetupPages::pageControl(int id) const {
    ControlSearch search{id, nullptr};
    if (HWND main = mainWindow())
        ::EnumChildWindows(main, findControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool SetupPages::waitForMainButton(const std::wstring& text) const {
    return waitUntil([&] {
        HWND main = mainWindow();
        if (main == nullptr || !::IsWindowEnabled(main) || messageBox() != nullptr) return false;
        HWND button = ::GetDlgItem(main, kMainButtonId);
        return button != nullptr && ::IsWindowEnabled(button) && textOf(button) == text;
    });
}

bool SetupPages::waitForCompletion() const {
    return waitUntil([&] {
               HWND status = pageControl(kStatusId);
               return status != nullptr && textOf(status) == L"Completed";
           }) &&
           waitForMainButton(L"&Close");
}

void SetupPages::press(int button) const { ::PostMessageW(mainWindow(), WM_COMMAND, button, 0); }

std::wstring SetupPages::folderField() const {
    HWND field = pageControl(kFolderFieldId);
    return field == nullptr ? std::wstring() : textOf(field);
}

bool SetupPages::enterFolder(const std::wstring& folder) const {
    HWND field = pageControl(kFolderFieldId);
    if (field == nullptr) return false;
    ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    return textOf(field) == folder;
}

std::optional<e2e::SeenBox> SetupPages::answerBox(int answer) const {
    HWND box = nullptr;
    if (!waitUntil([&] { return (box = messageBox()) != nullptr; })) return std::nullopt;
    e2e::SeenBox seen = e2e::readBox(box);
    ::PostMessageW(box, WM_COMMAND, answer, 0);
    return seen;
}

std::optional<DWORD> SetupPages::exitCode() const {
    if (!setup_.started() ||
        ::WaitForSingleObject(setup_.handle(), kTimeoutMilliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(setup_.handle(), &code);
    return code;
}

}  // namespace corvane::setup_tests
