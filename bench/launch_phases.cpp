// The launcher's own work at one start, measured from inside one process:
// the whole launch sequence with the real Win32 layer, started again and
// again, with every call into the platform timed. Only the Java start itself
// is left out (it reports a start at once), so that what remains is what the
// launcher adds to the two process starts of a launch.
//
// Usage: launch_phases <rounds> [--follower] [-I <document> ...]. Placed where
// the launcher lies, it reads the same boot file, and hands over the documents
// named with -I as the launcher would. With --follower it holds the launcher's
// mutex itself, so that every round is a follower's: hand-off (or the request to come
// forward, without documents), the foreground handed on, no launch. Prints one line per
// platform operation and one for the whole, TAB-separated: <name> <calls per start> <median
// microseconds per start>.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "launcher/instance_guard.h"
#include "launcher/launcher.h"
#include "platform/win32/win32_platform.h"

namespace {

double now() {
    static const double ticksPerMicrosecond = [] {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        return double(frequency.QuadPart) / 1e6;
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / ticksPerMicrosecond;
}

struct Tally {
    int calls = 0;
    double micros = 0;
};

// The Win32 layer with a stopwatch on every call.
class TimedPlatform final : public corvane::Platform {
    corvane::Win32Platform real_;

    template <typename Call>
    auto timed(const char* name, Call call) {
        const double start = now();
        auto result = call();
        Tally& tally = tallies[name];
        ++tally.calls;
        tally.micros += now() - start;
        return result;
    }

  public:
    std::map<std::string, Tally> tallies;

    std::wstring currentDirectory() override {
        return timed("GetCurrentDirectoryW", [&] { return real_.currentDirectory(); });
    }
    bool setCurrentDirectory(const std::wstring& path) override {
        return timed("SetCurrentDirectoryW", [&] { return real_.setCurrentDirectory(path); });
    }
    bool createDirectory(const std::wstring& path) override {
        return timed("CreateDirectoryW", [&] { return real_.createDirectory(path); });
    }
    bool copyFile(const std::wstring& source, const std::wstring& target) override {
        return timed("CopyFileW", [&] { return real_.copyFile(source, target); });
    }
    bool createEmptyFile(const std::wstring& path) override {
        return timed("CreateFileW", [&] { return real_.createEmptyFile(path); });
    }
    bool moveFile(const std::wstring& source, const std::wstring& target) override {
        return timed("MoveFileExW", [&] { return real_.moveFile(source, target); });
    }
    bool readFile(const std::wstring& path, std::string& bytes) override {
        return timed("boot file read", [&] { return real_.readFile(path, bytes); });
    }
    corvane::ErrorCode lastError() override { return real_.lastError(); }
    std::optional<std::wstring> modulePath() override {
        return timed("GetModuleFileNameW", [&] { return real_.modulePath(); });
    }
    std::wstring commandLine() override {
        return timed("GetCommandLineW", [&] { return real_.commandLine(); });
    }
    std::uint64_t totalPhysicalMemory() override {
        return timed("GlobalMemoryStatus", [&] { return real_.totalPhysicalMemory(); });
    }
    std::wstring systemErrorText(corvane::ErrorCode code) override {
        return real_.systemErrorText(code);
    }
    std::optional<std::wstring> appDataFolder() override {
        return timed("SHGetSpecialFolderPathW", [&] { return real_.appDataFolder(); });
    }
    corvane::NamedMutexOpening createNamedMutex(const std::wstring& name) override {
        return timed("CreateMutexExW", [&] { return real_.createNamedMutex(name); });
    }
    [[noreturn]] void exitProcess(corvane::ErrorCode code) override {
        std::fprintf(stderr, "launch_phases: the launch ended in a fatal error %u\n",
                     unsigned(code));
        std::exit(2);
    }
    corvane::ProcessStart runAndWait(const std::wstring&, const std::wstring&,
                                     const std::wstring&) override {
        return corvane::ProcessStart{true, 0};
    }
    void showMessage(const std::wstring& text, const std::wstring&,
                     corvane::MessageStyle) override {
        std::fprintf(stderr, "launch_phases: the launch showed a box: %ls\n", text.c_str());
        std::exit(2);
    }
    bool allowAnyProcessToTakeForeground() override {
        return timed("AllowSetForegroundWindow",
                     [&] { return real_.allowAnyProcessToTakeForeground(); });
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    HANDLE firstLauncher = nullptr;
    if (argc > 2 && std::string(argv[2]) == "--follower")
        firstLauncher = ::CreateMutexW(
            nullptr, FALSE, corvane::sessionMutexNameOf(corvane::kBuiltProduct).c_str());
    std::vector<std::map<std::string, Tally>> starts;
    std::vector<double> wholes;
    for (int round = 0; round < rounds; ++round) {
        TimedPlatform platform;
        const double start = now();
        {
            corvane::Launcher launcher(platform, corvane::kBuiltProduct);
            launcher.run();
        }
        wholes.push_back(now() - start);
        starts.push_back(platform.tallies);
    }
    // An operation that a start did not call counts there with nothing.
    std::map<std::string, std::vector<double>> micros, calls;
    for (const auto& tallies : starts)
        for (const auto& [name, tally] : tallies) micros[name], calls[name];
    for (const auto& tallies : starts) {
        for (auto& [name, values] : micros) {
            const auto found = tallies.find(name);
            values.push_back(found == tallies.end() ? 0 : found->second.micros);
            calls[name].push_back(found == tallies.end() ? 0 : found->second.calls);
        }
    }
    for (const auto& [name, values] : micros)
        std::printf("%s\t%g\t%.1f\n", name.c_str(), median(calls[name]), median(values));
    std::printf("whole launch sequence\t1\t%.1f\n", median(wholes));
    if (firstLauncher != nullptr) ::CloseHandle(firstLauncher);
    return 0;
}
