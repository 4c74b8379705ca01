// What the sample application reports about itself in its headless mode (see
// java/app/src/com/qel/corvane/HeadlessRun.java), for tests that run the real Java.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvane::e2e {

// The report's complete lines: a line the application is still writing is left out.
class ApplicationReport {
  public:
    explicit ApplicationReport(const std::string& bytes);

    // The values of every "key=value" line with this key, in order.
    std::vector<std::string> values(const std::string& key) const;
    // The last value of the key, or "" when there is none.
    std::string value(const std::string& key) const;
    size_t count(const std::string& line) const;
    std::string lastLine() const;

  private:
    std::vector<std::string> lines_;
};

// The report file as it is now (empty when there is none yet).
ApplicationReport readApplicationReport(const std::wstring& file);
// Waits (up to a minute) until the report names this many documents, and gives it as it
// then is.
ApplicationReport awaitReportedDocuments(const std::wstring& file, size_t count);

// "name TAB size TAB sha-256", as the application reports a document it received.
std::string receivedDocument(const std::string& utf8Name, size_t size, const std::string& sha256);

// Whether a text, such as a path the application reported, ends with this one.
bool endsWith(const std::string& text, const std::string& end);

}  // namespace corvane::e2e
