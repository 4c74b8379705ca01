#include "disk/disk_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_platform.h"

namespace corvane {
namespace {

// Two levels below the drive root: one parent step gives D:\work, a second gives D:\, and a third
// has nowhere left to go.
const std::wstring kProject = L"D:\\work\\proj";
// One level below the share root, so the first parent step reaches \\srv\share and a second one
// stays there.
const std::wstring kShareDir = L"\\\\srv\\share\\dir";

// A machine with two local drives, a network share and a project folder as
// the current directory.
struct ResolveCase {
    std::wstring currentDirectory;
    std::wstring input;
    bool result;
    // Compared for failing cases too, because the path is rewritten in place even when the result
    // is false: a*.txt comes back as D:\work\proj\a*.txt.
    std::wstring expected;
};

class DiskObject : public testing::Test {
protected:
    // Each case from its current directory: the result, the rewritten path,
    // and the current directory put back.
    template <std::size_t N>
    void expectResolved(bool (CDiskObject::*resolve)(std::wstring&), const ResolveCase (&cases)[N]) {
        for (const ResolveCase& c : cases) {
            // Set anew for each case, so a case that leaves the directory moved cannot spoil the
            // ones after it.
            platform.currentDirectoryPath = c.currentDirectory;
            std::wstring path = c.input;
            EXPECT_EQ((disk.*resolve)(path), c.result) << c.input;
            EXPECT_EQ(path, c.expected) << c.input;
            EXPECT_EQ(platform.currentDirectoryPath, c.currentDirectory) << c.input;
        }
    }

    // Drive Q: and the share \\srv\other are not registered, and later tests use them as roots
    // that cannot be reached.
    DiskObject() : platform(machine), disk(platform) {
        for (const wchar_t* volume : {L"C:", L"D:", L"E:", L"\\\\srv\\share"}) machine.addVolume(volume);
        machine.addDirectory(kProject);
        machine.addDirectory(L"D:\\docs");
        machine.addDirectory(kShareDir);
        platform.currentDirectoryPath = kProject;
    }

    // The file-system calls since the last look, less the reads of the current directory.
    std::vector<std::wstring> changingCalls() {
        std::vector<std::wstring> calls;
        // Reads are dropped so that the comparisons do not depend on how often the current
        // directory is looked up; the calls that enter, create or copy stay in their order.
        for (const auto& call : platform.fileCalls)
            if (call != L"currentDirectory()") calls.push_back(call);
        // Emptying the log lets one test compare two operations in turn without finding the calls
        // of the first in the list of the second.
        platform.fileCalls.clear();
        return calls;
    }

    // Members are initialised in the order of their declaration, so the machine must stay above
    // the platform that is built on it, and the platform above the disk object.
    fake::FakeMachine machine;
    fake::FakePlatform platform;
    CDiskObject disk;
};

TEST_F(DiskObject, ResolveFilePathQualifiesAndKeepsTheFormWhenItFails) {
    // A wildcard or a second colon makes the result false, but the path has been qualified by
    // then. Parent steps count at the front only: ..\x\..\y.txt becomes D:\work\x\..\y.txt, with
    // the inner step left in the text.
    const ResolveCase cases[] = {
        {kProject, L"C:/data/report.txt", true, L"C:\\data\\report.txt"},
        {kProject, L"\\\\srv\\share\\in\\a.txt", true, L"\\\\srv\\share\\in\\a.txt"},
        {kProject, L"notes\\a.txt", true, L"D:\\work\\proj\\notes\\a.txt"},
        {kProject, L"\\docs\\a.txt", true, L"D:\\docs\\a.txt"},
        {kProject, L"..\\docs\\a.txt", true, L"D:\\work\\docs\\a.txt"},
        {kProject, L"../docs/a.txt", true, L"D:\\work\\docs\\a.txt"},
        {kProject, L"..\\x\\..\\y.txt", true, L"D:\\work\\x\\..\\y.txt"},  // only leading steps are taken
        {kProject, L".\\a.txt", true, L"D:\\work\\proj\\.\\a.txt"},
        {kProject, L"a*.txt", false, L"D:\\work\\proj\\a*.txt"},
        {kProject, L"C:\\dir\\a?.txt", false, L"C:\\dir\\a?.txt"},
        {kProject, L"C:\\f.txt:s", false, L"C:\\f.txt:s"},  // a stream name
        {kProject, L"C:/d*r/f.txt", false, L"C:\\d*r\\f.txt"},
        {kProject, L"C:rel\\a.txt", true, L"C:rel\\a.txt"},
        {kProject, L"C:", true, L"C:"},
        {kProject, L"", true, L"D:\\work\\proj\\"},
        {kProject, L"a.b\\c", true, L"D:\\work\\proj\\a.b\\c"},
        {kProject, L".profile", true, L"D:\\work\\proj\\.profile"},
        // Steps at the drive root stay there; the doubled backslash stays too.
        {kProject, L"..\\..\\..\\a.txt", true, L"D:\\\\a.txt"},
        {L"D:\\", L"a.txt", true, L"D:\\\\a.txt"},
        {L"D:\\", L"..\\a.txt", true, L"D:\\\\a.txt"},
        // A network directory part needs more than the two backslashes.
        {kProject, L"\\\\srv\\a.txt", true, L"\\\\srv\\a.txt"},
        {kProject, L"\\\\a.txt", true, L"D:\\\\a.txt"},
        // A network current directory has no drive to lend.
        {kShareDir, L"\\a\\b.txt", true, L"\\a\\b.txt"},
        {kShareDir, L"b.txt", true, L"\\\\srv\\share\\dir\\b.txt"},
        {kShareDir, L"..\\b.txt", true, L"\\\\srv\\share\\b.txt"},
        {kShareDir, L"..\\..\\b.txt", true, L"\\\\srv\\share\\b.txt"},
    };
    expectResolved(&CDiskObject::ResolveFilePath, cases);
}

// Parent steps are not worked out on the text but taken by really moving the current directory,
// which is process-wide state on Windows. A plain relative path costs one read, and a path with a
// drive costs no call.
TEST_F(DiskObject, ResolveFilePathMovesTheCurrentDirectoryOnlyForParentSteps) {
    std::wstring path = L"notes\\a.txt";
    disk.ResolveFilePath(path);
    EXPECT_EQ(platform.fileCalls, std::vector<std::wstring>{L"currentDirectory()"});
    platform.fileCalls.clear();
    path = L"C:\\a.txt";
    disk.ResolveFilePath(path);
    EXPECT_TRUE(platform.fileCalls.empty());
    // Two leading steps give two moves up, and the third call returns to the directory saved at
    // the start.
    path = L"..\\..\\a.txt";
    disk.ResolveFilePath(path);
    EXPECT_EQ(changingCalls(), (std::vector<std::wstring>{L"setCurrentDirectory(..)", L"setCurrentDirectory(..)",
                                                          L"setCurrentDirectory(D:\\work\\proj)"}));
}

// Parts of more than 255 characters are taken whole: the path is qualified as
// any other and the character rule sees the whole part, so a long path never
// turns into the current directory with the path behind it.
TEST_F(DiskObject, LongPartsAreQualifiedWhole) {
    // With 300 characters the part is well over the 255 mark, whether it stands as a folder, a
    // file name, an extension or a share.
    const std::wstring longPart(300, L'x');
    const ResolveCase cases[] = {
        {kProject, L"C:\\" + longPart + L"\\a.txt", true, L"C:\\" + longPart + L"\\a.txt"},
        {kProject, L"\\" + longPart + L"\\a.txt", true, L"D:\\" + longPart + L"\\a.txt"},
        {kProject, L"..\\" + longPart + L".txt", true, L"D:\\work\\" + longPart + L".txt"},
        {kProject, L"a." + longPart, true, L"D:\\work\\proj\\a." + longPart},
        {kProject, L"C:\\" + longPart + L"*\\a.txt", false, L"C:\\" + longPart + L"*\\a.txt"},
        {kProject, L"\\\\srv\\" + longPart + L"?", false, L"\\\\srv\\" + longPart + L"?"},
    };
    for (const ResolveCase& c : cases) {
        std::wstring path = c.input;
        EXPECT_EQ(disk.ResolveFilePath(path), c.result) << c.input;
        EXPECT_EQ(path, c.expected) << c.input;
        EXPECT_EQ(platform.currentDirectoryPath, kProject);
    }
}

// The directory is 8 + 290 = 298 characters long, past the classic Windows limit of 260, so it has
// to be read, put in front of a name and restored without being cut.
TEST_F(DiskObject, LongCurrentDirectoryIsUsedWhole) {
    const std::wstring deep = L"D:\\work\\" + std::wstring(290, L'd');
    machine.addDirectory(deep);
    platform.longPaths = true;
    platform.currentDirectoryPath = deep;
    std::wstring path = L"a.txt";
    EXPECT_TRUE(disk.ResolveFilePath(path));
    EXPECT_EQ(path, deep + L"\\a.txt");
    path = L"..\\a.txt";
    EXPECT_TRUE(disk.ResolveFilePath(path));
    EXPECT_EQ(path, L"D:\\work\\a.txt");
    // Goes up to D:\work and into proj, then has to find the way back to the 298-character
    // directory.
    EXPECT_TRUE(disk.ProbeDirectory(L"..\\proj"));
    EXPECT_EQ(platform.currentDirectoryPath, deep);
}

TEST_F(DiskObject, ResolveDirectoryPathEndsInABackslash) {
    const ResolveCase cases[] = {
        {kProject, L"C:/Users/u/AppData", true, L"C:\\Users\\u\\AppData\\"},
        {kProject, L"sub", true, L"D:\\work\\proj\\sub\\"},
        {kProject, L"sub\\", true, L"D:\\work\\proj\\sub\\"},
        {kProject, L"..", true, L"D:\\work\\"},
        {kProject, L"\\\\srv\\share\\dir", true, L"\\\\srv\\share\\dir\\"},
        {kProject, L"sub*dir", false, L"D:\\work\\proj\\sub*dir\\"},
        {kProject, L"", true, L"D:\\work\\proj\\"},
        {kProject, L"C:", true, L"C:\\"},
        {kProject, L"/", true, L"D:\\"},
        // Anything that begins with two backslashes is taken as it stands.
        {kProject, L"\\\\a.txt", true, L"\\\\a.txt\\"},
        {kProject, L"\\\\srv\\sh*re", true, L"\\\\srv\\sh*re\\"},
        {kProject, L"//srv/share", true, L"\\\\srv\\share\\"},
        {kShareDir, L"\\a", true, L"\\a\\"},
    };
    expectResolved(&CDiskObject::ResolveDirectoryPath, cases);
}

// An empty result has several causes: the path fails the character rule, it ends in a backslash,
// or it is empty and so qualifies to the current directory with nothing behind it.
TEST_F(DiskObject, ExtractFileNameGivesTheLastLevelOfTheQualifiedPath) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\dir\\a.txt", L"a.txt"},
        {L"notes\\a.txt", L"a.txt"},
        {L"notes/a.txt", L"a.txt"},
        {L"a.txt", L"a.txt"},
        {L"..\\..\\..\\a.txt", L"a.txt"},
        {L"\\\\srv\\share\\a.txt", L"a.txt"},
        {L"C:\\dir\\", L""},
        {L"C:a.txt", L""},  // drive-relative paths are not qualified
        {L"C:\\dir\\a?.txt", L""},
        {L"a*.txt", L""},
        {L"", L""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(disk.ExtractFileName(input), expected) << input;
        // The input with three parent steps moves the current directory while it is being
        // qualified, so this has to hold after a mere name lookup as well.
        EXPECT_EQ(platform.currentDirectoryPath, kProject);
    }
}

// The last error must outlive the probe: after a failed entry the current directory is set once
// more, and that call may not wipe out the code. The codes tell the cases apart: missing lacks
// just its last level and gives file not found, while missing\deeper lacks the parent and gives
// path not found.
TEST_F(DiskObject, ProbeDirectoryTellsWhatCanBeEntered) {
    machine.addFile(L"D:\\docs\\a.txt", "x");
    machine.addDirectory(L"D:\\locked");
    machine.denyAccess(L"D:\\locked");  // the fake alone can deny access
    struct Case {
        std::wstring path;
        bool result;
        ErrorCode error;  // left by a failed probe, for the fatal report
    };
    const Case cases[] = {
        {L"D:\\docs", true, 0},
        {L"D:/docs/", true, 0},
        {L"..\\..\\docs", true, 0},
        {L".", true, 0},
        {L"\\docs", true, 0},
        {L"D:", true, 0},
        {L"\\\\srv\\share\\dir", true, 0},
        {L"missing", false, kErrorFileNotFound},
        {L"missing\\deeper", false, kErrorPathNotFound},
        {L"D:\\docs\\a.txt", false, 123},  // a file, named with a trailing backslash
        {L"D:\\locked", false, kErrorAccessDenied},
        {L"Q:\\", false, kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        // A successful probe is expected to leave 0 here, so the code of an earlier failing case
        // must be cleared first.
        platform.threadLastError = 0;
        EXPECT_EQ(disk.ProbeDirectory(c.path), c.result) << c.path;
        EXPECT_EQ(platform.threadLastError, c.error) << c.path;
        EXPECT_EQ(platform.currentDirectoryPath, kProject) << c.path;
    }
}

// A probe has two phases, and both move the current directory. Qualifying ../proj goes up and
// returns, then the finished path with its trailing backslash is entered and left again, which
// makes four calls.
TEST_F(DiskObject, ProbeDirectoryTriesTheQualifiedPathAndGoesBack) {
    EXPECT_TRUE(disk.ProbeDirectory(L"../proj"));
    EXPECT_EQ(changingCalls(),
              (std::vector<std::wstring>{L"setCurrentDirectory(..)", L"setCurrentDirectory(D:\\work\\proj)",
                                         L"setCurrentDirectory(D:\\work\\proj\\)",
                                         L"setCurrentDirectory(D:\\work\\proj)"}));
    // No parent step, so qualifying moves nothing. The return call is made even though the entry
    // failed.
    EXPECT_FALSE(disk.ProbeDirectory(L"missing"));
    EXPECT_EQ(changingCalls(), (std::vector<std::wstring>{L"setCurrentDirectory(D:\\work\\proj\\missing\\)",
                                                          L"setCurrentDirectory(D:\\work\\proj)"}));
}

// An empty path is refused here before anything is read, although ResolveDirectoryPath accepts it
// as the current directory. C:\a*b fails on its own text, while sub? needs one read to be
// qualified before the character rule turns it down.
TEST_F(DiskObject, ProbeDirectoryOfWhatCannotBeQualifiedCallsNothing) {
    EXPECT_FALSE(disk.ProbeDirectory(L""));
    EXPECT_TRUE(platform.fileCalls.empty());
    EXPECT_FALSE(disk.ProbeDirectory(L"C:\\a*b"));
    EXPECT_TRUE(platform.fileCalls.empty());
    EXPECT_FALSE(disk.ProbeDirectory(L"sub?"));
    EXPECT_EQ(platform.fileCalls, std::vector<std::wstring>{L"currentDirectory()"});
}

// Creation is framed by probes: the whole path is tried, then each level from the root down is
// entered and created, then the whole path is tried again. For sub/deeper that is 1 + 4 * 2 + 1
// calls and one more to return, 11 in all. Levels that exist, such as D:\work, get their create
// call too, so a create that fails on an existing directory must not fail the tree.
TEST_F(DiskObject, CreateDirectoryTreeGoesLevelByLevelFromTheRoot) {
    struct Case {
        std::wstring currentDirectory;
        std::wstring path;
        // Empty when the first try already gets in, as for a drive root. A share counts as one
        // level, so the server name alone is not tried.
        std::vector<std::wstring> levels;
        // Written without the trailing backslash that ProbeDirectory uses, hence C: for the root
        // of the drive.
        std::wstring finalProbe;
        std::wstring created;  // the directory that exists afterwards
    };
    // C:rel\a is built from the drive root, since the drive and the first level are joined with a
    // backslash. The doubled backslash in C:\a\\b yields an extra level C:\a\, which does no harm:
    // the tree ends up as C:\a\b.
    const Case cases[] = {
        {kProject, L"sub/deeper",
         {L"D:\\work", L"D:\\work\\proj", L"D:\\work\\proj\\sub", L"D:\\work\\proj\\sub\\deeper"},
         L"D:\\work\\proj\\sub\\deeper", L"D:\\work\\proj\\sub\\deeper"},
        {kProject, L"\\\\srv\\share\\new\\sub",
         {L"\\\\srv\\share", L"\\\\srv\\share\\new", L"\\\\srv\\share\\new\\sub"},
         L"\\\\srv\\share\\new\\sub", L"\\\\srv\\share\\new\\sub"},
        {kProject, L"C:\\", {}, L"C:", L"C:\\"},
        {kProject, L"C:rel\\a", {L"C:\\rel", L"C:\\rel\\a"}, L"C:\\rel\\a", L"C:\\rel\\a"},
        {kProject, L"C:\\a\\\\b", {L"C:\\a", L"C:\\a\\", L"C:\\a\\\\b"}, L"C:\\a\\\\b", L"C:\\a\\b"},
        {kShareDir, L"\\a\\b", {L"\\a", L"\\a\\b"}, L"\\a\\b", L"\\\\srv\\share\\a\\b"},
        // On a drive root a relative path qualifies to "D:\\new\\": the
        // levels stay on the drive, no server named "new" is asked.
        {L"D:\\", L"new\\sub", {L"D:\\new", L"D:\\new\\sub"}, L"D:\\new\\sub", L"D:\\new\\sub"},
    };
    for (const Case& c : cases) {
        platform.currentDirectoryPath = c.currentDirectory;
        platform.fileCalls.clear();
        EXPECT_TRUE(disk.CreateDirectoryTree(c.path)) << c.path;
        // The whole path is tried first: a drive root is there, a new tree is not.
        std::vector<std::wstring> expected{L"setCurrentDirectory(" + c.finalProbe + L")"};
        for (const auto& level : c.levels) {
            expected.push_back(L"setCurrentDirectory(" + level + L")");
            expected.push_back(L"createDirectory(" + level + L")");
        }
        // Without levels the first try succeeded and there is no second one.
        if (!c.levels.empty()) expected.push_back(L"setCurrentDirectory(" + c.finalProbe + L")");
        expected.push_back(L"setCurrentDirectory(" + c.currentDirectory + L")");
        EXPECT_EQ(changingCalls(), expected) << c.path;
        EXPECT_TRUE(machine.isDirectory(c.created)) << c.path;
        EXPECT_EQ(platform.currentDirectoryPath, c.currentDirectory) << c.path;
    }
}

// Separators doubled between the server and the share still name that share,
// as the system reads them: what the tree creation made, the probe then finds
// under the path as it was given, and the share's own folders count alike.
TEST_F(DiskObject, DoubledSeparatorsBehindTheServerNameTheSameShare) {
    for (const std::wstring& path :
         {std::wstring(L"\\\\srv\\\\share\\new"), std::wstring(L"\\\\srv\\\\\\share\\\\deeper\\sub"),
          std::wstring(L"//srv//share/slashed")}) {
        EXPECT_FALSE(disk.ProbeDirectory(path)) << path;
        EXPECT_TRUE(disk.CreateDirectoryTree(path)) << path;
        EXPECT_TRUE(disk.ProbeDirectory(path)) << path;
        EXPECT_EQ(platform.currentDirectoryPath, kProject) << path;
    }
    EXPECT_TRUE(machine.isDirectory(L"\\\\srv\\share\\new"));
    EXPECT_TRUE(machine.isDirectory(L"\\\\srv\\share\\deeper\\sub"));
    EXPECT_TRUE(machine.isDirectory(L"\\\\srv\\share\\slashed"));
    EXPECT_TRUE(disk.ProbeDirectory(L"\\\\srv\\\\share\\dir"));
    // No share name at all is no folder, and none is made.
    EXPECT_FALSE(disk.ProbeDirectory(L"\\\\srv\\"));
}

// Start directory and target are the same here, so the two equal calls are different steps: the
// first enters the tree, the second goes back.
TEST_F(DiskObject, CreateDirectoryTreeOfAnExistingTreeCreatesNothing) {
    const auto before = machine.entries();
    platform.fileCalls.clear();
    EXPECT_TRUE(disk.CreateDirectoryTree(L"D:\\work\\proj"));
    EXPECT_EQ(machine.entries(), before);
    // Entering it is all it takes: no level is tried.
    EXPECT_EQ(changingCalls(), (std::vector<std::wstring>{L"setCurrentDirectory(D:\\work\\proj)",
                                                          L"setCurrentDirectory(D:\\work\\proj)"}));
    EXPECT_EQ(platform.currentDirectoryPath, kProject);
}

TEST_F(DiskObject, CreateDirectoryTreeFailsWhenALevelCannotBeMade) {
    machine.addFile(L"D:\\work\\proj\\blocker", "x");
    machine.addDirectory(L"D:\\locked");
    machine.denyAccess(L"D:\\locked");  // the fake alone can deny access
    // Taken after the setup, so the blocking file and the locked directory belong to the state
    // that must not change.
    const auto before = machine.entries();
    // Four separate obstacles: a file where a directory is needed, a directory that denies access,
    // a drive that does not exist and a share that does not exist.
    for (const wchar_t* path : {L"blocker\\x", L"D:\\locked\\new\\sub", L"Q:\\new", L"\\\\srv\\other\\new"}) {
        EXPECT_FALSE(disk.CreateDirectoryTree(path)) << path;
        EXPECT_EQ(platform.currentDirectoryPath, kProject) << path;
    }
    EXPECT_EQ(machine.entries(), before);
}

// The same gate as in ProbeDirectory: the empty path is refused before the read and the wildcard
// after it, and no directory is entered or created for either.
TEST_F(DiskObject, CreateDirectoryTreeOfWhatCannotBeQualifiedCallsNothing) {
    EXPECT_FALSE(disk.CreateDirectoryTree(L""));
    EXPECT_TRUE(platform.fileCalls.empty());
    EXPECT_FALSE(disk.CreateDirectoryTree(L"new*dir"));
    EXPECT_EQ(platform.fileCalls, std::vector<std::wstring>{L"currentDirectory()"});
}

// Adds source files to the base machine. Two of them are called report.txt in different folders,
// so that their copies meet in one destination.
class CopyFilesInto : public DiskObject {
protected:
    CopyFilesInto() {
        machine.addFile(L"D:\\docs\\report.txt", "report");
        machine.addFile(L"D:\\work\\proj\\notes\\b.txt", "notes b");
        machine.addFile(L"D:\\other\\report.txt", "other report");
    }

    std::vector<std::wstring> copies() {
        std::vector<std::wstring> calls = changingCalls();
        // Searching backwards from position 0 can match at the start alone, which makes rfind a
        // prefix test. Taking the list from changingCalls also empties the log.
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::wstring& call) { return call.rfind(L"copyFile(", 0) != 0; }),
                    calls.end());
        return calls;
    }
};

// The empty entry in the middle is skipped without failing the call, and the relative source is
// logged in its qualified form. The inbox does not exist beforehand, so it has to be created
// before the first copy.
TEST_F(CopyFilesInto, CopiesEachEntryUnderItsOwnName) {
    EXPECT_TRUE(disk.CopyFilesInto({L"D:\\docs\\report.txt", L"", L"notes/b.txt"}, L"E:/inbox"));
    EXPECT_EQ(copies(), (std::vector<std::wstring>{
                            L"copyFile(D:\\docs\\report.txt, E:\\inbox\\report.txt)",
                            L"copyFile(D:\\work\\proj\\notes\\b.txt, E:\\inbox\\b.txt)",
                        }));
    EXPECT_EQ(*machine.fileBytes(L"E:\\inbox\\report.txt"), "report");
    EXPECT_EQ(*machine.fileBytes(L"E:\\inbox\\b.txt"), "notes b");
    EXPECT_EQ(platform.currentDirectoryPath, kProject);
}

// The file is replaced twice, from stale to report and then to other report, so neither an older
// file nor a copy from the same call blocks the next one.
TEST_F(CopyFilesInto, LaterEntryOfTheSameNameReplacesTheEarlier) {
    machine.addFile(L"E:\\inbox\\report.txt", "stale");
    EXPECT_TRUE(disk.CopyFilesInto({L"D:\\docs\\report.txt", L"D:\\other\\report.txt"}, L"E:\\inbox"));
    EXPECT_EQ(*machine.fileBytes(L"E:\\inbox\\report.txt"), "other report");
}

// The list has two entries, so it does not count as empty: the destination is made and the call
// succeeds with nothing to copy.
TEST_F(CopyFilesInto, OnlyEmptyEntriesCreateTheDestination) {
    EXPECT_TRUE(disk.CopyFilesInto({L"", L""}, L"E:\\inbox\\deep"));
    EXPECT_TRUE(machine.isDirectory(L"E:\\inbox\\deep"));
    EXPECT_TRUE(copies().empty());
}

// A list of size zero returns false before the file system is touched, unlike a list of empty
// strings.
TEST_F(CopyFilesInto, EmptyListDoesNothing) {
    EXPECT_FALSE(disk.CopyFilesInto({}, L"E:\\inbox"));
    EXPECT_TRUE(platform.fileCalls.empty());
    EXPECT_FALSE(machine.isDirectory(L"E:\\inbox"));
}

// The failing entry stands between two good ones: the first copy is kept, the failed attempt is
// still logged, and the third entry is not tried. There is no rollback, so a false result can
// leave part of the files behind.
TEST_F(CopyFilesInto, StopsAtTheFirstFailedCopy) {
    struct Case {
        std::wstring failing;
        std::wstring failedCopy;
    };
    const Case cases[] = {
        {L"D:\\docs\\missing.txt", L"copyFile(D:\\docs\\missing.txt, E:\\inbox\\missing.txt)"},
        {L"D:\\docs", L"copyFile(D:\\docs, E:\\inbox\\docs)"},
        // No usable name: the target is the destination itself.
        {L"a*.txt", L"copyFile(D:\\work\\proj\\a*.txt, E:\\inbox\\)"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(disk.CopyFilesInto({L"D:\\docs\\report.txt", c.failing, L"notes\\b.txt"}, L"E:\\inbox"))
            << c.failing;
        EXPECT_EQ(copies(), (std::vector<std::wstring>{L"copyFile(D:\\docs\\report.txt, E:\\inbox\\report.txt)",
                                                       c.failedCopy}))
            << c.failing;
        EXPECT_TRUE(machine.isFile(L"E:\\inbox\\report.txt"));
        EXPECT_FALSE(machine.isFile(L"E:\\inbox\\b.txt"));
        EXPECT_EQ(platform.currentDirectoryPath, kProject);
    }
}

// The destination is settled before the first copy, whether it fails on a file in its way, on the
// character rule or on a missing drive.
TEST_F(CopyFilesInto, DestinationThatCannotBeMadeGetsNoCopies) {
    machine.addFile(L"E:\\taken", "x");
    for (const wchar_t* destination : {L"E:\\taken\\inbox", L"E:\\in*box", L"Q:\\inbox"}) {
        EXPECT_FALSE(disk.CopyFilesInto({L"D:\\docs\\report.txt"}, destination)) << destination;
        EXPECT_TRUE(copies().empty()) << destination;
    }
}

}  // namespace
}  // namespace corvane
