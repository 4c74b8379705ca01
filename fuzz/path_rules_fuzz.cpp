// The path rules on any path, over the in-memory machine: the split, the
// qualification of file and directory paths, the file name, the directory
// probe, the tree creation and a copy. Every operation must put the current
// directory back and give back paths with backslashes only.
//
// Input: the first byte picks the current directory (its bit 2 turns long
// paths on, as a long current directory needs); every further byte is
// one character of the path (its code is the byte's value), so that the
// fuzzer reaches separators, dots, colons and wildcards quickly.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk/disk_object.h"
#include "disk/path_split.h"
#include "fuzz/require.h"
#include "platform/fake/fake_platform.h"

namespace {

using corvane::CDiskObject;
using corvane::fake::FakeMachine;
using corvane::fake::FakePlatform;

const std::wstring kDeep = L"D:\\work\\" + std::wstring(280, L'd');
const std::wstring kInbox = L"E:\\inbox";

void requireBackslashesOnly(const std::wstring& path) {
    REQUIRE(path.find(L'/') == std::wstring::npos);
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:" followed by anything but a separator: relative to that drive's own
// current directory, which the rules do not qualify.
bool isDriveRelative(const std::wstring& path) {
    return path.size() >= 2 && path[1] == L':' && (path.size() == 2 || !isSeparator(path[2]));
}

void checkSplit(const std::wstring& path) {
    const corvane::PathParts parts = corvane::splitPath(path);
    REQUIRE(parts.drive + parts.directory + parts.name + parts.extension == path);
    REQUIRE(parts.drive.empty() || (parts.drive.size() == 2 && parts.drive[1] == L':'));
    REQUIRE(parts.directory.empty() || isSeparator(parts.directory.back()));
    REQUIRE((parts.name + parts.extension).find_first_of(L"\\/") == std::wstring::npos);
    REQUIRE(parts.extension.empty() ||
            (parts.extension[0] == L'.' && parts.extension.find(L'.', 1) == std::wstring::npos));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::wstring path;
    for (std::size_t i = 1; i < size; ++i) path.push_back(static_cast<wchar_t>(data[i]));
    checkSplit(path);

    FakeMachine machine;
    for (const wchar_t* volume : {L"C:", L"D:", L"E:", L"\\\\srv\\share"})
        machine.addVolume(volume);
    machine.addDirectory(L"D:\\work\\proj\\sub");
    machine.addDirectory(L"\\\\srv\\share\\dir");
    machine.addDirectory(kDeep);
    machine.addFile(L"D:\\work\\proj\\a.txt", "document");
    machine.addFile(L"D:\\docs\\b.txt", "other");
    machine.addDirectory(L"D:\\locked");
    machine.denyAccess(L"D:\\locked");
    FakePlatform platform(machine);
    const wchar_t* const currentDirectories[] = {L"D:\\work\\proj", L"D:\\", L"\\\\srv\\share\\dir",
                                                 kDeep.c_str()};
    const std::wstring start = currentDirectories[data[0] % 4];
    platform.currentDirectoryPath = start;
    platform.longPaths = (data[0] & 4) != 0 || start == kDeep;
    CDiskObject disk(platform);

    // Qualification gives backslashes, keeps the current directory, and a
    // qualified path stays as it is.
    std::wstring file = path;
    const bool fileOk = disk.ResolveFilePath(file);
    REQUIRE(platform.currentDirectoryPath == start);
    requireBackslashesOnly(file);
    // The drive is whatever stands before a colon in second place; the rest
    // of an accepted path holds no wildcard.
    if (fileOk)
        REQUIRE(file.find_first_of(L"*?", corvane::splitPath(file).drive.size()) ==
                std::wstring::npos);
    std::wstring again = file;
    REQUIRE(disk.ResolveFilePath(again) == fileOk && again == file);

    std::wstring directory = path;
    const bool directoryOk = disk.ResolveDirectoryPath(directory);
    REQUIRE(platform.currentDirectoryPath == start);
    requireBackslashesOnly(directory);
    REQUIRE(directory.empty() || directory.back() == L'\\');
    // A path beginning with two backslashes is taken as it stands, so only a
    // qualified network path can change its verdict.
    again = directory;
    const bool againOk = disk.ResolveDirectoryPath(again);
    REQUIRE(again == directory);
    REQUIRE(againOk == directoryOk || directory.rfind(L"\\\\", 0) == 0);

    const std::wstring name = disk.ExtractFileName(path);
    REQUIRE(platform.currentDirectoryPath == start);
    REQUIRE(name.find_first_of(L"\\/") == std::wstring::npos);
    if (!name.empty())
        REQUIRE(fileOk && file.size() > name.size() &&
                file.compare(file.size() - name.size(), name.size(), name) == 0);

    // Probing changes nothing; creating adds directories only, and what it
    // reports as made can then be entered.
    const std::map<std::wstring, FakeMachine::Node> before = machine.nodes;
    const bool existed = disk.ProbeDirectory(path);
    REQUIRE(platform.currentDirectoryPath == start);
    REQUIRE(machine.nodes.size() == before.size());
    const bool created = disk.CreateDirectoryTree(path);
    REQUIRE(platform.currentDirectoryPath == start);
    for (const auto& [key, node] : machine.nodes) {
        const auto earlier = before.find(key);
        if (earlier == before.end())
            REQUIRE(node.directory && !node.denied);
        else
            REQUIRE(node.directory == earlier->second.directory &&
                    node.bytes == earlier->second.bytes);
    }
    // Left out: a drive-relative path, which the tree creation builds from
    // the drive's root, and the bare root of a network current directory,
    // which it builds from nothing and so cannot enter.
    if (!isDriveRelative(path) && directory.find_first_not_of(L'\\') != std::wstring::npos) {
        if (existed) REQUIRE(created);
        REQUIRE(disk.ProbeDirectory(path) == created);
        REQUIRE(platform.currentDirectoryPath == start);
    }

    // A copy into the inbox puts the document there under its name, whole.
    const bool copied = disk.CopyFilesInto({path}, kInbox);
    REQUIRE(platform.currentDirectoryPath == start);
    if (copied && !path.empty()) {
        REQUIRE(!name.empty());
        const std::string* bytes = machine.fileBytes(kInbox + L"\\" + name);
        REQUIRE(bytes != nullptr && (*bytes == "document" || *bytes == "other"));
    }
    return 0;
}
