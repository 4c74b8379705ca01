#include "disk/path_split.h"

namespace corvane {

PathParts splitPath(const std::wstring& path) {
    PathParts parts;
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == L':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    const std::size_t lastSeparator = path.find_last_of(L"\\/");
    std::size_t nameStart = start;
    if (lastSeparator != std::wstring::npos && lastSeparator >= start) {
        nameStart = lastSeparator + 1;
        parts.directory = path.substr(start, nameStart - start);
    }
    const std::size_t lastDot = path.find_last_of(L'.');
    const std::size_t extensionStart =
        lastDot != std::wstring::npos && lastDot >= nameStart ? lastDot : path.size();
    parts.name = path.substr(nameStart, extensionStart - nameStart);
    parts.extension = path.substr(extensionStart);
    return parts;
}

}  // namespace corvane
