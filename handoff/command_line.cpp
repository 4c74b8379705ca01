/*
 * Turns a raw command line into document paths: commandLineTail drops the program name,
 * splitTokens cuts the rest into tokens, and scanFileOptions picks the token behind each "-I".
 * tokenizeCommandLine joins the last two steps and so expects a tail. No state is kept between
 * calls, and the file list is appended to, not cleared.
 */
#include "handoff/command_line.h"

namespace corvane {

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }
bool isQuote(wchar_t c) { return c == L'"' || c == L'\''; }

// Reads a quoted token whose opening quote stands at `position`; returns the
// position behind its closing quote (or the end of the text).
std::size_t readQuoted(const std::wstring& text, std::size_t position, std::wstring& token) {
    // The opening quote decides which character closes the token: "it's" keeps its single quote,
    // and "a""b" gives a"b.
    const wchar_t quote = text[position++];
    while (position < text.size()) {
        const wchar_t c = text[position];
        if (c != quote) {
            token.push_back(c);
            ++position;
        } else if (position + 1 < text.size() && text[position + 1] == quote) {
            token.push_back(quote);  // a doubled quote stands for one
            position += 2;
        } else {
            return position + 1;
        }
    }
    return position;
}

}  // namespace

std::wstring commandLineTail(const std::wstring& commandLine) {
    std::size_t position = 0;
    bool quoted = false;
    // With "C:\My Apps\x.exe" -I a, the blank inside the quotes is passed and the loop stops at
    // the one behind the closing quote.
    for (; position < commandLine.size(); ++position) {
        const wchar_t c = commandLine[position];
        if (c == L'"')
            quoted = !quoted;
        else if (c <= L' ' && !quoted)
            break;
    }
    // A NUL ends the name above but is not skipped here, so the tail then begins with it and
    // splits into no tokens.
    while (position < commandLine.size() && commandLine[position] >= 1 &&
           commandLine[position] <= L' ')
        ++position;
    return commandLine.substr(position);
}

std::vector<std::wstring> splitTokens(const std::wstring& commandTail) {
    // A NUL ends the text, as it ends the command line.
    const std::wstring tail(commandTail.c_str());
    std::vector<std::wstring> tokens;
    std::size_t position = 0;
    while (position < tail.size()) {
        if (isBlank(tail[position])) {
            ++position;
            continue;
        }
        std::wstring token;
        if (isQuote(tail[position])) {
            position = readQuoted(tail, position, token);
        } else {
            while (position < tail.size() && !isBlank(tail[position]))
                token.push_back(tail[position++]);
        }
        // Empty tokens are kept: "" behind "-I" puts an empty path in the list.
        tokens.push_back(std::move(token));
    }
    return tokens;
}

void scanFileOptions(const std::vector<std::wstring>& tokens, std::vector<std::wstring>& fileList) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] != L"-I") continue;
        if (i + 1 == tokens.size()) return;  // "-I" last: nothing follows
        // Stepping over the path keeps it from being read as an option: -I -I a lists "-I" and
        // passes over a.
        fileList.push_back(tokens[++i]);
    }
}

void tokenizeCommandLine(const std::wstring& tail, std::vector<std::wstring>& fileList) {
    scanFileOptions(splitTokens(tail), fileList);
}

}  // namespace corvane
