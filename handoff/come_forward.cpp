/*
 * Leaves a request as an empty file whose path is the incoming folder's plus a suffix: it is
 * created under a ".part" name, and a move then gives it the final one.
 */
#include "handoff/come_forward.h"

#include "handoff/incoming_folder.h"

namespace corvane {

std::wstring comeForwardRequestOf(const std::wstring& appDataFolder, const std::wstring& dataFolder) {
    return incomingFolderOf(appDataFolder, dataFolder) + L".come-forward";
}

void requestComeForward(SystemServices& system, FileSystem& files, CDiskObject& disk,
                        const std::wstring& dataFolder) {
    const std::optional<std::wstring> appData = system.appDataFolder();
    if (!appData) return;
    const std::wstring request = comeForwardRequestOf(*appData, dataFolder);
    const std::wstring unfinished = request + L".part";
    if (!files.createEmptyFile(unfinished)) {
        // The folder is missing until the first document arrived.
        disk.CreateDirectoryTree(systemFolderOf(*appData, dataFolder));
        // One retry is all: if this fails too, there is nothing to move.
        if (!files.createEmptyFile(unfinished)) return;
    }
    files.moveFile(unfinished, request);
}

}  // namespace corvane
