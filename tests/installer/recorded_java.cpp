#include "recorded_java.h"

#include <atomic>

#include "incoming.h"

namespace corvane::setup_tests {

namespace {

// Names of this object alone: a stand-in of an earlier test may still hold an
// event of its own open for a moment after it was released.
std::wstring uniqueName(const wchar_t* purpose, int instance) {
    return L"corvane-setup-tests-" + std::wstring(purpose) + L"-" +
           std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(instance);
}

std::wstring temporaryFolder() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    return temp;
}

int nextInstance() {
    static std::atomic<int> counter{0};
    return ++counter;
}

}  // namespace

RecordedJava::RecordedJava() : RecordedJava(nextInstance()) {}

RecordedJava::RecordedJava(int instance)
    : report_(temporaryFolder() + uniqueName(L"javaw-report", instance) + L".txt"),
      startedName_(uniqueName(L"started", instance)),
      holdName_(uniqueName(L"hold", instance)),
      started_(startedName_),
      hold_(holdName_),
      reportVariable_(L"CORVANE_STANDIN_REPORT", report_),
      listVariable_(L"CORVANE_STANDIN_LIST", e2e::incomingFolder()),
      startedVariable_(L"CORVANE_STANDIN_STARTED", startedName_),
      holdVariable_(L"CORVANE_STANDIN_HOLD", holdName_) {
    e2e::removeTree(report_);
}

RecordedJava::~RecordedJava() {
    release();
    e2e::removeTree(report_);
}

bool RecordedJava::waitForStart() const { return started_.waitFor(60000); }

void RecordedJava::release() const { hold_.set(); }

std::vector<StandInStart> RecordedJava::starts() const { return e2e::readStandInReport(report_); }

}  // namespace corvane::setup_tests
