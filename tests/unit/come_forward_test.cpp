// A second start while the application runs: the follower hands the foreground
// on, and without documents leaves the request to come forward.
#include "handoff/come_forward.h"

#include <gtest/gtest.h>

#include "products.h"

#include <algorithm>
#include <memory>

#include "launcher/launcher.h"
#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

const std::wstring kSystem = L"C:\\Users\\u\\AppData\\Roaming\\.corvane\\system";
const std::wstring kIncoming = kSystem + L"\\incoming";
const std::wstring kRequest = kSystem + L"\\incoming.come-forward";

class SecondStart : public testing::Test {
protected:
    SecondStart() { layOut(); }

    // A fresh machine: the user's folder without .corvane, the installation, a document.
    void layOut() {
        machine = fake::FakeMachine();
        machine.addVolume(L"C:");
        machine.addDirectory(L"C:\\Users\\u\\AppData\\Roaming");
        machine.addDirectory(L"C:\\App\\bin");
        machine.addFile(L"C:\\App\\corvane.boot", "install_dir=C:\\App\nlib-classpath=a.jar\n");
        machine.addFile(L"C:\\docs\\a.txt", "A");
    }

    fake::FakePlatform& process(const std::wstring& arguments) {
        processes.push_back(std::make_unique<fake::FakePlatform>(machine));
        fake::FakePlatform& platform = *processes.back();
        platform.moduleFileName = L"C:\\App\\bin\\corvane.exe";
        platform.processCommandLine = L"C:\\App\\bin\\corvane.exe " + arguments;
        platform.appData = L"C:\\Users\\u\\AppData\\Roaming";
        platform.currentDirectoryPath = L"C:\\docs";
        return platform;
    }

    // Runs a follower while a first launcher of the same product holds the mutex.
    int runFollower(fake::FakePlatform& follower, const ProductIdentity& product = kCorvane) {
        fake::FakePlatform& first = process(L"");
        Launcher firstLauncher(first, product);
        Launcher launcher(follower, product);
        return launcher.run();
    }

    fake::FakeMachine machine;
    std::vector<std::unique_ptr<fake::FakePlatform>> processes;
};

TEST_F(SecondStart, OnlyAFollowerHandsTheForegroundOnAndOnlyWithoutDocumentsAsksToComeForward) {
    const struct {
        const char* what;
        bool follower;
        std::wstring arguments;
        int grants;
        bool request;
    } cases[] = {
        {"first launcher without documents", false, L"", 0, false},
        {"first launcher with a document", false, L"-I a.txt", 0, false},
        {"follower with a document", true, L"-I a.txt", 1, false},
        {"follower with a document that cannot be copied", true, L"-I missing.txt", 1, false},
        {"follower without documents", true, L"-x ignored", 1, true},
    };
    for (const auto& c : cases) {
        layOut();
        fake::FakePlatform& platform = process(c.arguments);
        if (c.follower) {
            EXPECT_EQ(runFollower(platform), 0) << c.what;
        } else {
            Launcher launcher(platform, kCorvane);
            EXPECT_EQ(launcher.run(), 0) << c.what;
        }
        EXPECT_EQ(platform.foregroundGrants, c.grants) << c.what;
        EXPECT_EQ(machine.isFile(kRequest), c.request) << c.what;
        EXPECT_TRUE(platform.messages.empty()) << c.what;
        EXPECT_EQ(platform.starts.size(), c.follower ? 0u : 1u) << c.what;
    }
}

// A document is the signal: the application may come forward once it has it.
TEST_F(SecondStart, FollowerHandsTheForegroundOnAfterTheHandOff) {
    fake::FakePlatform& follower = process(L"-I a.txt");
    bool documentThere = false;
    follower.onForegroundGrant = [&] {
        documentThere = machine.isFile(kIncoming + L"\\a.txt");
        return true;
    };
    EXPECT_EQ(runFollower(follower), 0);
    EXPECT_TRUE(documentThere);
}

// Before the request appears, so the application never reacts to a request
// before it may take the foreground.
TEST_F(SecondStart, FollowerWithoutDocumentsHandsTheForegroundOnBeforeItAsks) {
    fake::FakePlatform& follower = process(L"");
    bool requestThere = true;
    follower.onForegroundGrant = [&] {
        requestThere = machine.isFile(kRequest);
        return true;
    };
    EXPECT_EQ(runFollower(follower), 0);
    EXPECT_FALSE(requestThere);
    EXPECT_TRUE(machine.isFile(kRequest));
}

// Made under another name and moved into place: the application sees the
// request whole or not at all. The incoming folder holds documents only, so
// it is neither created nor written to.
TEST_F(SecondStart, RequestIsMovedIntoPlaceBesideTheIncomingFolder) {
    const std::wstring create = L"createEmptyFile(" + kRequest + L".part)";
    const std::wstring move = L"moveFile(" + kRequest + L".part, " + kRequest + L")";
    const auto writesOf = [](const fake::FakePlatform& platform) {
        std::vector<std::wstring> writes;
        for (const std::wstring& call : platform.fileCalls)
            if (call.rfind(L"createEmptyFile", 0) == 0 || call.rfind(L"moveFile", 0) == 0)
                writes.push_back(call);
        return writes;
    };
    // The folder is missing (no document came yet): made after the first try.
    fake::FakePlatform& follower = process(L"");
    EXPECT_EQ(runFollower(follower), 0);
    EXPECT_EQ(writesOf(follower), (std::vector<std::wstring>{create, create, move}));
    EXPECT_EQ(*machine.fileBytes(kRequest), "");
    EXPECT_FALSE(machine.isFile(kRequest + L".part"));
    EXPECT_FALSE(machine.isDirectory(kIncoming));

    // The next follower finds the folder and replaces a request not yet taken.
    fake::FakePlatform& next = process(L"");
    EXPECT_EQ(runFollower(next), 0);
    EXPECT_EQ(writesOf(next), (std::vector<std::wstring>{create, move}));
    EXPECT_TRUE(machine.isFile(kRequest));
    EXPECT_FALSE(machine.isFile(kRequest + L".part"));
}

// A second product built from the launcher asks its own application: the
// request, and the folder made for it, lie under that product's data folder,
// and nothing of the other product's appears.
TEST_F(SecondStart, EachProductsRequestGoesToItsOwnDataFolder) {
    const std::wstring roaming = L"C:\\Users\\u\\AppData\\Roaming";
    const struct {
        const ProductIdentity& product;
        std::wstring request;
        std::wstring untouched;
    } cases[] = {
        {kCorvane, roaming + L"\\.corvane\\system\\incoming.come-forward", roaming + L"\\.tinynotes"},
        {kTinyNotes, roaming + L"\\.tinynotes\\system\\incoming.come-forward", roaming + L"\\.corvane"},
    };
    for (const auto& c : cases) {
        for (const bool folderThere : {false, true}) {
            layOut();
            if (folderThere) machine.addDirectory(c.request.substr(0, c.request.rfind(L'\\')));
            fake::FakePlatform& follower = process(L"");
            EXPECT_EQ(runFollower(follower, c.product), 0) << c.product.dataFolder;
            EXPECT_TRUE(machine.isFile(c.request)) << c.product.dataFolder << folderThere;
            EXPECT_FALSE(machine.isFile(c.request + L".part")) << c.product.dataFolder;
            EXPECT_FALSE(machine.isDirectory(c.untouched)) << c.product.dataFolder << folderThere;
        }
    }
}

// Each failure is silent and leaves the rest as it would be: the exit code,
// no box, no start, the current directory, and the files. A folder that another
// program is deleting cannot be entered, written or made again until that program
// lets go of it, which may take any time: the follower does not wait for it, since
// its request only asks a window forward and the user can start again.
TEST_F(SecondStart, FailuresOfTheGrantOrTheRequestChangeNothingElse) {
    const std::wstring corvane = L"C:\\Users\\u\\AppData\\Roaming\\.corvane";
    enum class Folder { Missing, BlockedByAFile, BeingDeleted };
    const struct {
        const char* what;
        bool refuseGrant;
        Folder folder;
        bool knowAppData;
        std::vector<std::wstring> added;
    } cases[] = {
        {"grant refused", true, Folder::Missing, true, {corvane, kSystem, kRequest}},
        {"folder blocked by a file", false, Folder::BlockedByAFile, true, {}},
        {"folder being deleted by another program", false, Folder::BeingDeleted, true, {}},
        {"application-data folder unknown", false, Folder::Missing, false, {}},
        {"grant refused, folder blocked", true, Folder::BlockedByAFile, true, {}},
    };
    for (const auto& c : cases) {
        layOut();
        if (c.folder == Folder::BlockedByAFile) machine.addFile(corvane, "in the way");
        if (c.folder == Folder::BeingDeleted) {
            machine.addDirectory(kSystem);
            machine.denyAccess(kSystem);
        }
        std::vector<std::wstring> expected = machine.entries();
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        std::sort(expected.begin(), expected.end());
        fake::FakePlatform& follower = process(L"");
        if (c.refuseGrant) follower.onForegroundGrant = [] { return false; };
        if (!c.knowAppData) follower.appData.reset();
        EXPECT_EQ(runFollower(follower), 0) << c.what;
        EXPECT_EQ(follower.foregroundGrants, 1) << c.what;
        EXPECT_TRUE(follower.messages.empty()) << c.what;
        EXPECT_TRUE(follower.starts.empty()) << c.what;
        EXPECT_EQ(follower.currentDirectoryPath, L"C:\\docs") << c.what;
        std::vector<std::wstring> entries = machine.entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, expected) << c.what;
    }
}

}  // namespace
}  // namespace corvane
