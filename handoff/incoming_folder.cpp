#include "handoff/incoming_folder.h"

namespace corvane {

std::wstring systemFolderOf(const std::wstring& appDataFolder) {
    return appDataFolder + L"\\.corvane\\system";
}

std::wstring incomingFolderOf(const std::wstring& appDataFolder) {
    return systemFolderOf(appDataFolder) + L"\\incoming";
}

void handOffFiles(SystemServices& system, CDiskObject& disk,
                  const std::vector<std::wstring>& fileList) {
    // Without the user's folder there is no safe place to put the documents:
    // an empty folder path would make the incoming folder relative to wherever
    // the launcher was started.
    const std::optional<std::wstring> appData = system.appDataFolder();
    if (!appData) return;
    const std::wstring incoming = incomingFolderOf(*appData);
    if (!disk.ProbeDirectory(incoming)) disk.CreateDirectoryTree(incoming);
    disk.CopyFilesInto(fileList, incoming);
}

}  // namespace corvane
