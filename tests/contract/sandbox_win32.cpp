/*
 * Backs the contract cases with the real Win32 system: each sandbox is a fresh folder under the
 * user's temp path, and fixtures are laid out and inspected by direct system calls or test helpers
 * instead of through the platform under test. Objects held for a case are handles wrapped in an
 * owner, so destroying the owner releases them. The current directory belongs to the whole
 * process, so a sandbox records it on construction and puts it back at the end.
 */
#include <windows.h>

#include <atomic>

#include "platform/win32/win32_platform.h"
#include "sandbox.h"
#include "support/win32_objects.h"
#include "support/win32_files.h"

namespace corvane::contract {

namespace {

using testing_support::removeTree;

class HeldHandle final : public HeldObject {
public:
    explicit HeldHandle(HANDLE handle) : handle_(handle) {}
    ~HeldHandle() override {
        // Both values mean failure: CreateEventW returns null, CreateFileW returns
        // INVALID_HANDLE_VALUE.
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }

private:
    HANDLE handle_;
};

class Win32Sandbox final : public Sandbox {
public:
    Win32Sandbox() {
        // Shared by all instances, so sandboxes within one process get different folders: process
        // 1234 gets corvane-contract-1234-1, then corvane-contract-1234-2.
        static std::atomic<int> counter{0};
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        wchar_t saved[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, saved);
        savedDirectory_ = saved;
        root_ = std::wstring(temp) + L"corvane-contract-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        // Process ids are reused, so a folder of this name may remain from an earlier run; the
        // root must start empty.
        removeTree(root_);
        ::CreateDirectoryW(root_.c_str(), nullptr);
    }
    // The directory is restored first because Windows does not remove a folder that is a process's
    // current directory.
    ~Win32Sandbox() override {
        ::SetCurrentDirectoryW(savedDirectory_.c_str());
        removeTree(root_);
    }
    Platform& platform() override { return platform_; }
    const std::wstring& root() const override { return root_; }
    void makeDirectory(const std::wstring& path) override { ::CreateDirectoryW(path.c_str(), nullptr); }
    void makeFile(const std::wstring& path, const std::string& bytes) override {
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    }
    std::optional<std::string> fileBytes(const std::wstring& path) override {
        // Keeps a missing file distinct from an empty one.
        if (!testing_support::exists(path)) return std::nullopt;
        return testing_support::readBytes(path);
    }
    bool isDirectory(const std::wstring& path) override {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would also match a
        // missing path.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    std::wstring uniqueObjectName(const std::wstring& stem) override {
        return L"Local\\" + stem + L"-" + std::to_wstring(::GetCurrentProcessId());
    }
    std::unique_ptr<HeldObject> holdOpenForWriting(const std::wstring& path) override {
        // Without FILE_SHARE_DELETE, deleting or renaming the file fails while this handle is
        // open.
        return std::make_unique<HeldHandle>(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                          OPEN_EXISTING, 0, nullptr));
    }
    std::unique_ptr<HeldObject> holdEvent(const std::wstring& name) override {
        return std::make_unique<HeldHandle>(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    }
    std::unique_ptr<HeldObject> holdMutexLeftElevated(const std::wstring& name) override {
        return std::make_unique<HeldHandle>(testing_support::createMutexLeftElevated(name.c_str()));
    }
    std::wstring accessListOf(const std::wstring& name) override {
        return testing_support::accessListOf(name.c_str());
    }
    std::uint64_t machineTotalMemory() override {
        MEMORYSTATUSEX status{};
        // GlobalMemoryStatusEx fails unless the size is set beforehand.
        status.dwLength = sizeof status;
        if (!::GlobalMemoryStatusEx(&status)) return 0;
        return status.ullTotalPhys;
    }

private:
    Win32Platform platform_;
    std::wstring root_;
    std::wstring savedDirectory_;
};

}  // namespace

std::unique_ptr<Sandbox> makeSandbox() { return std::make_unique<Win32Sandbox>(); }

}  // namespace corvane::contract
