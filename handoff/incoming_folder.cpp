#include "handoff/incoming_folder.h"

namespace corvane {

std::wstring systemFolderOf(const std::wstring& appDataFolder, const std::wstring& dataFolder) {
    return appDataFolder + L'\\' + dataFolder + L"\\system";
}

std::wstring incomingFolderOf(const std::wstring& appDataFolder, const std::wstring& dataFolder) {
    return systemFolderOf(appDataFolder, dataFolder) + L"\\incoming";
}

void handOffFiles(SystemServices& system, CDiskObject& disk, const std::wstring& dataFolder,
                  const std::vector<std::wstring>& fileList) {
    // Without the user's folder there is no safe place to put the documents:
    // an empty folder path would make the incoming folder relative to wherever
    // the launcher was started.
    const std::optional<std::wstring> appData = system.appDataFolder();
    if (!appData) return;
    const std::wstring incoming = incomingFolderOf(*appData, dataFolder);
    if (!disk.ProbeDirectory(incoming)) disk.CreateDirectoryTree(incoming);
    disk.CopyFilesInto(fileList, incoming);
}

}  // namespace corvane
