#include "disk/disk_object.h"

#include <algorithm>

#include "disk/path_split.h"

namespace corvane {

namespace {

bool beginsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

bool isNetworkDirectoryPart(const std::wstring& directory) {
    return directory.size() > 2 && beginsWith(directory, L"\\\\");
}

// A part of a path may not hold a drive colon, a stream colon or a wildcard.
bool isAcceptablePart(const std::wstring& part) {
    return part.find_first_of(L":*?") == std::wstring::npos;
}

std::wstring driveOf(const std::wstring& directory) {
    return directory.size() >= 2 && directory[1] == L':' ? directory.substr(0, 2) : std::wstring();
}

void useBackslashes(std::wstring& path) { std::replace(path.begin(), path.end(), L'/', L'\\'); }

}  // namespace

bool CDiskObject::ResolveFilePath(std::wstring& path) {
    useBackslashes(path);
    const PathParts parts = splitPath(path);
    if (parts.drive.empty()) {
        // The current directory is read whole, however long it is.
        const std::wstring start = fileSystem_.currentDirectory();
        if (isNetworkDirectoryPart(parts.directory)) {
            // Already absolute.
        } else if (parts.directory.size() > 2 && beginsWith(parts.directory, L"..\\")) {
            // The system walks the parent steps, so that a step at a root stays there.
            std::wstring rest = parts.directory;
            while (beginsWith(rest, L"..\\")) {
                fileSystem_.setCurrentDirectory(L"..");
                rest.erase(0, 3);
            }
            path = fileSystem_.currentDirectory() + L"\\" + rest + parts.name + parts.extension;
            fileSystem_.setCurrentDirectory(start);
        } else if (!parts.directory.empty() && parts.directory[0] == L'\\') {
            path = driveOf(start) + path;
        } else {
            path = start + L"\\" + path;
        }
    }
    return isAcceptablePart(parts.directory) && isAcceptablePart(parts.name) &&
           isAcceptablePart(parts.extension);
}

bool CDiskObject::ResolveDirectoryPath(std::wstring& path) {
    useBackslashes(path);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    if (beginsWith(path, L"\\\\")) return true;
    return ResolveFilePath(path);
}

std::wstring CDiskObject::ExtractFileName(const std::wstring& path) {
    std::wstring qualified = path;
    if (!ResolveFilePath(qualified)) return {};
    const std::size_t lastBackslash = qualified.find_last_of(L'\\');
    return lastBackslash == std::wstring::npos ? std::wstring()
                                               : qualified.substr(lastBackslash + 1);
}

bool CDiskObject::ProbeDirectory(const std::wstring& path) {
    if (path.empty()) return false;
    std::wstring qualified = path;
    if (!ResolveDirectoryPath(qualified)) return false;
    const std::wstring saved = fileSystem_.currentDirectory();
    const bool entered = fileSystem_.setCurrentDirectory(qualified);
    fileSystem_.setCurrentDirectory(saved);
    return entered;
}

bool CDiskObject::CreateDirectoryTree(const std::wstring& path) {
    if (path.empty()) return false;
    std::wstring qualified = path;
    if (!ResolveDirectoryPath(qualified)) return false;
    const PathParts parts = splitPath(qualified);
    const std::wstring saved = fileSystem_.currentDirectory();

    // Levels are built below the drive, below "\\server" for a network path,
    // or below nothing for a root-relative path on a network current directory.
    // Behind a drive, two backslashes are no server: a path qualified on a
    // drive root ("D:\\sub") has them.
    std::wstring root = parts.drive;
    std::wstring directory = parts.directory;
    if (root.empty() && isNetworkDirectoryPart(directory)) {
        const std::size_t serverEnd = directory.find(L'\\', 2);
        root = directory.substr(0, serverEnd);
        directory.erase(0, serverEnd + 1);
    }
    directory.erase(0, directory.find_first_not_of(L'\\'));

    // The levels below the root, top first; the last is the directory itself.
    std::vector<std::wstring> levels;
    std::wstring level = root;
    std::size_t componentStart = 0;
    for (std::size_t backslash = directory.find(L'\\'); backslash != std::wstring::npos;
         backslash = directory.find(L'\\', componentStart)) {
        level += L"\\" + directory.substr(componentStart, backslash - componentStart);
        levels.push_back(level);
        componentStart = backslash + 1;
    }

    // A tree that is there already (the incoming folder at every hand-off but
    // the first) needs no level made: entering it answers at once. Otherwise
    // each level is tried whether or not the one before it could be made: an
    // existing level fails to be created, which is fine, and the final probe
    // tells whether the whole tree is there.
    bool entered = fileSystem_.setCurrentDirectory(level);
    if (!entered) {
        for (const std::wstring& each : levels) {
            fileSystem_.setCurrentDirectory(each);
            fileSystem_.createDirectory(each);
        }
        entered = fileSystem_.setCurrentDirectory(level);
    }
    fileSystem_.setCurrentDirectory(saved);
    return entered;
}

bool CDiskObject::CopyFilesInto(const std::vector<std::wstring>& files,
                                const std::wstring& destination) {
    if (files.empty()) return false;
    // A destination that fails qualification fails the creation as well.
    std::wstring target = destination;
    ResolveDirectoryPath(target);
    if (!CreateDirectoryTree(target)) return false;
    bool copied = true;
    for (const std::wstring& entry : files) {
        if (entry.empty()) continue;
        std::wstring source = entry;
        ResolveFilePath(source);
        // A source without a usable name gets the destination itself as its
        // target, and that copy fails.
        copied = fileSystem_.copyFile(source, target + ExtractFileName(source));
        if (!copied) break;
    }
    return copied;
}

}  // namespace corvane
