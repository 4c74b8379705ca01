// The launch sequence: the process-wide objects and the entry's steps.
#pragma once

#include <string>
#include <vector>

#include "disk/disk_object.h"
#include "launcher/boot_file.h"
#include "launcher/instance_guard.h"
#include "launcher/product_identity.h"
#include "platform/platform.h"

namespace corvane {

class Launcher {
  public:
    // Constructing the launcher creates or opens the instance mutexes, so
    // whether this is a follower is settled from here on.
    Launcher(Platform& platform, const ProductIdentity& product);

    // Runs the whole launch and returns the exit code of a normal end (0).
    // Fatal conditions end the process inside.
    int run();

  private:
    std::wstring locateBootFile();

    Platform& platform_;
    const ProductIdentity& product_;
    // Process-wide objects, constructed in this order and destroyed in reverse.
    std::wstring jreHome_;
    std::wstring classpath_;
    InstanceGuard guard_;
    CDiskObject disk_{platform_};
    std::vector<std::wstring> fileList_;

    LauncherSettings settings_;
    bool jreConfigured_ = false;
};

}  // namespace corvane
