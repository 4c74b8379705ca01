/*
 * Creates named mutexes with a chosen security descriptor and turns a mutex's access list into
 * text. The two creators differ in how they build the descriptor, one in memory and one from SDDL
 * text. The reader opens the mutex by name, so a handle to it must still be open somewhere.
 */
#include "support/win32_objects.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>

namespace corvane::testing_support {

// The name must be unused: for an existing mutex, CreateMutexW ignores the descriptor given.
void* createLockedMutex(const wchar_t* name) {
    // An empty access list grants nothing, not even to its creator.
    SECURITY_DESCRIPTOR descriptor;
    // Only the header, with no room for entries. The list must be present but empty, since a null
    // list would grant everyone full access.
    ACL nobody;
    ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ::InitializeAcl(&nobody, sizeof nobody, ACL_REVISION);
    ::SetSecurityDescriptorDacl(&descriptor, TRUE, &nobody, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    return ::CreateMutexW(&attributes, FALSE, name);
}

// Naming the administrators as owner needs a token that may assign that owner; otherwise creation
// fails and null is returned.
void* createMutexLeftElevated(const wchar_t* name) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:(A;;0x00100000;;;WD)", SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // The mutex keeps its own copy of the descriptor, so the text's converted form can be freed
    // before returning.
    HANDLE mutex = ::CreateMutexW(&attributes, FALSE, name);
    ::LocalFree(descriptor);
    return mutex;
}

std::wstring accessListOf(const wchar_t* mutexName) {
    // The owner may always read the access list, whatever the list grants.
    HANDLE mutex = ::OpenMutexW(READ_CONTROL, FALSE, mutexName);
    if (mutex == nullptr) return L"cannot read: " + std::to_wstring(::GetLastError());
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The list points into the descriptor, which is therefore freed only after the loop.
    const DWORD status = ::GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           &list, nullptr, &descriptor);
    ::CloseHandle(mutex);
    if (status != ERROR_SUCCESS) return L"cannot read: " + std::to_wstring(status);
    // An empty list yields empty text, which keeps it distinct from a missing one.
    std::wstring text = list == nullptr ? L"no access list" : L"";
    for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(list, i, &entry)) break;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        // Allowed and denied entries share one layout.
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // Stays null if the conversion fails, and the line then shows "?".
        wchar_t* sid = nullptr;
        ::ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &sid);
        wchar_t rights[16];
        std::swprintf(rights, 16, L"0x%08lx", static_cast<unsigned long>(allowed->Mask));
        // The entry made by createMutexLeftElevated reads "allow 0x00100000 S-1-1-0".
        text += std::wstring(header->AceType == ACCESS_ALLOWED_ACE_TYPE  ? L"allow "
                             : header->AceType == ACCESS_DENIED_ACE_TYPE ? L"deny "
                                                                         : L"other ") +
                rights + L" " + (sid != nullptr ? sid : L"?") + L"\n";
        ::LocalFree(sid);
    }
    ::LocalFree(descriptor);
    return text;
}

}  // namespace corvane::testing_support
