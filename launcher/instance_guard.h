// The single-instance guard: two named mutexes whose existence marks a running
// launcher. Neither is ever owned or waited on.
//
// The machine-wide one tells the setup (and older launchers) that the product
// runs for some user of the computer. Whether this start is a follower is
// decided by the session's one alone: a launcher of another user, in another
// session, must not swallow this user's start, and each user's documents go to
// that user's own incoming folder. Another user cannot create a name in this
// session's namespace; a name held by an object that this user may not open
// fails with access denied, which is not a running launcher of this user's.
#pragma once

#include <memory>
#include <string>

#include "launcher/product_identity.h"
#include "platform/platform.h"

namespace corvane {

// "Global\{<GUID>}": exists while any launcher of the product runs, for any
// user; the setup reads it before it replaces files.
std::wstring machineWideMutexNameOf(const ProductIdentity& product);

// "Local\{<GUID>}-session": exists while a launcher of the product runs in
// this session, which is what makes a second start a follower.
std::wstring sessionMutexNameOf(const ProductIdentity& product);

class InstanceGuard {
  public:
    InstanceGuard(SystemServices& system, const ProductIdentity& product);
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when the session's mutex existed already: this launcher is a follower.
    bool anotherLauncherRunning() const { return session_.error == kErrorAlreadyExists; }

  private:
    // Held until the launcher ends, by every user's launcher alike: any user's
    // setup may open it. Whether it could be held changes nothing else.
    std::unique_ptr<HeldObject> machineWide_;
    // The handle, and the last error read right after the creation.
    NamedMutexOpening session_;
};

}  // namespace corvane
