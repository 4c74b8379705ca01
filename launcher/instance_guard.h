// The single-instance guard: a machine-wide named mutex whose existence marks
// a running launcher. It is never owned or waited on.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace corvane {

constexpr const wchar_t* kInstanceMutexName = L"Global\\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}";

class InstanceGuard {
  public:
    explicit InstanceGuard(SystemServices& system);
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when the mutex existed already: this launcher is a follower.
    bool anotherLauncherRunning() const { return opening_.error == kErrorAlreadyExists; }

  private:
    // The handle, and the last error read right after the creation.
    NamedMutexOpening opening_;
};

}  // namespace corvane
