// Kernel objects for the Windows-side tests: what another user's program
// would hold, played by the test itself.
#pragma once

namespace corvane::testing_support {

// A mutex under the name whose empty access list lets no one open it, as
// another user's mutex is to this user; null when it cannot be created.
// The caller closes it with CloseHandle.
void* createLockedMutex(const wchar_t* name);

}  // namespace corvane::testing_support
