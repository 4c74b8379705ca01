// The launcher's command line: documents follow "-I", every other token is
// passed over. The rules work on UTF-16 code units, so a document's name
// arrives whole whatever characters it holds.
#pragma once

#include <string>
#include <vector>

namespace corvane {

// The command line less the program's own name and the blanks and control
// characters behind it. The name ends at the first character of code 32 or
// less outside double quotes; each double quote opens or closes quoting.
std::wstring commandLineTail(const std::wstring& commandLine);

// Splits the tail into tokens: blanks (space, tab, LF, CR) separate; a token
// that begins with a double or single quote runs to the matching quote, a
// doubled quote inside standing for one; quotes inside a bare token are
// ordinary characters; an unclosed quoted token ends with the text.
std::vector<std::wstring> splitTokens(const std::wstring& tail);

// Appends the token after each "-I" to the file list, in order.
void scanFileOptions(const std::vector<std::wstring>& tokens, std::vector<std::wstring>& fileList);

// Splits the tail and appends every path that follows "-I" to the file list.
void tokenizeCommandLine(const std::wstring& tail, std::vector<std::wstring>& fileList);

}  // namespace corvane
