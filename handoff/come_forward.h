// A follower without documents asks the running application to come to the
// front through a file beside the incoming folder. With documents it writes
// nothing: the documents are the signal.
#pragma once

#include <string>

#include "disk/disk_object.h"
#include "platform/platform.h"

namespace corvane {

// "<application-data folder>\<data folder>\system\incoming.come-forward".
std::wstring comeForwardRequestOf(const std::wstring& appDataFolder, const std::wstring& dataFolder);

// Leaves the request, creating its folder when it is missing. The file is
// made under another name and then moved into place, so the application
// never finds it open. Failures are silent.
void requestComeForward(SystemServices& system, FileSystem& files, CDiskObject& disk,
                        const std::wstring& dataFolder);

}  // namespace corvane
