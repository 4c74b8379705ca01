// The platform services on the real Windows API.
#pragma once

#include "platform/platform.h"

namespace corvane {

class Win32Platform final : public Platform {
  public:
    std::wstring currentDirectory() override;
    bool setCurrentDirectory(const std::wstring& path) override;
    bool createDirectory(const std::wstring& path) override;
    bool copyFile(const std::wstring& source, const std::wstring& target) override;
    bool createEmptyFile(const std::wstring& path) override;
    bool moveFile(const std::wstring& source, const std::wstring& target) override;
    // Empties bytes before opening, so a failed call leaves no earlier content in it.
    bool readFile(const std::wstring& path, std::string& bytes) override;

    ErrorCode lastError() override;
    std::optional<std::wstring> modulePath() override;
    std::wstring commandLine() override;
    std::uint64_t totalPhysicalMemory() override;
    std::wstring systemErrorText(ErrorCode code) override;
    std::optional<std::wstring> appDataFolder() override;
    NamedMutexOpening createNamedMutex(const std::wstring& name) override;
    [[noreturn]] void exitProcess(ErrorCode code) override;

    // A start reported as true says only that the program ran and ended; its exit code is not
    // passed on.
    ProcessStart runAndWait(const std::wstring& program, const std::wstring& commandLine,
                            const std::wstring& workingDirectory) override;

    void showMessage(const std::wstring& text, const std::wstring& caption,
                     MessageStyle style) override;
    bool allowAnyProcessToTakeForeground() override;
};

}  // namespace corvane
