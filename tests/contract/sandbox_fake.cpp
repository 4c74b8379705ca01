#include "platform/fake/fake_platform.h"
#include "sandbox.h"

namespace corvane::contract {

namespace {

class FakeSandbox final : public Sandbox {
public:
    FakeSandbox() : platform_(machine_) {
        machine_.addVolume(L"C:");
        machine_.addDirectory(root_);
        platform_.currentDirectoryPath = L"C:\\";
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

private:
    fake::FakeMachine machine_;
    fake::FakePlatform platform_;
    std::wstring root_ = L"C:\\sandbox";
};

}  // namespace

std::unique_ptr<Sandbox> makeSandbox() { return std::make_unique<FakeSandbox>(); }

}  // namespace corvane::contract
