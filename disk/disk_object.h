// The launcher's one layer over the file system: it qualifies paths, probes
// and creates directories and copies files. Every operation reports by its
// result alone: no message, no log, no exception.
//
// Paths may use "/" or "\"; every path given back uses "\". The operations
// move the process's current directory while they work (parent steps, probes,
// level-by-level creation) and always put it back before they return.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvane {

class CDiskObject {
  public:
    explicit CDiskObject(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

    // Makes a file path absolute, in place: a drive-qualified path keeps its
    // form, a network path stays as it is, "..\" steps go up from the current
    // directory, "\x" takes the current drive and anything else goes below the
    // current directory. False when the directory part, name or extension
    // holds ":", "*" or "?"; the path is rewritten all the same.
    bool ResolveFilePath(std::wstring& path);

    // As ResolveFilePath for a directory, which then ends in "\" (an empty
    // path becomes the current directory). A path beginning with "\\" is
    // taken as a network path as it stands and always gives true.
    bool ResolveDirectoryPath(std::wstring& path);

    // The text after the last "\" of the qualified path; empty when the path
    // fails qualification or names no file.
    std::wstring ExtractFileName(const std::wstring& path);

    // True when the path names a directory that can be made current.
    bool ProbeDirectory(const std::wstring& path);

    // Creates every missing level of the directory from the top down; true
    // when the directory can be entered at the end.
    bool CreateDirectoryTree(const std::wstring& path);

    // Creates the destination, then copies each non-empty entry into it under
    // its own name, replacing what is there, in order. True when the
    // destination exists and every copy succeeded; stops at the first failure.
    // An empty list gives false.
    bool CopyFilesInto(const std::vector<std::wstring>& files, const std::wstring& destination);

  private:
    FileSystem& fileSystem_;
};

}  // namespace corvane
