#include "platform/fake/fake_platform.h"
#include "sandbox.h"

namespace corvane::contract {

namespace {

// The in-memory machine shares every file with readers and writers alike, so
// another program's writing handle changes nothing there.
class NothingHeld final : public HeldObject {};

class HeldName final : public HeldObject {
public:
    HeldName(std::set<std::wstring>& names, std::wstring name) : names_(names), name_(std::move(name)) {
        names_.insert(name_);
    }
    ~HeldName() override { names_.erase(name_); }

private:
    std::set<std::wstring>& names_;
    std::wstring name_;
};

// Another process's handle on a mutex made with the given access list.
class HeldMutex final : public HeldObject {
public:
    HeldMutex(fake::FakeMachine& machine, std::wstring name, std::wstring accessList)
        : machine_(machine), name_(std::move(name)) {
        if (machine_.namedObjects[name_]++ == 0) machine_.accessLists[name_] = std::move(accessList);
    }
    ~HeldMutex() override {
        if (--machine_.namedObjects[name_] == 0) {
            machine_.namedObjects.erase(name_);
            machine_.accessLists.erase(name_);
        }
    }

private:
    fake::FakeMachine& machine_;
    std::wstring name_;
};

class FakeSandbox final : public Sandbox {
public:
    FakeSandbox() : platform_(machine_) {
        machine_.addVolume(L"C:");
        machine_.addDirectory(root_);
        platform_.currentDirectoryPath = L"C:\\";
        // Wine, like Windows with long paths enabled, lets the current
        // directory grow past MAX_PATH; the contract holds the fake to that.
        platform_.longPaths = true;
        platform_.physicalMemory = kMachineMemory;
    }
    Platform& platform() override { return platform_; }
    const std::wstring& root() const override { return root_; }
    void makeDirectory(const std::wstring& path) override { machine_.addDirectory(path); }
    void makeFile(const std::wstring& path, const std::string& bytes) override { machine_.addFile(path, bytes); }
    std::optional<std::string> fileBytes(const std::wstring& path) override {
        const std::string* bytes = machine_.fileBytes(path);
        return bytes ? std::optional<std::string>(*bytes) : std::nullopt;
    }
    bool isDirectory(const std::wstring& path) override { return machine_.isDirectory(path); }
    std::wstring uniqueObjectName(const std::wstring& stem) override { return L"Local\\" + stem; }
    std::unique_ptr<HeldObject> holdOpenForWriting(const std::wstring&) override {
        return std::make_unique<NothingHeld>();
    }
    std::unique_ptr<HeldObject> holdEvent(const std::wstring& name) override {
        return std::make_unique<HeldName>(machine_.otherObjects, platform_.resolvedObjectName(name));
    }
    std::unique_ptr<HeldObject> holdMutexLeftElevated(const std::wstring& name) override {
        return std::make_unique<HeldMutex>(machine_, platform_.resolvedObjectName(name),
                                           L"allow 0x00100000 S-1-1-0\n");
    }
    std::wstring accessListOf(const std::wstring& name) override {
        const auto found = machine_.accessLists.find(platform_.resolvedObjectName(name));
        return found == machine_.accessLists.end() ? L"cannot read: 2" : found->second;
    }
    std::uint64_t machineTotalMemory() override { return kMachineMemory; }

private:
    // 6 GiB and one page: more than a 32-bit count holds, and not a round figure.
    static constexpr std::uint64_t kMachineMemory = 6442455040;
    fake::FakeMachine machine_;
    fake::FakePlatform platform_;
    std::wstring root_ = L"C:\\sandbox";
};

}  // namespace

std::unique_ptr<Sandbox> makeSandbox() { return std::make_unique<FakeSandbox>(); }

}  // namespace corvane::contract
