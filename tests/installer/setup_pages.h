// The setup (or the uninstaller) with its pages, driven the way a user drives
// it: its window is the process's dialog that is not a message box; a page is
// known by the texts it shows; a button is pressed once its page is ready for
// it; message boxes are read and answered.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher_run.h"

namespace corvane::setup_tests {

// One entry of the components page's list.
struct Component {
    bool checked = false;
    bool readOnly = false;
    bool operator==(const Component& other) const {
        return checked == other.checked && readOnly == other.readOnly;
    }
};
std::ostream& operator<<(std::ostream& out, const Component& component);

class SetupPages {
  public:
    SetupPages(const std::wstring& setup, const std::wstring& arguments,
               const std::wstring& directory);
    SetupPages(const SetupPages&) = delete;
    SetupPages& operator=(const SetupPages&) = delete;

    // Waits until the window shows this text (a page's title) and its main
    // button (Next, Install, Finish) says this and can be pressed, with no
    // message box open.
    bool waitForPage(const std::wstring& title, const std::wstring& mainButton) const;
    // IDOK presses the main button, IDCANCEL Cancel.
    void press(int button) const;
    // The texts of the window's visible labels, buttons and check boxes, the
    // page's included, in window order.
    std::vector<std::wstring> texts() const;
    // The folder page's field.
    std::wstring folderField() const;
    bool enterFolder(const std::wstring& folder) const;
    // A check box of the page, found by its text: whether it is ticked, or
    // nothing when the page has none of that text.
    std::optional<bool> checkBox(const std::wstring& text) const;
    bool setCheckBox(const std::wstring& text, bool checked) const;
    // The option buttons of the page: whether the one of this text is chosen
    // (nothing when there is none), and choosing it, as a click does.
    std::optional<bool> option(const std::wstring& text) const;
    bool chooseOption(const std::wstring& text) const;
    // The components page's list, in order, and a click on an entry's box.
    std::vector<Component> components() const;
    bool toggleComponent(size_t index) const;
    // Waits for a message box, reads it and answers it with the button.
    std::optional<e2e::SeenBox> answerBox(int answer) const;
    // Waits for the end: the exit code, or nothing on a time-out.
    std::optional<DWORD> exitCode() const;
    // When the environment variable CORVANE_SCREENSHOTS names a folder, saves
    // the window as the screen shows it there as <name>.bmp (for the pictures
    // in docs/, see scripts/screenshots.sh); otherwise does nothing.
    void capture(const std::wstring& name) const;
    // The colour (0xRRGGBB) the screen shows at this point of the window's inside.
    std::optional<std::uint32_t> shownPixel(int x, int y) const;

  private:
    template <typename Condition>
    bool waitUntil(Condition ready) const;
    HWND mainWindow() const;
    HWND messageBox() const;
    HWND pageControl(int id) const;
    HWND componentList() const;
    HWND checkBoxControl(const std::wstring& text) const;
    HWND optionControl(const std::wstring& text) const;

    // Ends a setup that still runs when it goes.
    e2e::RunningProgram setup_;
};

}  // namespace corvane::setup_tests
