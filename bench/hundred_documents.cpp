// A hundred documents opened at once, as Explorer opens a selection (one launcher per
// document, all started together), against one document alone, while the application
// runs: the time from the starts until the application's listener has the last
// document, as a ratio in one run. The application is the sample's headless run on a
// real JVM, which writes a "document=" line to its report as its listener receives each.
//
//   hundred_documents.exe <launcher> <documents folder> <report> <rounds>
//
// The installation's boot file must make the application expect 1 + rounds * 101
// documents, so that it ends by itself after the last round.
// Prints one line per round (milliseconds) and a summary of medians.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/win32_files.h"

namespace {

constexpr std::size_t kAtOnce = 100;
constexpr double kPatienceMilliseconds = 120000;

double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return 1000.0 * double(counter.QuadPart) / double(frequency.QuadPart);
}

// The documents the listener has received so far: the report's complete "document=" lines.
std::size_t receivedDocuments(const std::wstring& report) {
    const std::string bytes = corvane::testing_support::readBytes(report);
    std::size_t count = 0;
    for (std::size_t line = 0; line < bytes.size();) {
        const std::size_t end = bytes.find('\n', line);
        if (end == std::string::npos) break;
        if (bytes.compare(line, 9, "document=") == 0) ++count;
        line = end + 1;
    }
    return count;
}

// Polls the report until it names this many documents; the time then, or a negative
// number when it did not come.
double awaitDocuments(const std::wstring& report, std::size_t count) {
    const double start = now();
    while (receivedDocuments(report) < count) {
        if (now() - start > kPatienceMilliseconds) return -1;
        ::Sleep(1);
    }
    return now();
}

HANDLE startLauncher(const std::wstring& launcher, const std::wstring& document) {
    std::wstring commandLine = L"\"" + launcher + L"\" -I \"" + document + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(launcher.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &started))
        return nullptr;
    ::CloseHandle(started.hThread);
    return started.hProcess;
}

// Waits for the launcher and closes it; false unless it ended with 0.
bool endedWithZero(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return code == 0;
}

std::wstring writeDocument(const std::wstring& folder, const std::wstring& name) {
    const std::wstring path = folder + L"\\" + name;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char text[] = "one of a hundred\r\n";
    DWORD written = 0;
    ::WriteFile(file, text, sizeof text - 1, &written, nullptr);
    ::CloseHandle(file);
    return path;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int fail(const char* what) {
    std::fprintf(stderr, "hundred_documents: %s\n", what);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) return fail("usage: hundred_documents.exe <launcher> <documents> <report> <rounds>");
    const std::wstring launcher = argv[1], documents = argv[2], report = argv[3];
    const int rounds = std::max(1, _wtoi(argv[4]));

    // The first launcher starts the application and waits on it to the end.
    HANDLE application = startLauncher(launcher, writeDocument(documents, L"first.txt"));
    if (application == nullptr || awaitDocuments(report, 1) < 0) return fail("the application did not start");
    std::size_t received = 1;
    bool allZero = true;

    std::vector<double> one, last, first;
    std::printf("round\tone document ms\tfirst of %zu ms\tlast of %zu ms\tratio\n", kAtOnce, kAtOnce);
    for (int round = 1; round <= rounds; ++round) {
        const std::wstring prefix = L"round " + std::to_wstring(round) + L" ";
        const std::wstring alone = writeDocument(documents, prefix + L"alone.txt");
        std::vector<std::wstring> selection;
        for (std::size_t i = 0; i < kAtOnce; ++i)
            selection.push_back(writeDocument(documents, prefix + std::to_wstring(i) + L".txt"));

        const double startedAlone = now();
        HANDLE single = startLauncher(launcher, alone);
        const double arrived = awaitDocuments(report, received + 1);
        if (single == nullptr || arrived < 0) return fail("a single document did not arrive");
        allZero = endedWithZero(single) && allZero;
        received += 1;

        std::vector<HANDLE> launchers;
        const double startedAll = now();
        for (const std::wstring& document : selection) launchers.push_back(startLauncher(launcher, document));
        const double firstArrived = awaitDocuments(report, received + 1);
        const double lastArrived = awaitDocuments(report, received + kAtOnce);
        if (std::count(launchers.begin(), launchers.end(), nullptr) != 0) return fail("a launcher did not start");
        if (firstArrived < 0 || lastArrived < 0) return fail("not every document of the hundred arrived");
        for (HANDLE each : launchers) allZero = endedWithZero(each) && allZero;
        received += kAtOnce;

        one.push_back(arrived - startedAlone);
        first.push_back(firstArrived - startedAll);
        last.push_back(lastArrived - startedAll);
        std::printf("%d\t%.0f\t%.0f\t%.0f\t%.2f\n", round, one.back(), first.back(), last.back(),
                    last.back() / one.back());
        std::fflush(stdout);
    }
    const bool applicationEnded = endedWithZero(application);
    const std::size_t total = receivedDocuments(report);
    std::printf("medians of %d rounds: one document %.0f ms, the last of %zu %.0f ms: %.2f times one alone\n",
                rounds, median(one), kAtOnce, median(last), median(last) / median(one));
    if (total != received) return fail("the application received another number of documents than were sent");
    if (!allZero || !applicationEnded) return fail("a launcher ended with another code than 0");
    return 0;
}
