// The per-user incoming folder as the tests see it, and a test fixture with a
// working installation, a folder of documents and no incoming folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation.h"

namespace corvane::e2e {

std::wstring appDataFolder();
// "%APPDATA%\.corvane\system\incoming".
std::wstring incomingFolder();
// The names of the files in a folder, sorted.
std::vector<std::wstring> fileNames(const std::wstring& folder);
// The file names in the incoming folder, sorted.
std::vector<std::wstring> incomingNames();
std::string incomingBytes(const std::wstring& name);

// Each test starts with no incoming folder and leaves none behind.
class WithDocuments : public testing::Test {
protected:
    WithDocuments();
    ~WithDocuments() override;

    // A boot file that starts the stand-in Java from this installation.
    std::string goodBoot() const;
    // Writes a document into <root>\docs and gives its full path.
    std::wstring document(const std::wstring& relative, const std::string& bytes) const;

    Installation installation;
};

}  // namespace corvane::e2e
