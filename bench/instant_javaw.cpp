// A javaw.exe that ends at once, for timing the launcher: no C runtime, only
// kernel32, so that its own start costs as little as a program's can.
#include <windows.h>

extern "C" void benchEntry() { ::ExitProcess(0); }
