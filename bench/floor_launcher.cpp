// The least a launcher can do: start the command line that follows its own
// name, as the launcher starts Java (no window, handles inherited, in the
// current directory), and wait for it. Built twice: without the C runtime,
// only kernel32, as the floor; and as an ordinary program with the C runtime,
// to show what the runtime's own start costs.
#include <windows.h>

namespace {

// The command line less the program's name and the blanks after it.
wchar_t* commandTail() {
    wchar_t* text = ::GetCommandLineW();
    bool quoted = false;
    while (*text != L'\0' && (quoted || *text > L' ')) {
        if (*text == L'"') quoted = !quoted;
        ++text;
    }
    while (*text != L'\0' && *text <= L' ') ++text;
    return text;
}

STARTUPINFOW startup;  // static, so zeroed without a call into a runtime

UINT startAndWait() {
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    // The tail lies in this process's own writable copy of its command line,
    // which CreateProcessW may modify.
    if (!::CreateProcessW(nullptr, commandTail(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                          &info))
        return ::GetLastError();
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return 0;
}

}  // namespace

#ifdef FLOOR_WITH_C_RUNTIME
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return int(startAndWait()); }
#else
extern "C" void benchEntry() { ::ExitProcess(startAndWait()); }
#endif
