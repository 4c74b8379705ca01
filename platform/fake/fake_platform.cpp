/*
 * Answers file, mutex, process and message calls from maps in memory. A path given to a file
 * operation is resolved by absolute(), folded by keyOf() and looked up in the machine's nodes; the
 * first check that fails decides the error code, so the order of the checks matters. fail() keeps
 * that code in threadLastError, where lastError() reads it, and a file operation that succeeds
 * leaves the earlier code in place. Nodes and named objects are shared by the platforms built on
 * one FakeMachine, which must outlive them and their mutexes; current directory, last error and
 * the recorded calls belong to a single platform.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>

namespace corvane::fake {

namespace {

constexpr ErrorCode kErrorDirectory = 267;        // ERROR_DIRECTORY: not a directory
constexpr ErrorCode kErrorFilenameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
constexpr ErrorCode kErrorInvalidName = 123;      // ERROR_INVALID_NAME
constexpr ErrorCode kErrorInvalidHandle = 6;      // ERROR_INVALID_HANDLE: a name of another type

// The current directory cannot be longer than this (MAX_PATH less the
// trailing backslash and the terminator), unless the process has long paths.
// Windows holds to it; Wine does not, so no contract case can show it.
constexpr std::size_t kLongestCurrentDirectory = 258;

// Folds A to Z alone: names that differ in the case of another letter, such as an umlaut, get
// separate keys.
wchar_t asciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }
wchar_t asciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

// Drops one trailing backslash, so "C:\Docs\" and "c:\docs" share the key "c:\docs". The length
// test spares a drive root: "C:\" has three characters and keeps its backslash, which is also how
// addVolume() and absolute() spell it.
std::wstring keyOf(const std::wstring& normalised) {
    std::wstring key = normalised;
    std::transform(key.begin(), key.end(), key.begin(), asciiLower);
    if (key.size() > 3 && key.back() == L'\\') key.pop_back();
    return key;
}

std::wstring withBackslashes(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// A file named with a trailing separator ("a.txt\") is an invalid name to
// the system, not a file that is not a directory.
bool namesFileAsFolder(const std::wstring& given, const FakeMachine::Node& node) {
    // Needs the path as the caller gave it, because absolute() has already removed the trailing
    // separator from the resolved one.
    return !node.directory && !given.empty() && (given.back() == L'\\' || given.back() == L'/');
}

// Splits an absolute, backslashed path into its root ("C:" or "\\srv\share")
// and the rest behind it. As the system reads a network path, a run of
// separators between the server and the share counts as one: "\\srv\\share"
// is the share "share" of "srv", not an empty share name.
void splitRoot(const std::wstring& path, std::wstring& root, std::wstring& rest) {
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        const std::size_t serverEnd = path.find(L'\\', 2);
        // A server without a share ("\\srv") is all root, with nothing behind it.
        if (serverEnd == std::wstring::npos) {
            root = path;
            rest.clear();
            return;
        }
        const std::size_t shareStart = path.find_first_not_of(L'\\', serverEnd);
        const std::size_t shareEnd =
            shareStart == std::wstring::npos ? shareStart : path.find(L'\\', shareStart);
        // The root keeps one backslash between server and share, however many were given:
        // "\\srv\\share\x" gives "\\srv\share" and "\x". When nothing follows the share, shareEnd
        // is npos and the count is merely too large, which substr cuts to the end of the text.
        root = path.substr(0, serverEnd + 1) +
               (shareStart == std::wstring::npos ? std::wstring()
                                                 : path.substr(shareStart, shareEnd - shareStart));
        rest = shareEnd == std::wstring::npos ? std::wstring() : path.substr(shareEnd);
        return;
    }
    root = path.substr(0, 2);
    // The drive letter is stored as a capital, so resolved paths are spelled alike whether "c:" or
    // "C:" was given.
    root[0] = asciiUpper(root[0]);
    rest = path.substr(2);
}

bool isUncRoot(const std::wstring& root) { return root.size() > 2 && root[0] == L'\\'; }

// "C:\a\b" gives "C:\a", and "C:\a" gives "C:\" with the backslash that its key needs. On a share,
// "\\srv\share\a" gives "\\srv\share". A root is its own parent.
std::wstring parentOf(const std::wstring& normalised) {
    std::wstring root, rest;
    splitRoot(normalised, root, rest);
    const std::size_t slash = rest.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash == 0) return isUncRoot(root) ? root : root + L"\\";
    return root + rest.substr(0, slash);
}

}  // namespace

void FakeMachine::addVolume(const std::wstring& root) {
    std::wstring spelling = withBackslashes(root);
    // "C:" becomes "C:\", the form in which absolute() returns a drive root; a share root stays
    // without a trailing backslash.
    if (spelling.size() == 2) spelling += L'\\';
    nodes[keyOf(spelling)] = Node{spelling, true, false, {}};
}

// Walks the part behind the root level by level; each slice keeps its leading backslash. For
// "C:\a\\b" the slices are "\a", "\" and "\b", and the bare backslash is skipped, which leaves
// "C:\a\b". The root itself gets no node here.
void FakeMachine::addDirectory(const std::wstring& absolutePath) {
    const std::wstring path = withBackslashes(absolutePath);
    std::wstring root, rest;
    splitRoot(path, root, rest);
    std::wstring built = root;
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find(L'\\', start + 1);
        if (end == std::wstring::npos) end = rest.size();
        const std::wstring level = rest.substr(start, end - start);
        if (level.size() > 1) {
            built += level;
            // The lookup inserts a blank node for a new key, and the empty spelling tells it from
            // an existing one. An existing node keeps its spelling, its denied mark and its kind.
            auto& node = nodes[keyOf(built)];
            if (node.spelling.empty()) node = Node{built, true, false, {}};
        }
        start = end;
    }
}

void FakeMachine::addFile(const std::wstring& absolutePath, const std::string& bytes) {
    const std::wstring path = withBackslashes(absolutePath);
    addDirectory(parentOf(path));
    // Replaces an existing node whole, so a denied mark is gone afterwards. Only the slashes are
    // converted: a path with ".", ".." or doubled separators would be stored under a key that
    // absolute() never produces.
    nodes[keyOf(path)] = Node{path, false, false, bytes};
}

void FakeMachine::denyAccess(const std::wstring& absolutePath) {
    // at() throws for a path that has no node, so the file or directory must be added first.
    nodes.at(keyOf(withBackslashes(absolutePath))).denied = true;
}

bool FakeMachine::isDirectory(const std::wstring& absolutePath) const {
    auto found = nodes.find(keyOf(withBackslashes(absolutePath)));
    return found != nodes.end() && found->second.directory;
}

bool FakeMachine::isFile(const std::wstring& absolutePath) const {
    auto found = nodes.find(keyOf(withBackslashes(absolutePath)));
    return found != nodes.end() && !found->second.directory;
}

// The pointer leads into the map's node: it stays valid until that node is erased, as moveFile()
// does with its source. Null for a missing path and for a directory.
const std::string* FakeMachine::fileBytes(const std::wstring& absolutePath) const {
    auto found = nodes.find(keyOf(withBackslashes(absolutePath)));
    if (found == nodes.end() || found->second.directory) return nullptr;
    return &found->second.bytes;
}

std::vector<std::wstring> FakeMachine::entries() const {
    std::vector<std::wstring> all;
    // The order is that of the lower-case keys, not of the spellings: "C:\a" comes before "C:\B".
    for (const auto& [key, node] : nodes) all.push_back(node.spelling);
    return all;
}

FakePlatform::FakePlatform(FakeMachine& machine) : machine_(machine) {}

// Returns false so that a caller can record the code and leave in one statement.
bool FakePlatform::fail(ErrorCode code) {
    threadLastError = code;
    return false;
}

// Picks a root and an unreduced rest by the form of the path, then reduces the rest level by
// level. An empty path resolves to the current directory. Nothing is looked up, so the result need
// not exist.
std::wstring FakePlatform::absolute(const std::wstring& given) const {
    const std::wstring path = withBackslashes(given);
    std::wstring cwdRoot, cwdRest;
    splitRoot(currentDirectoryPath, cwdRoot, cwdRest);

    std::wstring root, rest;
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        splitRoot(path, root, rest);
    } else if (path.size() >= 2 && path[1] == L':') {
        // With the current directory "C:\Docs", "C:a.txt" becomes "C:\Docs\a.txt", while "D:a.txt"
        // starts at the root of D:.
        splitRoot(path, root, rest);
        // "C:rel" is relative to the current directory when that lies on C:.
        if (rest.empty() || rest[0] != L'\\')
            rest = (keyOf(root) == keyOf(cwdRoot) ? cwdRest + L"\\" : L"\\") + rest;
    } else if (!path.empty() && path[0] == L'\\') {
        // A path with a single leading backslash takes its volume from the current directory, be
        // that a drive or a share.
        root = cwdRoot;
        rest = path;
    } else {
        root = cwdRoot;
        rest = cwdRest + L"\\" + path;
    }

    std::vector<std::wstring> levels;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find(L'\\', start);
        if (end == std::wstring::npos) end = rest.size();
        const std::wstring level = rest.substr(start, end - start);
        if (level == L"..") {
            // A ".." at the root has nothing to remove and is dropped. From "C:\Docs",
            // "..\..\x\.\y" ends as "C:\x\y".
            if (!levels.empty()) levels.pop_back();
        } else if (!level.empty() && level != L".") {
            levels.push_back(level);
        }
        start = end + 1;
    }
    std::wstring result = root;
    for (const auto& level : levels) result += L"\\" + level;
    // The loop adds a backslash only in front of a level, so a bare drive root still needs its
    // own.
    if (levels.empty() && !isUncRoot(root)) result += L"\\";
    return result;
}

std::wstring FakePlatform::currentDirectory() {
    fileCalls.push_back(L"currentDirectory()");
    return currentDirectoryPath;
}

bool FakePlatform::setCurrentDirectory(const std::wstring& path) {
    fileCalls.push_back(L"setCurrentDirectory(" + path + L")");
    // Has to come before absolute(), which would turn the empty path into the current directory
    // and let the call succeed.
    if (path.empty()) return fail(kErrorInvalidName);
    const std::wstring target = absolute(path);
    auto found = machine_.nodes.find(keyOf(target));
    // A missing last level under an existing directory is "file not found"; a missing parent is
    // "path not found".
    if (found == machine_.nodes.end())
        return fail(machine_.isDirectory(parentOf(target)) ? kErrorFileNotFound
                                                           : kErrorPathNotFound);
    // Must precede the directory test: "a.txt\" reports an invalid name, plain "a.txt" reports
    // that it is not a directory.
    if (namesFileAsFolder(path, found->second)) return fail(kErrorInvalidName);
    if (!found->second.directory) return fail(kErrorDirectory);
    if (found->second.denied) return fail(kErrorAccessDenied);
    // Measures the resolved path, not the given one, so a short relative path can fail too: 258
    // characters pass, 259 do not. The current directory is unchanged after a failure.
    if (!longPaths && target.size() > kLongestCurrentDirectory) return fail(kErrorFilenameTooLong);
    currentDirectoryPath = target;
    return true;
}

bool FakePlatform::createDirectory(const std::wstring& path) {
    fileCalls.push_back(L"createDirectory(" + path + L")");
    const std::wstring target = absolute(path);
    // A file of that name counts as existing as well. Only one level is made: a missing parent is
    // an error here, unlike in addDirectory().
    if (machine_.nodes.count(keyOf(target)) != 0) return fail(kErrorAlreadyExists);
    auto parent = machine_.nodes.find(keyOf(parentOf(target)));
    if (parent == machine_.nodes.end() || !parent->second.directory)
        return fail(kErrorPathNotFound);
    if (parent->second.denied) return fail(kErrorAccessDenied);
    machine_.nodes[keyOf(target)] = FakeMachine::Node{target, true, false, {}};
    return true;
}

bool FakePlatform::copyFile(const std::wstring& source, const std::wstring& target) {
    fileCalls.push_back(L"copyFile(" + source + L", " + target + L")");
    const std::wstring from = absolute(source);
    const std::wstring to = absolute(target);
    auto found = machine_.nodes.find(keyOf(from));
    if (found == machine_.nodes.end())
        return fail(machine_.isDirectory(parentOf(from)) ? kErrorFileNotFound : kErrorPathNotFound);
    if (namesFileAsFolder(source, found->second)) return fail(kErrorInvalidName);
    if (found->second.directory || found->second.denied) return fail(kErrorAccessDenied);
    // The target is examined only after the source has passed, so a missing source is reported
    // even when the target is unwritable too.
    if (const ErrorCode code = whyNotWritable(to)) return fail(code);
    const std::string bytes = found->second.bytes;
    // An existing target file is overwritten without an error and takes the spelling of this call.
    machine_.nodes[keyOf(to)] = FakeMachine::Node{to, false, false, bytes};
    return true;
}

bool FakePlatform::createEmptyFile(const std::wstring& path) {
    fileCalls.push_back(L"createEmptyFile(" + path + L")");
    const std::wstring target = absolute(path);
    if (const ErrorCode code = whyNotWritable(target)) return fail(code);
    // A file that exists already is emptied.
    machine_.nodes[keyOf(target)] = FakeMachine::Node{target, false, false, {}};
    return true;
}

bool FakePlatform::moveFile(const std::wstring& source, const std::wstring& target) {
    fileCalls.push_back(L"moveFile(" + source + L", " + target + L")");
    const std::wstring from = absolute(source);
    const std::wstring to = absolute(target);
    auto found = machine_.nodes.find(keyOf(from));
    if (found == machine_.nodes.end())
        return fail(machine_.isDirectory(parentOf(from)) ? kErrorFileNotFound : kErrorPathNotFound);
    // Only files are moved here; renaming a folder is not modelled.
    if (found->second.directory || found->second.denied) return fail(kErrorAccessDenied);
    if (const ErrorCode code = whyNotWritable(to)) return fail(code);
    // Copied before the erase, which invalidates the iterator. Erasing before inserting also
    // matters when both paths have one key: moving "a.txt" to "A.TXT" changes the spelling,
    // whereas the reverse order would delete the file.
    FakeMachine::Node moved{to, false, false, found->second.bytes};
    machine_.nodes.erase(found);
    machine_.nodes[keyOf(to)] = moved;
    return true;
}

// Looks at the immediate parent and at the target itself; a denied folder further up has no
// effect. The 0 for "writable" lets callers test the code directly in an if.
ErrorCode FakePlatform::whyNotWritable(const std::wstring& absolutePath) const {
    auto parent = machine_.nodes.find(keyOf(parentOf(absolutePath)));
    if (parent == machine_.nodes.end() || !parent->second.directory) return kErrorPathNotFound;
    if (parent->second.denied) return kErrorAccessDenied;
    auto existing = machine_.nodes.find(keyOf(absolutePath));
    if (existing != machine_.nodes.end() && (existing->second.directory || existing->second.denied))
        return kErrorAccessDenied;
    return 0;
}

bool FakePlatform::readFile(const std::wstring& path, std::string& bytes) {
    fileCalls.push_back(L"readFile(" + path + L")");
    // Cleared before any check, so a failed read leaves no bytes of an earlier one behind.
    bytes.clear();
    const std::wstring target = absolute(path);
    auto found = machine_.nodes.find(keyOf(target));
    if (found == machine_.nodes.end())
        return fail(machine_.isDirectory(parentOf(target)) ? kErrorFileNotFound
                                                           : kErrorPathNotFound);
    if (namesFileAsFolder(path, found->second)) return fail(kErrorInvalidName);
    if (found->second.directory || found->second.denied) return fail(kErrorAccessDenied);
    bytes = found->second.bytes;
    return true;
}

std::wstring FakePlatform::systemErrorText(ErrorCode code) {
    auto found = errorTexts.find(code);
    return found == errorTexts.end() ? std::wstring() : found->second;
}

namespace {

// One open handle on a name. The object's lifetime is the handle's: the constructor raises the
// name's count and the destructor lowers it.
class FakeMutex final : public HeldObject {
  public:
    FakeMutex(FakeMachine& machine, std::wstring name) : machine_(machine), name_(std::move(name)) {
        ++machine_.namedObjects[name_];
    }
    ~FakeMutex() override {
        // With the last handle the name disappears, so the next createNamedMutex() sees a new
        // mutex and writes its access list afresh.
        if (--machine_.namedObjects[name_] == 0) {
            machine_.namedObjects.erase(name_);
            machine_.accessLists.erase(name_);
        }
    }

  private:
    FakeMachine& machine_;
    std::wstring name_;
};

// What the Win32 layer writes: everyone may wait on the mutex, and nothing else.
const wchar_t* const kEveryoneMaySynchronize = L"allow 0x00100000 S-1-1-0\n";

}  // namespace

std::wstring FakePlatform::resolvedObjectName(const std::wstring& name) const {
    const std::wstring global = L"Global\\", local = L"Local\\";
    // rfind with position 0 matches only at the start. In session 1, "Local\X" and a bare "X" both
    // become "Session\1\X", so another session's "Local\X" is a different object.
    if (name.rfind(global, 0) == 0) return name;
    const std::wstring rest = name.rfind(local, 0) == 0 ? name.substr(local.size()) : name;
    return L"Session\\" + std::to_wstring(sessionId) + L"\\" + rest;
}

NamedMutexOpening FakePlatform::createNamedMutex(const std::wstring& givenName) {
    const std::wstring name = resolvedObjectName(givenName);
    NamedMutexOpening opening;
    // A name taken by another type of object, or locked by another user, yields no mutex, only the
    // error.
    if (machine_.otherObjects.count(name) != 0) {
        opening.error = threadLastError = kErrorInvalidHandle;
        return opening;
    }
    if (machine_.lockedObjects.count(name) != 0) {
        opening.error = threadLastError = kErrorAccessDenied;
        return opening;
    }
    // Must be read before the FakeMutex is made, since its constructor adds the name to
    // namedObjects and each creation would then look like a second one.
    const bool exists = machine_.namedObjects.count(name) != 0;
    opening.error = exists ? kErrorAlreadyExists : 0;
    // Only the first creation sets the access list; a later opening leaves it alone.
    if (!exists) machine_.accessLists[name] = kEveryoneMaySynchronize;
    // An existing mutex is opened as well, so "already exists" comes with a handle that keeps the
    // name alive.
    opening.mutex = std::make_unique<FakeMutex>(machine_, name);
    // Unlike the file operations, a successful creation resets the last error to 0.
    threadLastError = opening.error;
    return opening;
}

// Throwing keeps the promise not to return, and unwinding to the test's catch runs the destructors
// on the way.
void FakePlatform::exitProcess(ErrorCode code) { throw ProcessExit{code}; }

ProcessStart FakePlatform::runAndWait(const std::wstring& program, const std::wstring& commandLine,
                                      const std::wstring& workingDirectory) {
    // Nothing checks that the program or the working directory exists; onStart alone decides the
    // outcome. The start is recorded before onStart runs, so the callback finds it in starts
    // already.
    RecordedStart start{program, commandLine, workingDirectory, currentDirectoryPath};
    starts.push_back(start);
    ProcessStart outcome = onStart ? onStart(start) : ProcessStart{true, 0};
    if (!outcome.started) threadLastError = outcome.error;
    return outcome;
}

void FakePlatform::showMessage(const std::wstring& text, const std::wstring& caption,
                               MessageStyle style) {
    // Returns at once, as if the box had been closed immediately.
    messages.push_back(RecordedMessage{text, caption, style});
}

bool FakePlatform::allowAnyProcessToTakeForeground() {
    // Counts requests, refused ones included.
    ++foregroundGrants;
    if (!onForegroundGrant || onForegroundGrant()) return true;
    // Windows refuses a process that may not take the foreground itself.
    return fail(kErrorAccessDenied);
}

}  // namespace corvane::fake
