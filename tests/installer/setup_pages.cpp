/*
 * Drives a running NSIS setup from outside its process: finds its dialogs by process id, reads and
 * sets their controls through window messages, and reads its pixels from the screen. No window
 * handle is kept between calls; the main window and its controls are looked up anew, so an answer
 * holds for the page shown at that moment. A caller therefore waits with waitForPage, reads or
 * changes controls, presses a button and waits for the next page, with exitCode at the end.
 * Setting a folder, option or check box reads the control back, so the result tells whether it
 * took.
 */
#include "setup_pages.h"

#include <commctrl.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "support/win32_files.h"

namespace corvane::setup_tests {

namespace {

// Applies to each wait separately, not to the whole run of the setup.
constexpr DWORD kTimeoutMilliseconds = 60000;
// The id of the text in a system message box. Message boxes and the setup's main window are both
// dialogs, and this control tells them apart.
constexpr int kMessageTextId = 0xFFFF;
constexpr int kMainButtonId = IDOK;
// NSIS's directory page's folder field.
constexpr int kFolderFieldId = 1019;
// The state images of NSIS's components list (the image index in the item's
// state bits): unticked, ticked, and the same for an entry that cannot be changed.
constexpr unsigned kUnticked = 1, kTicked = 2, kReadOnlyUnticked = 4, kReadOnlyTicked = 5;

// Asked of the window itself: GetWindowTextW does not ask a control of
// another process, and an edit control keeps its text to itself.
std::wstring textOf(HWND window) {
    // The length leaves out the closing null, hence one character more in the buffer. The string
    // is cut to the count WM_GETTEXT gives, as the first answer may be larger than the text.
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

// Carries the question into findDialog and the answer out; found stays null when no window
// matches.
struct DialogSearch {
    DWORD processId;
    bool wantMessageBox;
    HWND found;
};

BOOL CALLBACK findDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DialogSearch*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // TRUE goes on to the next window, FALSE below stops at the first match.
    if (owner != search->processId || !::IsWindowVisible(window) || !isDialog(window)) return TRUE;
    const bool messageBox = ::GetDlgItem(window, kMessageTextId) != nullptr;
    if (messageBox != search->wantMessageBox) return TRUE;
    search->found = window;
    return FALSE;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// Every visible control of the window and of its page, in window order.
std::vector<HWND> visibleControls(HWND main) {
    std::vector<HWND> controls;
    // With a null parent EnumChildWindows would list the desktop's top-level windows, those of
    // other programs included.
    if (main == nullptr) return controls;
    ::EnumChildWindows(
        main,
        [](HWND child, LPARAM context) -> BOOL {
            // The enumeration also reaches children of children, which is how the controls inside
            // the page's own dialog get here.
            if (::IsWindowVisible(child))
                reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    return controls;
}

bool isCheckBox(HWND control) {
    // Button types are numbers, not flags, so the masked value is compared whole: an automatic
    // check box is 3, which shares a bit with the default push button, 1.
    const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return classOf(control) == L"Button" && (style == BS_CHECKBOX || style == BS_AUTOCHECKBOX);
}

bool isOption(HWND control) {
    const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return classOf(control) == L"Button" && (style == BS_RADIOBUTTON || style == BS_AUTORADIOBUTTON);
}

// A bottom-up 24-bit bitmap file of 32-bit pixels read top-down.
void writeBitmap(const std::wstring& path, int width, int height,
                 const std::vector<std::uint32_t>& pixels) {
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of
    // 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<char> data(static_cast<size_t>(stride) * height);
    // The top row goes last in the file. Channel 0 is a pixel's lowest byte, blue, which the
    // format stores first.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                data[static_cast<size_t>(height - 1 - y) * stride + x * 3 + channel] =
                    static_cast<char>(pixels[static_cast<size_t>(y) * width + x] >> (8 * channel));
    // A positive height marks the rows as bottom-up, matching the loop above.
    BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB,
                          static_cast<DWORD>(data.size()), 2835, 2835, 0, 0};
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow both headers directly: 14 + 40 = 54 bytes in.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(data.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(data.data(), data.size());
    testing_support::writeBytes(path, bytes);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Component& component) {
    return out << (component.checked ? "ticked" : "unticked")
               << (component.readOnly ? ", fixed" : "");
}

SetupPages::SetupPages(const std::wstring& setup, const std::wstring& arguments,
                       const std::wstring& directory)
    : setup_(setup, arguments, directory) {}

// Looks again every 20 ms while the setup runs, for up to a minute.
template <typename Condition>
bool SetupPages::waitUntil(Condition ready) const {
    // Without a process there is no handle to wait on.
    if (!setup_.started()) return false;
    const ULONGLONG deadline = ::GetTickCount64() + kTimeoutMilliseconds;
    while (::GetTickCount64() < deadline) {
        if (ready()) return true;
        // Serves as the pause between looks. Once the setup has ended, one last look decides,
        // instead of waiting out the minute.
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
    // GetDlgItem sees only direct children, so a control within the page's dialog has to be
    // searched for.
    for (HWND control : visibleControls(mainWindow()))
        if (::GetDlgCtrlID(control) == id) return control;
    return nullptr;
}

bool SetupPages::waitForPage(const std::wstring& title, const std::wstring& mainButton) const {
    return waitUntil([&] {
        HWND main = mainWindow();
        // A window disabled or covered by a message box is not ready for input, even if the title
        // is already there.
        if (main == nullptr || !::IsWindowEnabled(main) || messageBox() != nullptr) return false;
        HWND button = ::GetDlgItem(main, kMainButtonId);
        // Several pages share a button label, so the title is needed too; both must match exactly,
        // with the label's "&".
        if (button == nullptr || !::IsWindowEnabled(button) || textOf(button) != mainButton)
            return false;
        for (const std::wstring& text : texts())
            if (text == title) return true;
        return false;
    });
}

// Posted, not sent: a press may open a message box, and a sent message would not return until that
// was answered.
void SetupPages::press(int button) const { ::PostMessageW(mainWindow(), WM_COMMAND, button, 0); }

std::vector<std::wstring> SetupPages::texts() const {
    std::vector<std::wstring> found;
    for (HWND control : visibleControls(mainWindow())) {
        const std::wstring kind = classOf(control);
        // Check boxes and options are of class Button too, so their labels are included; the text
        // of edit fields is not.
        if (kind == L"Static" || kind == L"Button") found.push_back(textOf(control));
    }
    return found;
}

std::wstring SetupPages::folderField() const {
    HWND field = pageControl(kFolderFieldId);
    // Empty stands both for an empty field and for a page without one.
    return field == nullptr ? std::wstring() : textOf(field);
}

bool SetupPages::enterFolder(const std::wstring& folder) const {
    HWND field = pageControl(kFolderFieldId);
    if (field == nullptr) return false;
    ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    return textOf(field) == folder;
}

HWND SetupPages::checkBoxControl(const std::wstring& text) const {
    for (HWND control : visibleControls(mainWindow()))
        if (isCheckBox(control) && textOf(control) == text) return control;
    return nullptr;
}

std::optional<bool> SetupPages::checkBox(const std::wstring& text) const {
    HWND box = checkBoxControl(text);
    if (box == nullptr) return std::nullopt;
    // Nothing means that no such box is shown, which differs from an unticked one.
    return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

HWND SetupPages::optionControl(const std::wstring& text) const {
    for (HWND control : visibleControls(mainWindow()))
        if (isOption(control) && textOf(control) == text) return control;
    return nullptr;
}

std::optional<bool> SetupPages::option(const std::wstring& text) const {
    HWND button = optionControl(text);
    if (button == nullptr) return std::nullopt;
    return ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// A click on an option button unticks the others of the page and tells the page.
bool SetupPages::chooseOption(const std::wstring& text) const {
    HWND chosen = optionControl(text);
    if (chosen == nullptr) return false;
    // BM_SETCHECK neither unticks the neighbours nor notifies the parent, so both are done by hand
    // here and in the message below.
    for (HWND control : visibleControls(mainWindow()))
        if (isOption(control))
            ::SendMessageW(control, BM_SETCHECK, control == chosen ? BST_CHECKED : BST_UNCHECKED,
                           0);
    ::SendMessageW(::GetParent(chosen), WM_COMMAND,
                   MAKEWPARAM(::GetDlgCtrlID(chosen), BN_CLICKED),
                   reinterpret_cast<LPARAM>(chosen));
    return option(text) == true;
}

bool SetupPages::setCheckBox(const std::wstring& text, bool checked) const {
    HWND box = checkBoxControl(text);
    if (box == nullptr) return false;
    ::SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // The page gets no click message, only the changed state, which it finds when it next asks the
    // box.
    return checkBox(text) == checked;
}

HWND SetupPages::componentList() const {
    for (HWND control : visibleControls(mainWindow()))
        if (classOf(control) == WC_TREEVIEWW) return control;
    return nullptr;
}

// Item handles and states pass between processes as they are; texts would not.
std::vector<Component> SetupPages::components() const {
    std::vector<Component> found;
    HWND list = componentList();
    if (list == nullptr) return found;
    // Walks the root entries and their siblings only; entries nested below them are not listed.
    auto item = ::SendMessageW(list, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    for (; item != 0; item = ::SendMessageW(list, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
        // The state image sits in bits 12 to 15: 0x5000 gives 5, ticked and fixed.
        const auto state = static_cast<unsigned>(
            ::SendMessageW(list, TVM_GETITEMSTATE, item, TVIS_STATEIMAGEMASK) >> 12);
        found.push_back({state == kTicked || state == kReadOnlyTicked,
                         state == kReadOnlyUnticked || state == kReadOnlyTicked});
        // One unknown state empties the whole list, so that a caller never works with a misread
        // entry.
        if (state != kUnticked && state != kTicked && state != kReadOnlyUnticked &&
            state != kReadOnlyTicked)
            return {};
    }
    return found;
}

// The space bar ticks or unticks the selected entry, as a click on its box does.
bool SetupPages::toggleComponent(size_t index) const {
    HWND list = componentList();
    if (list == nullptr) return false;
    auto item = ::SendMessageW(list, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    for (size_t i = 0; i < index && item != 0; ++i)
        item = ::SendMessageW(list, TVM_GETNEXTITEM, TVGN_NEXT, item);
    // Taken before the key is posted, as the change is measured against it. The index must lie
    // within this list.
    const std::vector<Component> before = components();
    if (item == 0 || index >= before.size()) return false;
    ::SendMessageW(list, TVM_SELECTITEM, TVGN_CARET, item);
    ::PostMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
    // The posted key is handled later, hence the wait. An entry that keeps its state gives false
    // only after the full minute, or when the setup ends.
    return waitUntil([&] {
        const std::vector<Component> after = components();
        return index < after.size() && after[index].checked != before[index].checked;
    });
}

std::optional<e2e::SeenBox> SetupPages::answerBox(int answer) const {
    HWND box = nullptr;
    if (!waitUntil([&] { return (box = messageBox()) != nullptr; })) return std::nullopt;
    // Read before the answer is posted, because the answer closes the box.
    e2e::SeenBox seen = e2e::readBox(box);
    ::PostMessageW(box, WM_COMMAND, answer, 0);
    return seen;
}

void SetupPages::capture(const std::wstring& name) const {
    wchar_t folder[MAX_PATH] = {};
    // Pictures are taken only when the variable names a folder; otherwise the call does nothing.
    if (::GetEnvironmentVariableW(L"CORVANE_SCREENSHOTS", folder, MAX_PATH) == 0) return;
    // The window's inside: without a window manager nothing draws its frame.
    HWND main = mainWindow();
    RECT area{};
    if (main == nullptr || !::GetClientRect(main, &area)) return;
    ::MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const int width = area.right - area.left, height = area.bottom - area.top;
    const std::vector<std::uint32_t> pixels = e2e::screenPixels(area);
    // writeBitmap reads width times height pixels without checking, so a short reading must not
    // reach it.
    if (pixels.size() != static_cast<size_t>(width) * height) return;
    writeBitmap(std::wstring(folder) + L"\\" + name + L".bmp", width, height, pixels);
}

std::optional<std::uint32_t> SetupPages::shownPixel(int x, int y) const {
    HWND main = mainWindow();
    POINT at{x, y};
    if (main == nullptr || !::ClientToScreen(main, &at)) return std::nullopt;
    // Right and bottom lie outside the rectangle, so one more than the point covers exactly one
    // pixel.
    const std::vector<std::uint32_t> pixels = e2e::screenPixels(RECT{at.x, at.y, at.x + 1, at.y + 1});
    if (pixels.size() != 1) return std::nullopt;
    return pixels[0];
}

// Waits for the end first, since a process still running would report STILL_ACTIVE as its code.
// Gives nothing if the setup never started or outlasts the minute.
std::optional<DWORD> SetupPages::exitCode() const {
    if (!setup_.started() ||
        ::WaitForSingleObject(setup_.handle(), kTimeoutMilliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(setup_.handle(), &code);
    return code;
}

}  // namespace corvane::setup_tests
