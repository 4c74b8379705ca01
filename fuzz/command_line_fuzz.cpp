// The command-line rules on any UTF-16 text: from the whole command line,
// program name included, through its tail and tokens to the file list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/require.h"
#include "handoff/command_line.h"

namespace {

using Tokens = std::vector<std::wstring>;

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// The tokens written back as a command line, each quoted with the given quote
// doubled inside.
std::wstring quoted(const Tokens& tokens, wchar_t quote) {
    std::wstring line;
    for (const std::wstring& token : tokens) {
        line += L' ';
        line += quote;
        for (wchar_t c : token) {
            if (c == quote) line += quote;
            line += c;
        }
        line += quote;
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes make one UTF-16 code unit, low byte first, as Windows keeps it.
    std::wstring commandLine;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        commandLine.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

    // The tail is the end of the command line, without blanks or control characters in front.
    const std::wstring tail = corvane::commandLineTail(commandLine);
    REQUIRE(tail.size() <= commandLine.size());
    REQUIRE(commandLine.compare(commandLine.size() - tail.size(), tail.size(), tail) == 0);
    REQUIRE(tail.empty() || tail[0] == L'\0' || tail[0] > L' ');

    const Tokens tokens = corvane::splitTokens(tail);
    const std::wstring text(tail.c_str());  // a NUL ends the text
    std::size_t characters = 0;
    for (const std::wstring& token : tokens) {
        REQUIRE(token.find(L'\0') == std::wstring::npos);
        characters += token.size();
    }
    REQUIRE(characters <= text.size());

    // Without quotes the tokens are the runs of non-blank characters.
    if (text.find_first_of(L"\"'") == std::wstring::npos) {
        Tokens runs;
        for (std::size_t i = 0; i < text.size();) {
            if (isBlank(text[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && !isBlank(text[end])) ++end;
            runs.push_back(text.substr(i, end - i));
            i = end;
        }
        REQUIRE(tokens == runs);
    }

    // Every token survives being quoted and split again, with either quote.
    REQUIRE(corvane::splitTokens(quoted(tokens, L'"')) == tokens);
    REQUIRE(corvane::splitTokens(quoted(tokens, L'\'')) == tokens);

    // The file list only grows, by at most one path per two tokens, and the
    // same tokens written back give the same paths.
    Tokens files{L"earlier"};
    corvane::tokenizeCommandLine(tail, files);
    REQUIRE(!files.empty() && files[0] == L"earlier");
    REQUIRE(2 * (files.size() - 1) <= tokens.size());
    Tokens again{L"earlier"};
    corvane::tokenizeCommandLine(quoted(tokens, L'"'), again);
    REQUIRE(again == files);
    return 0;
}
