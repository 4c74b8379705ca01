// The setups that tests/installer/CMakeLists.txt builds for the tests, and how a
// test runs one.
#pragma once

#include <windows.h>

#include <string>

#include "installation.h"
#include "launcher_run.h"

namespace corvane::setup_tests {

inline std::wstring testsDirectory() { return e2e::buildDirectory() + L"\\tests\\installer"; }
// Signed, with the stand-in runtime.
inline std::wstring testSetup() { return testsDirectory() + L"\\corvane-setup-test.exe"; }
// Unsigned, without a runtime.
inline std::wstring plainSetup() { return testsDirectory() + L"\\corvane-setup-plain.exe"; }

// The setup (or an uninstaller), started with its whole command line: NSIS
// reads /D= only unquoted and last. Boxes are answered with the given button.
inline e2e::RunOutcome runSetup(const std::wstring& program, const std::wstring& arguments,
                                int answer = IDOK) {
    e2e::RunningProgram setup(program, arguments, testsDirectory());
    return setup.finish(120000, answer);
}

}  // namespace corvane::setup_tests
