/*
 * Builds the text of an error box, shows it, and ends the process with the same error code that
 * the text names, except that 0 becomes 1.
 */
#include "launcher/fatal_error.h"

#include <cstdint>
#include <cstdlib>

#include "launcher/decimal_text.h"

namespace corvane {

std::wstring fatalErrorText(const std::wstring& message, const std::wstring& operation,
                            ErrorCode code, const std::wstring& systemText) {
    // The cast makes a code with its top bit set negative: 0x80070002 shows as -2147024894.
    return message + L"\n" + operation + L" failed with error " +
           decimalText(static_cast<std::int32_t>(code)) + L": " + systemText +
           L"\nPlease reinstall the application";
}

ErrorCode fatalExitCode(ErrorCode code) { return code == 0 ? 1 : code; }

void reportFatalError(Platform& platform, const std::wstring& message,
                      const std::wstring& operation) {
    // Read before any other platform call, since a later one could replace the last error.
    const ErrorCode code = platform.lastError();
    const std::wstring text =
        fatalErrorText(message, operation, code, platform.systemErrorText(code));
    platform.showMessage(text, L"Error", MessageStyle::Error);
    platform.exitProcess(fatalExitCode(code));
    std::abort();  // not reached: the compiler cannot see through the virtual call
}

}  // namespace corvane
