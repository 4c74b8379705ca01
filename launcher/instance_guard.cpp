#include "launcher/instance_guard.h"

namespace corvane {

InstanceGuard::InstanceGuard(SystemServices& system)
    : opening_(system.createNamedMutex(kInstanceMutexName)) {}

}  // namespace corvane
