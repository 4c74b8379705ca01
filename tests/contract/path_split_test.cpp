// Our path split against the Windows runtime's: under Wine the same table is
// compared with the runtime's own split; natively it runs against the
// expected parts alone.
#include "disk/path_split.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <stdlib.h>
#endif

namespace corvane {
namespace {

struct SplitCase {
    std::wstring path;
    PathParts parts;
};

// The four parts in order, for comparing and printing.
std::vector<std::wstring> partsOf(const PathParts& parts) {
    return {parts.drive, parts.directory, parts.name, parts.extension};
}

// The longest part the runtime's split takes, less its terminator.
const std::size_t kLongestPart = 255;

const std::wstring kLongestDirectory = L"\\" + std::wstring(kLongestPart - 2, L'd') + L"\\";
const std::wstring kLongestName(kLongestPart, L'n');
const std::wstring kLongestExtension = L"." + std::wstring(kLongestPart - 1, L'e');

std::vector<SplitCase> partsThatFit() {
    return {
        {L"C:\\dir\\sub\\file.tar.gz", {L"C:", L"\\dir\\sub\\", L"file.tar", L".gz"}},
        {L"D:\\x\\", {L"D:", L"\\x\\", L"", L""}},
        {L".profile", {L"", L"", L"", L".profile"}},
        {L"a.b\\c", {L"", L"a.b\\", L"c", L""}},
        {L"..\\docs\\a.txt", {L"", L"..\\docs\\", L"a", L".txt"}},
        {L"\\\\srv\\share\\in\\a.txt", {L"", L"\\\\srv\\share\\in\\", L"a", L".txt"}},
        {L"", {L"", L"", L"", L""}},
        {L"C:", {L"C:", L"", L"", L""}},
        {L"C:a.txt", {L"C:", L"", L"a", L".txt"}},
        {L"C:\\", {L"C:", L"\\", L"", L""}},
        {L"a/b\\c.d", {L"", L"a/b\\", L"c", L".d"}},  // both separators, kept as written
        {L"C:/x/y", {L"C:", L"/x/", L"y", L""}},
        {L"..", {L"", L"", L".", L"."}},
        {L"a.", {L"", L"", L"a", L"."}},
        {L"a.b.c", {L"", L"", L"a.b", L".c"}},
        {L"1:x", {L"1:", L"", L"x", L""}},  // any first character makes a drive
        {L":", {L"", L"", L":", L""}},
        {L"C:\\f.txt:s", {L"C:", L"\\", L"f", L".txt:s"}},
        {L"\\\\srv\\share", {L"", L"\\\\srv\\", L"share", L""}},
        {L"C:" + kLongestDirectory + L"a.txt", {L"C:", kLongestDirectory, L"a", L".txt"}},
        {L"C:\\" + kLongestName, {L"C:", L"\\", kLongestName, L""}},
        {L"C:\\a" + kLongestExtension, {L"C:", L"\\", L"a", kLongestExtension}},
    };
}

// Longer parts than the runtime takes: ours are kept whole.
std::vector<SplitCase> partsTooLong() {
    const std::wstring directory = L"\\" + std::wstring(kLongestPart - 1, L'd') + L"\\";
    const std::wstring name(kLongestPart + 1, L'n');
    const std::wstring extension = L"." + std::wstring(kLongestPart, L'e');
    return {
        {L"C:" + directory + L"a.txt", {L"C:", directory, L"a", L".txt"}},
        {L"C:\\" + name + L".txt", {L"C:", L"\\", name, L".txt"}},
        {L"x" + extension, {L"", L"", L"x", extension}},
        {L"rel\\" + name, {L"", L"rel\\", name, L""}},
    };
}

TEST(PathSplit, CutsIntoDriveDirectoryNameAndExtension) {
    for (const SplitCase& c : partsThatFit()) EXPECT_EQ(partsOf(splitPath(c.path)), partsOf(c.parts)) << c.path;
}

TEST(PathSplit, KeepsLongPartsWhole) {
    for (const SplitCase& c : partsTooLong()) EXPECT_EQ(partsOf(splitPath(c.path)), partsOf(c.parts)) << c.path;
}

#ifdef _WIN32

PathParts runtimeSplit(const std::wstring& path) {
    // Room for any part, so that a runtime that copied a long part whole
    // would show it rather than write past the buffers.
    static wchar_t drive[4096], directory[4096], name[4096], extension[4096];
    _wsplitpath(path.c_str(), drive, directory, name, extension);
    return {drive, directory, name, extension};
}

TEST(PathSplit, AgreesWithTheRuntimeWherePartsFit) {
    for (const SplitCase& c : partsThatFit())
        EXPECT_EQ(partsOf(splitPath(c.path)), partsOf(runtimeSplit(c.path))) << c.path;
}

// The runtime gives four empty parts when one is too long, which would make a
// long path look like an empty one; ours keeps them (above).
TEST(PathSplit, RuntimeEmptiesEveryPartWhenOneIsTooLong) {
    for (const SplitCase& c : partsTooLong()) EXPECT_EQ(partsOf(runtimeSplit(c.path)), partsOf({})) << c.path;
}

#endif

}  // namespace
}  // namespace corvane
