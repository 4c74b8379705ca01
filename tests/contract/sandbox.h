// A folder of the platform under test in which a contract case may do what it
// likes, with the means to lay out fixtures and look at the outcome directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace corvane::contract {

class Sandbox {
public:
    virtual ~Sandbox() = default;
    virtual Platform& platform() = 0;
    // An existing, empty directory, absolute, without a trailing backslash.
    virtual const std::wstring& root() const = 0;
    virtual void makeDirectory(const std::wstring& absolutePath) = 0;
    virtual void makeFile(const std::wstring& absolutePath, const std::string& bytes) = 0;
    virtual std::optional<std::string> fileBytes(const std::wstring& absolutePath) = 0;
    virtual bool isDirectory(const std::wstring& absolutePath) = 0;
    // A name for kernel objects that no other test run uses.
    virtual std::wstring uniqueObjectName(const std::wstring& stem) = 0;
    // Another program's handle on the file, open for reading and writing and
    // shared with readers and writers (as an editor holds it), until released.
    virtual std::unique_ptr<HeldObject> holdOpenForWriting(const std::wstring& absolutePath) = 0;
    // An event under the name, until released.
    virtual std::unique_ptr<HeldObject> holdEvent(const std::wstring& name) = 0;
    // A mutex under the name as a launcher that ran elevated leaves it: its
    // access list lets everyone wait on it and nothing else, until released.
    virtual std::unique_ptr<HeldObject> holdMutexLeftElevated(const std::wstring& name) = 0;
    // The access list of the existing mutex under the name, as the system
    // gives it back: one "allow <rights as 0x%08x> <SID>" line per entry.
    virtual std::wstring accessListOf(const std::wstring& name) = 0;
    // The machine's total physical memory in bytes, as the system's 64-bit
    // memory query reports it.
    virtual std::uint64_t machineTotalMemory() = 0;
};

std::unique_ptr<Sandbox> makeSandbox();

}  // namespace corvane::contract
