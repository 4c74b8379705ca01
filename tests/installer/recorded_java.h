// The Java runtime that the test setup bundles (see CMakeLists.txt): the
// recording stand-in javaw.exe from tests/tools. While a RecordedJava lives,
// the programs this test starts pass its settings on to the runtime, which then
// records every start, lists the incoming folder as it starts, announces the
// start and keeps running, like an open application, until release().
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "installation.h"

namespace corvane::setup_tests {

using e2e::StandInStart;

class RecordedJava {
  public:
    RecordedJava();
    RecordedJava(const RecordedJava&) = delete;
    RecordedJava& operator=(const RecordedJava&) = delete;
    ~RecordedJava();

    // Waits (up to a minute) for the first start.
    bool waitForStart() const;
    // Lets every held start end.
    void release() const;
    std::vector<StandInStart> starts() const;

  private:
    explicit RecordedJava(int instance);

    std::wstring report_, startedName_, holdName_;
    e2e::UniqueEvent started_, hold_;
    e2e::ScopedEnvironment reportVariable_, listVariable_, startedVariable_, holdVariable_;
};

}  // namespace corvane::setup_tests
