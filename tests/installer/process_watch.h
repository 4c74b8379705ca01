// What Wine shows of the setup's own calls and processes, for what it cannot
// enforce: the calls into the system that a program makes (Wine's relay trace)
// and the command lines of the processes it starts.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>


namespace corvane::setup_tests {

// The calls into the system made from now on by the programs of a run started
// through relay_traced.sh, which turns Wine's relay trace on for the functions it
// names and collects it in the file CORVANE_RELAY_TRACE names.
class RelayTrace {
  public:
    RelayTrace();
    // Whether this run is traced.
    bool available() const { return !file_.empty(); }
    // The calls to the function traced since this object was made, each
    // "Call <dll>.<function>(<arguments>) ..." as Wine writes it (strings as L"...",
    // with backslashes doubled), in order.
    std::vector<std::string> calls(const std::string& function) const;

  private:
    std::wstring file_;
    unsigned long long start_ = 0;
};

// The command line of a running process, as its own process block holds it.
std::optional<std::wstring> commandLineOf(DWORD processId);
// The processes whose parent is this one.
std::vector<DWORD> childrenOf(DWORD processId);

}  // namespace corvane::setup_tests
