// A hundred documents opened at once, as Explorer opens a selection (one launcher per
// document, all started together), against one document alone: the time from the starts
// until the application's listener has the last document, as a ratio in one run, with
// the application not yet running (its start included) and while it runs. The
// application is the sample's headless run on a real JVM, which writes a "document="
// line to its report as its listener receives each.
//
//   hundred_documents.exe <launcher> <documents folder> <report> <rounds>
//
// Beside the launcher's bin folder lie three boot files, each put in place as
// corvane.boot before its phase: corvane.boot.one and corvane.boot.hundred make the
// application end after 1 and 100 documents (the starts from nothing),
// corvane.boot.running after 1 + rounds * 101 (one application for every round while
// it runs). Prints one line per round (milliseconds) and a summary of medians.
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

// Puts the boot file of a phase in place.
bool useBoot(const std::wstring& launcher, const wchar_t* kind) {
    const std::wstring home = launcher.substr(0, launcher.rfind(L"\\bin\\"));
    return ::CopyFileW((home + L"\\corvane.boot." + kind).c_str(), (home + L"\\corvane.boot").c_str(), FALSE) !=
           FALSE;
}

// Starts a launcher per document at once and gives the times until the first and the
// last of them reached the listener, counted from before the first start.
struct Arrivals {
    double first = -1, last = -1;
    bool allZero = true;
};

Arrivals startAtOnce(const std::wstring& launcher, const std::vector<std::wstring>& documents,
                     const std::wstring& report, std::size_t receivedBefore) {
    Arrivals arrivals;
    std::vector<HANDLE> launchers;
    const double started = now();
    for (const std::wstring& document : documents) launchers.push_back(startLauncher(launcher, document));
    const double first = awaitDocuments(report, receivedBefore + 1);
    const double last = awaitDocuments(report, receivedBefore + documents.size());
    if (first >= 0) arrivals.first = first - started;
    if (last >= 0) arrivals.last = last - started;
    for (HANDLE each : launchers) arrivals.allZero = each != nullptr && endedWithZero(each) && arrivals.allZero;
    return arrivals;
}

std::vector<std::wstring> writeDocuments(const std::wstring& folder, const std::wstring& prefix, std::size_t count) {
    std::vector<std::wstring> paths;
    for (std::size_t i = 0; i < count; ++i) paths.push_back(writeDocument(folder, prefix + std::to_wstring(i) + L".txt"));
    return paths;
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

    bool allZero = true;
    std::size_t received = 0;

    // From nothing: the application starts for one document, and for a hundred at once,
    // and ends after them; each launcher (the first one too) has ended when this returns.
    std::vector<double> coldOne, coldLast;
    std::printf("from nothing: round\tone document ms\tlast of %zu ms\tratio\n", kAtOnce);
    for (int round = 1; round <= rounds; ++round) {
        const std::wstring prefix = L"cold " + std::to_wstring(round) + L" ";
        if (!useBoot(launcher, L"one")) return fail("no corvane.boot.one beside the launcher");
        const Arrivals one = startAtOnce(launcher, writeDocuments(documents, prefix + L"alone ", 1), report, received);
        received += 1;
        if (!useBoot(launcher, L"hundred")) return fail("no corvane.boot.hundred beside the launcher");
        const Arrivals hundred = startAtOnce(launcher, writeDocuments(documents, prefix, kAtOnce), report, received);
        received += kAtOnce;
        if (one.last < 0 || hundred.last < 0) return fail("not every document arrived from nothing");
        allZero = one.allZero && hundred.allZero && allZero;
        coldOne.push_back(one.last);
        coldLast.push_back(hundred.last);
        std::printf("%d\t%.0f\t%.0f\t%.2f\n", round, one.last, hundred.last, hundred.last / one.last);
        std::fflush(stdout);
    }

    // While it runs: the first launcher starts the application and waits on it to the end.
    if (!useBoot(launcher, L"running")) return fail("no corvane.boot.running beside the launcher");
    HANDLE application = startLauncher(launcher, writeDocument(documents, L"first.txt"));
    if (application == nullptr || awaitDocuments(report, received + 1) < 0) return fail("the application did not start");
    received += 1;
    std::vector<double> one, first, last;
    std::printf("while it runs: round\tone document ms\tfirst of %zu ms\tlast of %zu ms\tratio\n", kAtOnce, kAtOnce);
    for (int round = 1; round <= rounds; ++round) {
        const std::wstring prefix = L"round " + std::to_wstring(round) + L" ";
        const Arrivals single = startAtOnce(launcher, writeDocuments(documents, prefix + L"alone ", 1), report, received);
        received += 1;
        const Arrivals hundred = startAtOnce(launcher, writeDocuments(documents, prefix, kAtOnce), report, received);
        received += kAtOnce;
        if (single.last < 0 || hundred.last < 0) return fail("not every document arrived while the application ran");
        allZero = single.allZero && hundred.allZero && allZero;
        one.push_back(single.last);
        first.push_back(hundred.first);
        last.push_back(hundred.last);
        std::printf("%d\t%.0f\t%.0f\t%.0f\t%.2f\n", round, one.back(), first.back(), last.back(),
                    last.back() / one.back());
        std::fflush(stdout);
    }
    const bool applicationEnded = endedWithZero(application);
    const std::size_t total = receivedDocuments(report);
    std::printf("medians of %d rounds, from nothing: one document %.0f ms, the last of %zu %.0f ms: %.2f times one alone\n",
                rounds, median(coldOne), kAtOnce, median(coldLast), median(coldLast) / median(coldOne));
    std::printf("medians of %d rounds, while it runs: one document %.0f ms, the last of %zu %.0f ms: %.2f times one alone\n",
                rounds, median(one), kAtOnce, median(last), median(last) / median(one));
    if (total != received) return fail("the application received another number of documents than were sent");
    if (!allZero || !applicationEnded) return fail("a launcher ended with another code than 0");
    return 0;
}
