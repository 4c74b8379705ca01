#include "launcher/instance_guard.h"

namespace corvane {

std::wstring machineWideMutexNameOf(const ProductIdentity& product) {
    return L"Global\\{" + std::wstring(product.instanceGuid) + L"}";
}

// The suffix keeps the name apart from the machine-wide one also in session 0,
// where "Local\" and "Global\" are one namespace.
std::wstring sessionMutexNameOf(const ProductIdentity& product) {
    return L"Local\\{" + std::wstring(product.instanceGuid) + L"}-session";
}

InstanceGuard::InstanceGuard(SystemServices& system, const ProductIdentity& product)
    : machineWide_(system.createNamedMutex(machineWideMutexNameOf(product)).mutex),
      session_(system.createNamedMutex(sessionMutexNameOf(product))) {}

}  // namespace corvane
