// Documents reach the Java application through a per-user incoming folder.
#pragma once

#include <string>
#include <vector>

#include "disk/disk_object.h"
#include "platform/platform.h"

namespace corvane {

// "<application-data folder>\.corvane\system": the launcher's folder of the user.
std::wstring systemFolderOf(const std::wstring& appDataFolder);

// "<application-data folder>\.corvane\system\incoming".
std::wstring incomingFolderOf(const std::wstring& appDataFolder);

// Copies the listed documents into the incoming folder, creating it first.
// Failures are silent; when the application-data folder is not known,
// nothing is copied.
void handOffFiles(SystemServices& system, CDiskObject& disk,
                  const std::vector<std::wstring>& fileList);

}  // namespace corvane
