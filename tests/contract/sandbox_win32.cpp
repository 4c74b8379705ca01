#include <windows.h>

#include <atomic>

#include "platform/win32/win32_platform.h"
#include "sandbox.h"

namespace corvane::contract {

namespace {

void removeTree(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") removeTree(path + L"\\" + name);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
}

class Win32Sandbox final : public Sandbox {
public:
    Win32Sandbox() {
        static std::atomic<int> counter{0};
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        wchar_t saved[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, saved);
        savedDirectory_ = saved;
        root_ = std::wstring(temp) + L"corvane-contract-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        removeTree(root_);
        ::CreateDirectoryW(root_.c_str(), nullptr);
    }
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
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return std::nullopt;
        std::string bytes;
        char chunk[4096];
        DWORD got = 0;
        while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
        ::CloseHandle(file);
        return bytes;
    }
    bool isDirectory(const std::wstring& path) override {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    std::wstring uniqueObjectName(const std::wstring& stem) override {
        return L"Local\\" + stem + L"-" + std::to_wstring(::GetCurrentProcessId());
    }

private:
    Win32Platform platform_;
    std::wstring root_;
    std::wstring savedDirectory_;
};

}  // namespace

std::unique_ptr<Sandbox> makeSandbox() { return std::make_unique<Win32Sandbox>(); }

}  // namespace corvane::contract
