#include "handoff/come_forward.h"

#include "handoff/incoming_folder.h"

namespace corvane {

std::wstring comeForwardRequestOf(const std::wstring& appDataFolder) {
    return incomingFolderOf(appDataFolder) + L".come-forward";
}

void requestComeForward(SystemServices& system, FileSystem& files, CDiskObject& disk) {
    const std::optional<std::wstring> appData = system.appDataFolder();
    if (!appData) return;
    const std::wstring request = comeForwardRequestOf(*appData);
    const std::wstring unfinished = request + L".part";
    if (!files.createEmptyFile(unfinished)) {
        // The folder is missing until the first document arrived.
        disk.CreateDirectoryTree(systemFolderOf(*appData));
        if (!files.createEmptyFile(unfinished)) return;
    }
    files.moveFile(unfinished, request);
}

}  // namespace corvane
