// File helpers for the Windows-side tests: fixtures are laid out and looked
// at directly, without the code under test.
#pragma once

#include <string>

namespace corvane::testing_support {

// Removes a file or a folder with everything in it, read-only files included.
void removeTree(const std::wstring& path);
// The file's bytes, or an empty text when it cannot be read.
std::string readBytes(const std::wstring& path);
// Writes the file, replacing it, and creates the folders above it that are
// missing. Throws when it cannot.
void writeBytes(const std::wstring& path, const std::string& bytes);
bool exists(const std::wstring& path);
// UTF-8 text as UTF-16.
std::wstring fromUtf8(const std::string& bytes);

}  // namespace corvane::testing_support
