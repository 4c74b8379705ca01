#include "handoff/command_line.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Tokens = std::vector<std::wstring>;

TEST(CommandLineTail, SkipsTheProgramNameAndWhatFollowsIt) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"corvane.exe -I a.txt", L"-I a.txt"},
        {L"\"C:\\Program Files\\App\\bin\\corvane.exe\"  \t-I a.txt", L"-I a.txt"},
        {L"C:\\Pro\"gram Fi\"les\\corvane.exe -I x", L"-I x"},  // quotes may open mid-name
        {L"\"unclosed name -I x", L""},
        {L"corvane.exe", L""},
        {L"corvane.exe   ", L""},
        {L"corvane.exe\x01\x1f\x20-I", L"-I"},
        {L"", L""},
    };
    for (const auto& [line, tail] : cases) EXPECT_EQ(commandLineTail(line), tail) << line;
}

TEST(SplitTokens, FollowsTheQuotingRules) {
    const std::pair<std::wstring, Tokens> cases[] = {
        {L"", {}},
        {L" \t\r\n ", {}},
        {L"-I D:\\docs\\a.txt", {L"-I", L"D:\\docs\\a.txt"}},
        {L"  a  \t b\n", {L"a", L"b"}},
        {L"\"D:\\My Files\\a b.txt\"", {L"D:\\My Files\\a b.txt"}},
        {L"'D:\\My Files\\a b.txt'", {L"D:\\My Files\\a b.txt"}},
        {L"\"a\"\"b\"", {L"a\"b"}},          // doubled double quote
        {L"'it''s'", {L"it's"}},              // doubled single quote
        {L"\"it's\" 'say \"hi\"'", {L"it's", L"say \"hi\""}},
        {L"\"abc\"def", {L"abc", L"def"}},    // a closing quote ends the token
        {L"ab\"xy z\"", {L"ab\"xy", L"z\""}},  // quotes inside a bare token are ordinary
        {L"\"\"", {L""}},                      // empty quoted token
        {L"'' x", {L"", L"x"}},
        {L"\"D:\\dir\\\"", {L"D:\\dir\\"}},    // a backslash escapes nothing
        {L"\"D:\\a b", {L"D:\\a b"}},          // unclosed quote ends with the text
        {L"\"a\"\"", {L"a\""}},
        {L"a\vb\fc", {L"a\vb\fc"}},            // vertical tab and form feed are ordinary
        {std::wstring(L"a\0b", 3), {L"a"}},    // a NUL ends the text
        {L"\u0416\u6587\U0001F600.txt", {L"\u0416\u6587\U0001F600.txt"}},
    };
    for (const auto& [tail, tokens] : cases) EXPECT_EQ(splitTokens(tail), tokens) << tail;
}

TEST(SplitTokens, KeepsEveryTokenOfAnyLength) {
    std::wstring tail;
    for (int i = 0; i < 5000; ++i) tail += L"t" + std::to_wstring(i) + L" ";
    const std::wstring huge(70000, L'x');
    tail += huge;
    const Tokens tokens = splitTokens(tail);
    ASSERT_EQ(tokens.size(), 5001u);
    EXPECT_EQ(tokens[4999], L"t4999");
    EXPECT_EQ(tokens.back(), huge);
}

TEST(ScanFileOptions, TakesTheTokenAfterEachDashI) {
    const std::pair<Tokens, Tokens> cases[] = {
        {{}, {}},
        {{L"-I", L"a.txt"}, {L"a.txt"}},
        {{L"-I", L"a.txt", L"-I", L"a.txt"}, {L"a.txt", L"a.txt"}},
        {{L"-x", L"-I", L"b", L"c", L"-I", L"d"}, {L"b", L"d"}},
        {{L"-I"}, {}},                              // "-I" last
        {{L"-I", L"-I", L"x.txt"}, {L"-I"}},        // the path may itself be "-I"
        {{L"-i", L"a.txt"}, {}},                    // case counts
        {{L"-Ia.txt"}, {}},                         // joined to its path: not an option
        {{L"-I", L""}, {L""}},                      // an empty path is kept
    };
    for (const auto& [tokens, files] : cases) {
        Tokens list{L"earlier"};
        scanFileOptions(tokens, list);
        Tokens expected{L"earlier"};
        expected.insert(expected.end(), files.begin(), files.end());
        EXPECT_EQ(list, expected);
    }
}

TEST(TokenizeCommandLine, CollectsDocumentsInCommandLineOrder) {
    std::vector<std::wstring> files;
    tokenizeCommandLine(L"-I \"D:\\My Files\\a b.txt\" -v -I 'c.txt' \"abc\"def -I \"\"", files);
    EXPECT_EQ(files, (Tokens{L"D:\\My Files\\a b.txt", L"c.txt", L""}));
}

}  // namespace
}  // namespace corvane
