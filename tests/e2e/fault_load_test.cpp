// Faults and load under Wine: a Java process that crashes or is killed,
// documents that cannot be read, a target that cannot be replaced, a document
// of 200 MB, and 32 followers at once while the application runs.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "incoming.h"
#include "installation.h"
#include "launcher_run.h"

namespace corvane::e2e {
namespace {

bool launcherMutexesExist() {
    return namedMutexExists(kMachineWideMutexName) && namedMutexExists(kSessionMutexName);
}


// The processes of the given program whose parent is the given process.
std::vector<DWORD> childrenNamed(DWORD parent, const std::wstring& program) {
    std::vector<DWORD> children;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == parent &&
            ::lstrcmpiW(entry.szExeFile, program.c_str()) == 0)
            children.push_back(entry.th32ProcessID);
    ::CloseHandle(snapshot);
    return children;
}

// FNV-1a over the whole file, read in large pieces; the size comes along.
struct FileDigest {
    std::uint64_t size = 0;
    std::uint64_t hash = 14695981039346656037ull;
    bool operator==(const FileDigest& other) const {
        return size == other.size && hash == other.hash;
    }
};

FileDigest digestOf(const std::wstring& path) {
    FileDigest digest;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileDigest{0, 0};
    std::vector<unsigned char> chunk(4 << 20);
    DWORD got = 0;
    while (::ReadFile(file, chunk.data(), DWORD(chunk.size()), &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) digest.hash = (digest.hash ^ chunk[i]) * 1099511628211ull;
        digest.size += got;
    }
    ::CloseHandle(file);
    return digest;
}

// Under Wine a crashed program gets a debugger that shows a crash dialog and
// waits for it to be closed. As on a machine that shows no crash dialogs, the
// dialog is turned off for the test, and the debugger's report is kept off
// the test's output.
class QuietCrashes {
public:
    QuietCrashes() {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineDbg", 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        DWORD size = sizeof previous_;
        hadPrevious_ =
            ::RegQueryValueExW(key_, L"ShowCrashDialog", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
        const DWORD off = 0;
        ::RegSetValueExW(key_, L"ShowCrashDialog", 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&off), sizeof off);
        nul_ = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
        error_ = ::GetStdHandle(STD_ERROR_HANDLE);
        ::SetStdHandle(STD_OUTPUT_HANDLE, nul_);
        ::SetStdHandle(STD_ERROR_HANDLE, nul_);
    }
    ~QuietCrashes() {
        ::SetStdHandle(STD_OUTPUT_HANDLE, output_);
        ::SetStdHandle(STD_ERROR_HANDLE, error_);
        ::CloseHandle(nul_);
        if (hadPrevious_)
            ::RegSetValueExW(key_, L"ShowCrashDialog", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&previous_), sizeof previous_);
        else
            ::RegDeleteValueW(key_, L"ShowCrashDialog");
        ::RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    DWORD previous_ = 0;
    bool hadPrevious_ = false;
    HANDLE nul_, output_, error_;
};

class FaultAndLoad : public WithDocuments {
protected:
    std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

    // After the first launcher has ended its mutexes are gone, and the next
    // launcher is a first launcher again: it starts Java.
    void expectTheNextStartIsAFirstLauncher() {
        EXPECT_FALSE(aLauncherRuns());
        const std::size_t startsBefore = installation.standInStarts().size();
        const RunOutcome next = installation.run();
        EXPECT_EQ(next.exitCode, 0u);
        EXPECT_EQ(installation.standInStarts().size(), startsBefore + 1);
    }

};

TEST_F(FaultAndLoad, CrashedJavaEndsTheLauncherWithZero) {
    {
        QuietCrashes quiet;
        ScopedEnvironment crash(L"CORVANE_STANDIN_CRASH", L"1");
        const RunOutcome outcome = installation.run();
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_EQ(installation.standInStarts().size(), 1u);
    }
    expectTheNextStartIsAFirstLauncher();
}

// A first launcher that waits on Java, as the user's running application.
class WithHeldJava : public FaultAndLoad {
protected:
    RunningApplication application{installation};
};

TEST_F(WithHeldJava, KilledJavaEndsTheLauncherWithZero) {
    ASSERT_TRUE(application.javaStarted());
    EXPECT_TRUE(launcherMutexesExist());
    // The stand-in is the child of the launcher that this test started.
    const std::vector<DWORD> launchers = childrenNamed(::GetCurrentProcessId(), L"corvane.exe");
    ASSERT_EQ(launchers.size(), 1u);
    const std::vector<DWORD> javas = childrenNamed(launchers[0], L"javaw.exe");
    ASSERT_EQ(javas.size(), 1u);
    const HANDLE java = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, javas[0]);
    ASSERT_NE(java, nullptr);
    EXPECT_TRUE(::TerminateProcess(java, 0xC000013A));
    ::WaitForSingleObject(java, 10000);
    ::CloseHandle(java);

    // Letting go of a Java that is gone changes nothing for this launcher; it
    // keeps the next stand-in from waiting.
    const RunOutcome outcome = application.close();
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    expectTheNextStartIsAFirstLauncher();
}

// A document that cannot be read is not copied and stops the copies behind
// it, without a word; the launch goes on and nothing half-copied is left.
TEST_F(FaultAndLoad, UnreadableDocumentStopsTheCopiesBehindIt) {
    enum class Fault { OpenWithoutSharing, Folder };
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {{"locked_without_sharing", Fault::OpenWithoutSharing},
                 {"a_folder", Fault::Folder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeTree(appDataFolder() + L"\\.corvane");
        const std::wstring first = document(L"first.txt", "first");
        const std::wstring after = document(L"after.txt", "after");
        const std::wstring blocked = installation.path(L"docs\\blocked.txt");
        removeTree(blocked);
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.fault == Fault::OpenWithoutSharing) {
            document(L"blocked.txt", "cannot be read");
            holder = ::CreateFileW(blocked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        } else {
            installation.makeDirectory(L"docs\\blocked.txt");
        }
        const std::size_t startsBefore = installation.standInStarts().size();
        const RunOutcome outcome = installation.run(L"-I " + quoted(first) + L" -I " +
                                                    quoted(blocked) + L" -I " + quoted(after));
        if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
        EXPECT_EQ(installation.standInStarts().size(), startsBefore + 1);
        EXPECT_EQ(incomingBytes(L"first.txt"), "first");
        EXPECT_FALSE(exists(incomingFolder() + L"\\blocked.txt"));
        EXPECT_FALSE(exists(incomingFolder() + L"\\after.txt"));
    }
}

// A read-only file of the same name in the incoming folder cannot be
// replaced: that copy fails without a word and the documents behind it stay
// behind. Wine, run as root as here, writes through the read-only attribute
// (root may); the test then also holds the target open, so that it cannot be
// replaced there either.
TEST_F(FaultAndLoad, ReadOnlyTargetStopsTheCopiesBehindIt) {
    ASSERT_EQ(::SHCreateDirectoryExW(nullptr, incomingFolder().c_str(), nullptr), ERROR_SUCCESS);
    const std::wstring target = incomingFolder() + L"\\report.txt";
    const HANDLE created =
        ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(created, "earlier", 7, &written, nullptr);
    ::CloseHandle(created);
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE holder = nullptr;
    const HANDLE writer =
        ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (writer != INVALID_HANDLE_VALUE) {
        ::CloseHandle(writer);
        holder = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }

    const RunOutcome outcome =
        installation.run(L"-I " + quoted(document(L"first.txt", "first")) + L" -I " +
                         quoted(document(L"report.txt", "replacement")) + L" -I " +
                         quoted(document(L"after.txt", "after")));
    if (holder != nullptr) ::CloseHandle(holder);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    EXPECT_EQ(installation.standInStarts().size(), 1u);
    EXPECT_EQ(incomingBytes(L"first.txt"), "first");
    EXPECT_EQ(incomingBytes(L"report.txt"), "earlier");
    EXPECT_FALSE(exists(incomingFolder() + L"\\after.txt"));
}

// 200 MB, written sparsely with marks spread through it, arrives whole.
TEST_F(FaultAndLoad, DocumentOf200MegabytesArrivesWhole) {
    const std::wstring path = installation.path(L"docs\\big.bin");
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    constexpr LONGLONG kSize = 200ll << 20;
    for (LONGLONG offset = 0; offset < kSize; offset += 7 << 20) {
        LARGE_INTEGER at;
        at.QuadPart = offset;
        ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        const std::string mark = "mark at " + std::to_string(offset);
        DWORD written = 0;
        ::WriteFile(file, mark.data(), DWORD(mark.size()), &written, nullptr);
    }
    LARGE_INTEGER end;
    end.QuadPart = kSize;
    ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    ::CloseHandle(file);

    const RunOutcome outcome = installation.run(L"-I " + quoted(path));
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    const FileDigest source = digestOf(path);
    EXPECT_EQ(source.size, std::uint64_t(kSize));
    const FileDigest arrived = digestOf(incomingFolder() + L"\\big.bin");
    EXPECT_EQ(arrived.size, source.size);
    EXPECT_TRUE(arrived == source);
}

// 32 followers, started at once while the application runs, each with four
// documents of its own: all 128 arrive byte for byte, no second Java starts.
TEST_F(WithHeldJava, ThirtyTwoFollowersAtOnce) {
    ASSERT_TRUE(application.javaStarted());
    constexpr int kFollowers = 32, kDocumentsEach = 4;
    auto contentOf = [](int follower, int document) {
        std::string bytes(1000 + 997 * (follower * kDocumentsEach + document), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 31 + follower * 7 + document) & 0xFF);
        return bytes;
    };
    auto nameOf = [](int follower, int document) {
        return L"f" + std::to_wstring(follower) + L"-d" + std::to_wstring(document) + L".bin";
    };
    std::vector<std::wstring> arguments(kFollowers);
    for (int f = 0; f < kFollowers; ++f)
        for (int d = 0; d < kDocumentsEach; ++d)
            arguments[f] += L" -I " + quoted(document(nameOf(f, d), contentOf(f, d)));

    std::vector<std::unique_ptr<RunningProgram>> followers;
    for (int f = 0; f < kFollowers; ++f)
        followers.push_back(std::make_unique<RunningProgram>(installation.launcher(), arguments[f],
                                                             installation.root()));
    for (int f = 0; f < kFollowers; ++f) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(followers[f]->started());
        const RunOutcome outcome = followers[f]->finish();
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome);
    }
    for (int f = 0; f < kFollowers; ++f)
        for (int d = 0; d < kDocumentsEach; ++d)
            EXPECT_EQ(incomingBytes(nameOf(f, d)), contentOf(f, d)) << f << " " << d;

    const RunOutcome first = application.close();
    EXPECT_EQ(first.exitCode, 0u);
    EXPECT_EQ(installation.standInStarts().size(), 1u);
}

}  // namespace
}  // namespace corvane::e2e
