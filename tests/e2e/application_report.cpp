/*
 * Turns the report's text into a list of complete lines and answers every query by searching that
 * list. A report object is a snapshot, so waiting for documents means reading the file anew each
 * round.
 */
#include "application_report.h"

#include <windows.h>

#include <algorithm>
#include <sstream>

#include "support/win32_files.h"

namespace corvane::e2e {

ApplicationReport::ApplicationReport(const std::string& bytes) {
    // Cuts after the last line break: "a=1\nb=" keeps "a=1\n". Without a break, npos + 1 wraps to
    // 0 and nothing is kept.
    std::istringstream text(bytes.substr(0, bytes.rfind('\n') + 1));
    for (std::string line; std::getline(text, line);) lines_.push_back(line);
}

std::vector<std::string> ApplicationReport::values(const std::string& key) const {
    std::vector<std::string> found;
    // The "=" is compared too, so the key "doc" does not match "document=x".
    for (const std::string& line : lines_)
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            found.push_back(line.substr(key.size() + 1));
    return found;
}

std::string ApplicationReport::value(const std::string& key) const {
    const auto found = values(key);
    return found.empty() ? std::string() : found.back();
}

size_t ApplicationReport::count(const std::string& line) const {
    return std::count(lines_.begin(), lines_.end(), line);
}

std::string ApplicationReport::lastLine() const {
    return lines_.empty() ? std::string() : lines_.back();
}

ApplicationReport readApplicationReport(const std::wstring& file) {
    return ApplicationReport(testing_support::readBytes(file));
}

ApplicationReport awaitReportedDocuments(const std::wstring& file, size_t count) {
    ApplicationReport seen = readApplicationReport(file);
    // At most 1200 rounds of 50 ms. When time runs out the report comes back short, so callers
    // must check it.
    for (int waited = 0; waited < 60000 && seen.values("document").size() < count; waited += 50) {
        ::Sleep(50);
        seen = readApplicationReport(file);
    }
    return seen;
}

std::string receivedDocument(const std::string& utf8Name, size_t size, const std::string& sha256) {
    return utf8Name + "\t" + std::to_string(size) + "\t" + sha256;
}

bool endsWith(const std::string& text, const std::string& end) {
    // The size comes first, since the subtraction would wrap for a shorter text.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace corvane::e2e
