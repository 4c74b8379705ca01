// Commands run on the Linux host from a test under Wine: the X server's view of the
// windows (xwininfo, xdotool), windows of other X clients, and programs started with a
// Linux environment of their own (Wine's relay trace, for instance).
#pragma once

#include <windows.h>

#include <string>

namespace corvane::e2e {

struct HostOutcome {
    int status = -1;     // the shell's exit status; -1 when it did not end in time
    std::string output;  // standard output and error together
};

// Runs the text with /bin/sh on the host, in a subshell started in a folder of its own, and
// waits for its end. Wine runs a Linux program detached, so the end is seen by a marker
// file that the shell writes last. A program that the command starts in the background
// outlives it: send its output elsewhere.
HostOutcome runOnHost(const std::string& command, DWORD timeoutMilliseconds = 60000);

// The host's path of a Windows path, as Wine maps it.
std::string hostPath(const std::wstring& windowsPath);

// A text quoted for the shell.
std::string shellQuoted(const std::string& text);

}  // namespace corvane::e2e
