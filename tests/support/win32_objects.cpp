#include "support/win32_objects.h"

#include <windows.h>

namespace corvane::testing_support {

void* createLockedMutex(const wchar_t* name) {
    // An empty access list grants nothing, not even to its creator.
    SECURITY_DESCRIPTOR descriptor;
    ACL nobody;
    ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ::InitializeAcl(&nobody, sizeof nobody, ACL_REVISION);
    ::SetSecurityDescriptorDacl(&descriptor, TRUE, &nobody, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    return ::CreateMutexW(&attributes, FALSE, name);
}

}  // namespace corvane::testing_support
