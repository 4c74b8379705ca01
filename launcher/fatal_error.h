// The fatal error report: one error box, then the process ends with the
// thread's last system error code (1 when that is 0).
#pragma once

#include <string>

#include "platform/platform.h"

namespace corvane {

// The box's text: the message, "<operation> failed with error <code>: <system
// text>", and the request to reinstall. The code is shown as a signed number.
std::wstring fatalErrorText(const std::wstring& message, const std::wstring& operation,
                            ErrorCode code, const std::wstring& systemText);

// The exit code that a fatal end leaves: never 0.
ErrorCode fatalExitCode(ErrorCode code);

// Takes the thread's last error itself, so callers pass only what failed.
[[noreturn]] void reportFatalError(Platform& platform, const std::wstring& message,
                                   const std::wstring& operation);

}  // namespace corvane
