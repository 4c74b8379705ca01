// The setup with its pages, driven the way a user drives it: its window is
// the process's dialog that is not a message box; a button is pressed once
// its page is ready for it; message boxes are read and answered.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "launcher_run.h"

namespace corvane::setup_tests {

class SetupPages {
  public:
    SetupPages(const std::wstring& setup, const std::wstring& arguments,
               const std::wstring& directory);
    SetupPages(const SetupPages&) = delete;
    SetupPages& operator=(const SetupPages&) = delete;

    // Waits until the page's main button (Next, Install, Close) says this and
    // can be pressed, with no message box open.
    bool waitForMainButton(const std::wstring& text) const;
    // Waits until the installation page says "Completed" and offers Close.
    // The main button alone does not tell: as the page appears, it shows
    // Close, enabled, for a moment before the installation starts.
    bool waitForCompletion() const;
    // IDOK presses the main button, IDCANCEL Cancel.
    void press(int button) const;
    // The folder page's field.
    std::wstring folderField() const;
    bool enterFolder(const std::wstring& folder) const;
    // Waits for a message box, reads it and answers it with the button.
    std::optional<e2e::SeenBox> answerBox(int answer) const;
    // Waits for the end: the exit code, or nothing on a time-out.
    std::optional<DWORD> exitCode() const;

  private:
    template <typename Condition>
    bool waitUntil(Condition ready) const;
    HWND mainWindow() const;
    HWND messageBox() const;
    HWND pageControl(int id) const;

    // Ends a setup that still runs when it goes.
    e2e::RunningProgram setup_;
};

}  // namespace corvane::setup_tests
