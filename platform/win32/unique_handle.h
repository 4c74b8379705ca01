// Owning wrappers for Windows handles and system-allocated memory.
#pragma once

#include <windows.h>

#include <utility>

namespace corvane::win32 {

// Closes a kernel handle when it goes out of scope.
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset(HANDLE handle = nullptr) {
        if (valid()) ::CloseHandle(handle_);
        handle_ = handle;
    }

  private:
    HANDLE handle_ = nullptr;
};

// Frees a buffer that the system allocated with LocalAlloc (FormatMessageW).
class UniqueLocalMemory {
  public:
    UniqueLocalMemory() = default;
    UniqueLocalMemory(const UniqueLocalMemory&) = delete;
    UniqueLocalMemory& operator=(const UniqueLocalMemory&) = delete;
    ~UniqueLocalMemory() {
        if (memory_ != nullptr) ::LocalFree(memory_);
    }
    HLOCAL* receive() { return &memory_; }
    HLOCAL get() const { return memory_; }

  private:
    HLOCAL memory_ = nullptr;
};

// A system DLL loaded on first use, so that start-up does not pay for it.
class UniqueModule {
  public:
    explicit UniqueModule(const wchar_t* name)
        : module_(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
    UniqueModule(const UniqueModule&) = delete;
    UniqueModule& operator=(const UniqueModule&) = delete;
    ~UniqueModule() {
        if (module_ != nullptr) ::FreeLibrary(module_);
    }

    template <typename Function>
    Function* find(const char* name) const {
        if (module_ == nullptr) return nullptr;
        return reinterpret_cast<Function*>(
            reinterpret_cast<void*>(::GetProcAddress(module_, name)));
    }

  private:
    HMODULE module_;
};

}  // namespace corvane::win32
