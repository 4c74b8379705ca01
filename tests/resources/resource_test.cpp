// Reads the resources linked into corvane.exe the way Windows reads them: the
// icon group and its images, the version block, and the manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// corvane.exe, found from this program's own folder: the relative path
// between the two comes from the build.
std::wstring launcherPath() {
    // The buffer starts at full size because the call fills it in place.
    std::wstring self(MAX_PATH, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // The returned length leaves out the terminating null, so the string now ends at the last
    // character of the path.
    self.resize(length);
    // The separator stays: C:\b\tests\t.exe gives C:\b\tests\, ready for the relative path to be
    // appended.
    std::wstring path = self.substr(0, self.find_last_of(L"\\/") + 1);
    // The build writes the path with forward slashes. Characters are widened one by one, so the
    // path has to be ASCII.
    for (const char c : std::string(CORVANE_LAUNCHER_FROM_TESTS)) {
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    return path;
}

// A view into the loaded module, not a copy: it is valid only until the module is freed, and
// nobody frees the bytes themselves. Null data with size 0 means that the resource was not found.
struct Bytes {
    const BYTE* data = nullptr;
    DWORD size = 0;
};

// Takes type before name, while FindResourceW wants the name first; swapping them would compile,
// as both are LPCWSTR.
Bytes findResource(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC info = ::FindResourceW(module, name, type);
    if (info == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module, info);
    return {static_cast<const BYTE*>(::LockResource(loaded)), ::SizeofResource(module, info)};
}

// The names of all resources of a type; numbers are written "#1".
std::vector<std::wstring> resourceNames(HMODULE module, LPCWSTR type) {
    // The callback has no captures, so that it converts to a plain function pointer; the address
    // of this list travels through the LONG_PTR parameter instead. With no resource of the type
    // the list stays empty.
    std::vector<std::wstring> names;
    ::EnumResourceNamesW(
        module, type,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            auto* list = reinterpret_cast<std::vector<std::wstring>*>(found);
            // A numbered resource carries its number in the pointer value itself, so it must not
            // be read as a string.
            list->push_back(IS_INTRESOURCE(name)
                                ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                : std::wstring(name));
            // Returning FALSE would end the enumeration after the first name.
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
}

// Copies instead of casting the pointer, because group entries start at offsets such as 6 and 20,
// which need not suit the type's alignment. The caller checks first that enough bytes are there.
template <typename T>
T read(const BYTE* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// PNG stores its numbers with the highest byte first: 00 00 01 00 is 256. Each shifted byte is
// widened to unsigned first, so that a high bit cannot land in the sign of an int.
uint32_t readBigEndian32(const BYTE* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// The icon group as stored in the file (RT_GROUP_ICON), packed to 2 bytes.
#pragma pack(push, 2)
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
// With default alignment the DWORD would pad this struct from 14 to 16 bytes, and each entry after
// the first would be read from the wrong place.
struct GroupIconEntry {
    BYTE width;  // 0 stands for 256
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconHeader) == 6 && sizeof(GroupIconEntry) == 14);

int entrySide(BYTE stored) { return stored == 0 ? 256 : stored; }

// One picture of the group by size and colour depth. The order, side first and then bits, lets
// lists be sorted for comparison, and the stream operator makes a failed comparison readable in
// the test output.
struct IconImage {
    int side;
    int bits;
    friend bool operator<(const IconImage& a, const IconImage& b) {
        return std::tie(a.side, a.bits) < std::tie(b.side, b.bits);
    }
    friend bool operator==(const IconImage& a, const IconImage& b) {
        return a.side == b.side && a.bits == b.bits;
    }
    friend std::ostream& operator<<(std::ostream& out, const IconImage& image) {
        return out << image.side << "px/" << image.bits << "bpp";
    }
};

// The order here is free, since the test sorts a copy. Side 256 occurs at two depths, so a side
// alone does not identify an image.
const std::vector<IconImage> kIconImages = {{256, 32}, {256, 8}, {128, 32}, {96, 8}, {72, 32},
                                            {64, 32},  {48, 32}, {32, 32},  {24, 32}, {16, 32}};

const BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Loads the launcher once for the whole suite and hands its resources to the tests. The Bytes
// views they get point into that shared module, so they must not outlive the suite.
class LauncherResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Maps the file for its resources only: none of the launcher's code runs and its imports
        // are not resolved.
        module_ = ::LoadLibraryExW(launcherPath().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (module_ != nullptr) ::FreeLibrary(module_);
        module_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // module without checking it again.
        ASSERT_NE(module_, nullptr) << "cannot load corvane.exe, error " << ::GetLastError();
    }

    static Bytes group() { return findResource(module_, RT_GROUP_ICON, MAKEINTRESOURCEW(1)); }

    static std::vector<GroupIconEntry> groupEntries() {
        const Bytes bytes = group();
        std::vector<GroupIconEntry> entries;
        // A missing group has size 0 and ends here too, before its null pointer is read.
        if (bytes.size < sizeof(GroupIconHeader)) return entries;
        const auto header = read<GroupIconHeader>(bytes.data);
        for (WORD i = 0; i < header.count; ++i) {
            const size_t at = sizeof header + i * sizeof(GroupIconEntry);
            // Guards against a count larger than the data. With ten entries in 146 bytes, the last
            // starts at 6 + 9 * 14 = 132 and ends exactly at 146, so it is kept; an eleventh would
            // be left out.
            if (at + sizeof(GroupIconEntry) > bytes.size) break;
            entries.push_back(read<GroupIconEntry>(bytes.data + at));
        }
        return entries;
    }

    // Static because the suite-wide set-up and tear-down are static.
    static HMODULE module_;
};

HMODULE LauncherResources::module_ = nullptr;

TEST_F(LauncherResources, HasOneIconGroupListingTheTenImages) {
    // Explorer shows the first group; a second one would be a stray icon.
    EXPECT_EQ(resourceNames(module_, RT_GROUP_ICON), std::vector<std::wstring>{L"#1"});

    const Bytes bytes = group();
    ASSERT_GE(bytes.size, sizeof(GroupIconHeader));
    const auto header = read<GroupIconHeader>(bytes.data);
    EXPECT_EQ(header.reserved, 0);
    EXPECT_EQ(header.type, 1) << "1 is an icon, 2 a cursor";
    // For ten images this is 6 + 10 * 14 = 146 bytes. A wrong count has to be caught here, since
    // groupEntries() quietly stops at the end of the data.
    EXPECT_EQ(bytes.size, sizeof header + header.count * sizeof(GroupIconEntry));

    std::vector<IconImage> listed;
    std::set<WORD> ids;
    for (const GroupIconEntry& entry : groupEntries()) {
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(entry.colorCount, 0) << "0 for 256 colours and more";
        listed.push_back({entrySide(entry.width), entry.bitCount});
        ids.insert(entry.id);
    }
    // The set drops a repeated id, which would leave it smaller than the list.
    EXPECT_EQ(ids.size(), listed.size()) << "each image has its own RT_ICON";
    // Sorting both sides makes the order within the group irrelevant, while a missing, extra or
    // doubled image still shows.
    std::vector<IconImage> expected = kIconImages;
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// Each RT_ICON is what its group entry says: its size, its depth, a palette
// drawn from the picture at 8 bits and an alpha channel with soft edges at 32.
TEST_F(LauncherResources, EachIconImageHoldsWhatItsEntrySays) {
    const std::vector<GroupIconEntry> entries = groupEntries();
    // Without this an empty group would skip the loop and the test would pass.
    ASSERT_FALSE(entries.empty());
    for (const GroupIconEntry& entry : entries) {
        const int side = entrySide(entry.width);
        SCOPED_TRACE(::testing::Message() << "icon " << entry.id << ", " << side << " px, "
                                          << entry.bitCount << " bpp");
        const Bytes image = findResource(module_, RT_ICON, MAKEINTRESOURCEW(entry.id));
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(image.size, entry.bytesInRes);

        // 33 bytes are the 8 of the signature plus a whole IHDR chunk: length 4, type 4, data 13
        // and checksum 4. The fixed offsets read below, up to 25, are therefore inside the image.
        if (image.size >= 33 && std::memcmp(image.data, kPngSignature, 8) == 0) {
            // Signature, IHDR length and type, then width, height, depth, colour type.
            EXPECT_EQ(side, 256) << "smaller images stay bitmaps, which every reader knows";
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data + 12), 4), "IHDR");
            EXPECT_EQ(readBigEndian32(image.data + 16), 256u);
            EXPECT_EQ(readBigEndian32(image.data + 20), 256u);
            EXPECT_EQ(image.data[24], 8) << "bits per channel";
            EXPECT_EQ(image.data[25], entry.bitCount == 32 ? 6 : 3)
                << "6 is RGB with alpha, 3 is a palette";
            // The pixels of a PNG are compressed, so the bitmap checks below do not apply to it.
            continue;
        }

        ASSERT_GE(image.size, sizeof(BITMAPINFOHEADER));
        const auto info = read<BITMAPINFOHEADER>(image.data);
        // Fatal, because the pixel or palette position is computed from this size; a longer header
        // variant is refused as well.
        ASSERT_EQ(info.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(info.biWidth, side);
        // A 48 px icon therefore has a biHeight of 96.
        EXPECT_EQ(info.biHeight, 2 * side) << "the colour bitmap and the mask";
        EXPECT_EQ(info.biBitCount, entry.bitCount);
        EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));

        const BYTE* pixels = image.data + info.biSize;
        if (entry.bitCount == 32) {
            // Rows of 4-byte pixels need no padding, so 16 px takes at least 40 + 16 * 16 * 4 =
            // 1064 bytes. The mask behind the pixels is not counted, as it is not read.
            ASSERT_GE(image.size, info.biSize + side * side * 4u);
            int clear = 0, soft = 0, solid = 0;
            for (int i = 0; i < side * side; ++i) {
                // Pixels are stored as blue, green, red, alpha.
                const BYTE alpha = pixels[i * 4 + 3];
                (alpha == 0 ? clear : alpha == 255 ? solid : soft)++;
            }
            EXPECT_GT(clear, 0) << "transparent corners";
            EXPECT_GT(soft, 0) << "smooth edges";
            // At 16 px, more than 128 of the 256 pixels have to be fully opaque.
            EXPECT_GT(solid, side * side / 2) << "an opaque picture";
        } else {
            ASSERT_EQ(entry.bitCount, 8);
            // In the header, 0 means the full palette for the depth, 256 colours at 8 bits.
            const DWORD colours = info.biClrUsed != 0 ? info.biClrUsed : 256;
            ASSERT_LE(colours, 256u);
            const auto* palette = reinterpret_cast<const RGBQUAD*>(pixels);
            // The pixel indices follow directly after the palette: with 256 colours of 4 bytes
            // they start 40 + 1024 = 1064 bytes into the image.
            const BYTE* indices = pixels + colours * sizeof(RGBQUAD);
            // Bitmap rows are padded to a multiple of 4 bytes: a side of 96 stays 96, while 97
            // would become 100.
            const int stride = (side + 3) / 4 * 4;
            // Fatal, as the loops below read all these bytes. For 96 px and 256 colours it asks
            // for 40 + 1024 + 96 * 96 = 10280.
            ASSERT_GE(image.size, info.biSize + colours * sizeof(RGBQUAD) + stride * side);
            std::set<std::tuple<BYTE, BYTE, BYTE>> used;
            int tinted = 0;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const BYTE index = indices[y * stride + x];
                    // A shorter palette leaves index values without a colour; reading one would
                    // run past the palette.
                    ASSERT_LT(index, colours);
                    const RGBQUAD c = palette[index];
                    // The insertion succeeds only the first time a colour is met, so tinted counts
                    // distinct colours that are not grey, not pixels. Only palette entries that
                    // the picture really uses are counted.
                    if (used.insert({c.rgbRed, c.rgbGreen, c.rgbBlue}).second &&
                        (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue)) {
                        ++tinted;
                    }
                }
            }
            EXPECT_GE(used.size(), 64u) << "the picture's own colours, not a few";
            EXPECT_GE(tinted, 32) << "colours, not a grey ramp";
        }
    }
}

TEST_F(LauncherResources, WindowsMakesEachImageAnIconOfItsSize) {
    const std::vector<GroupIconEntry> entries = groupEntries();
    ASSERT_FALSE(entries.empty());
    for (const GroupIconEntry& entry : entries) {
        const int side = entrySide(entry.width);
        SCOPED_TRACE(::testing::Message() << "icon " << entry.id << ", " << side << " px, "
                                          << entry.bitCount << " bpp");
        const Bytes image = findResource(module_, RT_ICON, MAKEINTRESOURCEW(entry.id));
        ASSERT_NE(image.data, nullptr);
        // Width and height 0: the image's own size.
        HICON icon = ::CreateIconFromResourceEx(const_cast<BYTE*>(image.data), image.size, TRUE,
                                                0x00030000, 0, 0, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr) << "error " << ::GetLastError();
        ICONINFO info{};
        // GetIconInfo creates two new bitmaps that belong to the caller, so both are deleted below
        // in addition to the icon.
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        EXPECT_TRUE(info.fIcon);
        // A monochrome icon has no colour bitmap and keeps both halves in the mask, so the size
        // below could not be read this way.
        ASSERT_NE(info.hbmColor, nullptr) << "a colour icon, not a monochrome one";
        BITMAP bitmap{};
        ASSERT_EQ(::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap),
                  static_cast<int>(sizeof bitmap));
        // Here the height is the plain side, not doubled as in the stored header.
        EXPECT_EQ(bitmap.bmWidth, side);
        EXPECT_EQ(bitmap.bmHeight, side);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(icon);
    }
}

TEST_F(LauncherResources, WindowsPicksTheImageOfTheAskedSize) {
    const Bytes bytes = group();
    ASSERT_NE(bytes.data, nullptr);
    const std::vector<GroupIconEntry> entries = groupEntries();
    // Each of these sides is in the group, so Windows has an exact match and any other choice is
    // an error. For 256 either depth is accepted.
    for (const int side : {16, 32, 48, 256}) {
        SCOPED_TRACE(::testing::Message() << side << " px");
        const int id = ::LookupIconIdFromDirectoryEx(const_cast<BYTE*>(bytes.data), TRUE, side,
                                                     side, LR_DEFAULTCOLOR);
        // A failed lookup gives id 0, which is then looked for like any other id.
        const auto chosen = std::find_if(entries.begin(), entries.end(),
                                         [id](const GroupIconEntry& e) { return e.id == id; });
        ASSERT_NE(chosen, entries.end()) << "id " << id;
        EXPECT_EQ(entrySide(chosen->width), side);
    }
}

// Reads the version block from the file by path, without the loaded module, and afresh for each
// test.
class LauncherVersion : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring path = launcherPath();
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << "no version block, error " << ::GetLastError();
        block_.resize(size);
        ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, block_.data()));
    }

    // The result points into block_ and is valid as long as that is unchanged; null means there is
    // no such value. The length counts characters for string values and bytes for the others.
    const void* query(const std::wstring& path, UINT* length) {
        void* value = nullptr;
        *length = 0;
        if (!::VerQueryValueW(block_.data(), path.c_str(), &value, length)) return nullptr;
        return value;
    }

    std::vector<BYTE> block_;
};

TEST_F(LauncherVersion, FixedPartGivesFileAndProductVersions) {
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(query(L"\\", &length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(0, 1)));  // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);                                  // .0.0
    // MAKELONG takes the low word first, so this is 2.0. The product version is separate from the
    // file version and differs from it.
    EXPECT_EQ(fixed->dwProductVersionMS, static_cast<DWORD>(MAKELONG(0, 2)));
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    // Only flags whose bit is set in the mask are meaningful.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release mark";
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(LauncherVersion, StringsShownInTheFilePropertiesAreUsEnglishUnicode) {
    UINT length = 0;
    const auto* translation = static_cast<const WORD*>(query(L"\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translation, nullptr);
    // One pair is 4 bytes; a second translation would make it 8.
    ASSERT_EQ(length, 2 * sizeof(WORD)) << "one language, one code page";
    EXPECT_EQ(translation[0], 0x0409) << "US English";
    EXPECT_EQ(translation[1], 0x04B0) << "UTF-16";

    // FileVersion and ProductVersion repeat as text the numbers checked in the fixed part, so a
    // version change concerns both tests.
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"CompanyName", L"Corvane"},
        {L"FileDescription", L"Corvane launcher"},
        {L"FileVersion", L"1.0.0.0"},
        {L"ProductName", L"Corvane"},
        {L"ProductVersion", L"2.0.0.0"},
        {L"InternalName", L"corvane"},
        {L"OriginalFilename", L"corvane.exe"},
        {L"LegalCopyright", L"Copyright (C) 2026 Corvane"},
    };
    for (const auto& string : strings) {
        SCOPED_TRACE(::testing::Message() << string.name);
        // The table name is the language 0409 and the code page 04B0 from the translation, joined
        // as hex digits.
        const auto* text = static_cast<const wchar_t*>(
            query(std::wstring(L"\\StringFileInfo\\040904B0\\") + string.name, &length));
        ASSERT_NE(text, nullptr);
        // The length may include the terminating null, so the text is cut at the first null within
        // it.
        EXPECT_EQ(std::wstring(text, ::wcsnlen(text, length)), string.value);
    }
}

// The start tag of the first element of that name, or "" if there is none.
std::string startTag(const std::string& xml, const std::string& element) {
    // The character after the name decides: a search for dpiAware also hits <dpiAwareness, sees
    // the n and goes on.
    for (size_t at = xml.find("<" + element); at != std::string::npos;
         at = xml.find("<" + element, at + 1)) {
        const char after = xml[at + 1 + element.size()];
        if (after == ' ' || after == '>' || after == '/' || after == '\n' || after == '\t') {
            return xml.substr(at, xml.find('>', at) - at + 1);
        }
    }
    return {};
}

// Expects a space before the name and double quotes around the value. A missing attribute gives
// the same empty text as an empty value.
std::string attribute(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return {};
    // Skips the name and three more characters: the space, the equals sign and the opening quote.
    const size_t start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
}

// The text inside the first element of that name.
std::string text(const std::string& xml, const std::string& element) {
    const std::string tag = startTag(xml, element);
    if (tag.empty()) return {};
    // The tag was the first of its kind, so searching for its full text finds the same place
    // again.
    const size_t start = xml.find(tag) + tag.size();
    // The text is returned untrimmed, so blanks around a value in the manifest would fail the
    // comparisons.
    const size_t end = xml.find("</" + element + ">", start);
    return end == std::string::npos ? std::string() : xml.substr(start, end - start);
}

// Inherits the loading of the module and its check; the suite-wide set-up runs again for this
// suite.
class LauncherManifest : public LauncherResources {
protected:
    // The resource is not null-terminated, so its size sets the end of the text.
    static std::string manifest() {
        const Bytes bytes = findResource(module_, RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
        return bytes.data == nullptr ? std::string()
                                     : std::string(reinterpret_cast<const char*>(bytes.data),
                                                   bytes.size);
    }
};

TEST_F(LauncherManifest, IsTheOnlyManifestAndAsksForNoElevationAndDpiAwareness) {
    // Windows reads manifest 1 of an exe; any other would be ignored or clash.
    EXPECT_EQ(resourceNames(module_, RT_MANIFEST), std::vector<std::wstring>{L"#1"});
    const std::string xml = manifest();
    ASSERT_FALSE(xml.empty());

    const std::string level = startTag(xml, "requestedExecutionLevel");
    EXPECT_EQ(attribute(level, "level"), "asInvoker") << level;
    EXPECT_EQ(attribute(level, "uiAccess"), "false") << level;

    EXPECT_EQ(text(xml, "dpiAware"), "true");
    EXPECT_EQ(attribute(startTag(xml, "dpiAware"), "xmlns"),
              "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    // An ordered list: Windows takes the first mode it knows. Systems that do not know this
    // element go by dpiAware, so both are needed.
    EXPECT_EQ(text(xml, "dpiAwareness"), "PerMonitorV2,PerMonitor");
    EXPECT_EQ(attribute(startTag(xml, "dpiAwareness"), "xmlns"),
              "http://schemas.microsoft.com/SMI/2016/WindowsSettings");

    const struct {
        const char* system;
        const char* id;
    } systems[] = {
        {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
        {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
        {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
        {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
    };
    for (const auto& system : systems) {
        // Compares text, so the manifest has to spell the element just like this, with Id as first
        // attribute and the id in lower case.
        EXPECT_NE(xml.find(std::string("<supportedOS Id=\"") + system.id + "\""),
                  std::string::npos)
            << system.system;
    }
}

// The loader's own reading: a manifest it cannot parse would stop the
// launcher from starting at all.
TEST_F(LauncherManifest, LoaderReadsTheSameSettings) {
    const std::wstring path = launcherPath();
    ACTCTXW request{};
    request.cbSize = sizeof request;
    // Tells Windows that lpResourceName is filled in; the manifest then comes from that resource
    // of the file.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE context = ::CreateActCtxW(&request);
    // CreateActCtxW reports failure by this value, not by null.
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();

    // From here on only EXPECT checks follow, so a failed one still reaches the release of the
    // context.
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
    EXPECT_TRUE(::QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext,
                               &runLevel, sizeof runLevel, nullptr))
        << "error " << ::GetLastError();
    EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(runLevel.UiAccess, 0u);

    const struct {
        const wchar_t* space;  // nullptr: the 2005 settings
        const wchar_t* name;
        const wchar_t* value;
    } settings[] = {
        {nullptr, L"dpiAware", L"true"},
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
         L"PerMonitorV2,PerMonitor"},
    };
    for (const auto& setting : settings) {
        SCOPED_TRACE(::testing::Message() << setting.name);
        // Zeroed, so that a failed query compares as an empty text. The longest expected value has
        // 23 characters, and the size is passed in characters, not bytes.
        wchar_t value[64] = {};
        SIZE_T written = 0;
        EXPECT_TRUE(::QueryActCtxSettingsW(0, context, setting.space, setting.name, value,
                                           sizeof value / sizeof value[0], &written))
            << "error " << ::GetLastError();
        EXPECT_STREQ(value, setting.value);
    }
    ::ReleaseActCtx(context);
}

}  // namespace
