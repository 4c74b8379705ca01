/*
 * Gives tests a view of the incoming folder under the user's application data and a fixture that
 * starts each test from a known state. The fixture clears .corvane before and after a test, writes
 * a boot file and creates docs, where documents are placed before their full paths go to a
 * launcher.
 */
#include "incoming.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

namespace corvane::e2e {

std::wstring appDataFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, FALSE);
    return folder;
}

std::wstring incomingFolder() { return appDataFolder() + L"\\.corvane\\system\\incoming"; }

std::vector<std::wstring> incomingNames() { return fileNames(incomingFolder()); }

std::vector<std::wstring> fileNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A missing folder and an empty one both give an empty list.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // This also drops the "." and ".." entries.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // The search order depends on the file system; sorting lets tests compare against fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string incomingBytes(const std::wstring& name) { return readBytes(incomingFolder() + L"\\" + name); }

WithDocuments::WithDocuments() {
    // Clears what an interrupted earlier run may have left behind.
    removeTree(appDataFolder() + L"\\.corvane");
    installation.writeBoot(goodBoot());
    installation.makeDirectory(L"docs");
}

WithDocuments::~WithDocuments() { removeTree(appDataFolder() + L"\\.corvane"); }

std::string WithDocuments::goodBoot() const {
    const std::wstring& root = installation.root();
    return "install_dir=" + std::string(root.begin(), root.end()) + "\nlib-classpath=lib\\a.jar\n";
}

std::wstring WithDocuments::document(const std::wstring& relative, const std::string& bytes) const {
    installation.writeFile(L"docs\\" + relative, bytes);
    return installation.path(L"docs\\" + relative);
}

}  // namespace corvane::e2e
