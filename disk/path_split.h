// Cutting a path into drive, directory part, name and extension, by the rules
// of the Windows runtime's path split. Pure text work: no system call.
#pragma once

#include <string>

namespace corvane {

struct PathParts {
    std::wstring drive;      // "C:" when the second character is ":", else empty
    std::wstring directory;  // up to and including the last "\" or "/"
    std::wstring name;       // what follows the directory part, less the extension
    std::wstring extension;  // from the last "." after the directory part, dot included
};

// Unlike the runtime's split, no part has a length limit: a directory part,
// name or extension of more than 255 characters is given whole rather than
// turned into four empty parts, so that a long path is never mistaken for an
// empty one.
PathParts splitPath(const std::wstring& path);

}  // namespace corvane
