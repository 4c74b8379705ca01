// Documents reach the Java application through a per-user incoming folder.
#pragma once

#include <string>
#include <vector>

#include "disk/disk_object.h"
#include "platform/platform.h"

namespace corvane {

// "<application-data folder>\<data folder>\system": the launcher's folder of
// the user, the data folder being the product's (".corvane").
std::wstring systemFolderOf(const std::wstring& appDataFolder, const std::wstring& dataFolder);

// "<application-data folder>\<data folder>\system\incoming".
std::wstring incomingFolderOf(const std::wstring& appDataFolder, const std::wstring& dataFolder);

// Copies the listed documents into the incoming folder, creating it first.
// Failures are silent; when the application-data folder is not known,
// nothing is copied.
void handOffFiles(SystemServices& system, CDiskObject& disk, const std::wstring& dataFolder,
                  const std::vector<std::wstring>& fileList);

}  // namespace corvane
