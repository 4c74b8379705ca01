// Kernel objects for the Windows-side tests: what another user's program
// would hold, played by the test itself, and what an object's access list says.
#pragma once

#include <string>

namespace corvane::testing_support {

// A mutex under the name whose empty access list lets no one open it, as
// another user's mutex is to this user; null when it cannot be created.
// The caller closes it with CloseHandle.
void* createLockedMutex(const wchar_t* name);

// A mutex under the name whose access list lets everyone wait on it and do
// nothing else, owned by the administrators: what a launcher that ran
// elevated leaves. Null when it cannot be created; closed with CloseHandle.
void* createMutexLeftElevated(const wchar_t* name);

// The access list of the existing mutex of that name, read back from the
// system: one "allow|deny <rights as 0x%08x> <SID>" line per entry, or
// "no access list" / "cannot read: <error>".
std::wstring accessListOf(const wchar_t* mutexName);

}  // namespace corvane::testing_support
