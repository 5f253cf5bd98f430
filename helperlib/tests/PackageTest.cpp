#include <TervixFileHelperLibEx/Package.h>

#include "gnrtest/TempDir.h"
#include "helperlib/package/PackageUnpacker.h"
#include "helperlib/util/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

using namespace TervixFileHelperLibEx;

namespace {

std::u16string wide(const std::filesystem::path& p) {
    return win32compat::toUTF16(p.string());
}

void touch(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// What the fake unpacker answers and what it was asked.
struct FakeUnpacking {
    HRESULT typeResult = S_OK;
    HRESULT unpackResult = S_OK;
    HRESULT resourceResult = S_OK;
    long count = 1;
    std::u16string unpackedFolder;

    int unpackCalls = 0;
    std::u16string expectedKind;
    std::u16string fallbackName;
    std::u16string requestedFolder;
    int target = 0;
    long countOnEntry = -1;
    CCallback* callback = nullptr;
};

FakeUnpacking* gUnpacking = nullptr;

class FakeUnpacker final : public helperlib::PackageUnpacker {
public:
    HRESULT PackageType(LPCWSTR package, int* kind) override {
        const std::u16string path(helperlib::view(package));
        const std::u16string ext = path.substr(std::min(path.rfind(u'.'), path.size()));
        *kind = ext == u".pkinfo" ? 1
                : ext == u".mpk"  ? 4
                : ext == u".gpk"  ? 6
                : ext == u".gcpk" ? 8
                : ext == u".tpk"  ? 9
                                  : 0;
        return gUnpacking->typeResult;
    }
    HRESULT UnpackPackage(LPCWSTR, LPCWSTR expectedKind, LPCWSTR fallbackName, CCallback* callback, int* target,
                          BSTR* folder, long* count) override {
        FakeUnpacking& u = *gUnpacking;
        ++u.unpackCalls;
        u.expectedKind = helperlib::view(expectedKind);
        u.fallbackName = helperlib::view(fallbackName);
        u.requestedFolder = helperlib::view(*folder);
        u.target = *target;
        u.countOnEntry = *count;
        u.callback = callback;
        if (callback != nullptr) {
            callback->Start(u"https://example.com/p", u"/tmp/p", -1);
            bool go = true;
            callback->Update(1, -1, 1, &go);
            callback->Finish(true);
        }
        if (FAILED(u.unpackResult))
            return u.unpackResult;
        *folder = SysAllocString(u.unpackedFolder.c_str());
        *count = u.count;
        return S_OK;
    }
    HRESULT GetUnpackedResource(long index, BSTR* path) override {
        if (FAILED(gUnpacking->resourceResult))
            return gUnpacking->resourceResult;
        if (index != 0)
            return E_INVALIDARG;
        *path = SysAllocString(gUnpacking->unpackedFolder.c_str());
        return S_OK;
    }
};

struct RecordingCallback final : CCallback {
    HRESULT Start(LPCWSTR, LPCWSTR, std::int64_t) override { return ++calls, S_OK; }
    HRESULT Finish(bool) override { return ++calls, S_OK; }
    HRESULT Update(std::int64_t, std::int32_t, std::int32_t, bool*) override { return ++calls, S_OK; }
    int calls = 0;
};

using Extract = HRESULT (*)(LPCWSTR, LPCWSTR, CCallback*, BSTR*);

struct Extraction {
    HRESULT result;
    std::u16string path;
};

Extraction run(Extract extract, const std::u16string& package, CCallback* callback = nullptr) {
    BSTR out = nullptr;
    const HRESULT hr = extract(package.c_str(), u"/requested", callback, &out);
    Extraction e{hr, out == nullptr ? u"<null>" : std::u16string(out, SysStringLen(out))};
    SysFreeString(out);
    return e;
}

} // namespace

std::unique_ptr<helperlib::PackageUnpacker> testseams::packageUnpacker() {
    return gUnpacking != nullptr ? std::make_unique<FakeUnpacker>() : nullptr;
}

namespace {

TEST(ExtractPackage, KindsUnpackingAndTheFileHandedOut) {
    constexpr HRESULT REFUSED = static_cast<HRESULT>(0x80070002u);
    struct Case {
        const char* name;
        Extract extract;
        const char16_t* package;
        std::vector<const char*> files; // below the unpacked folder
        HRESULT typeResult, unpackResult, resourceResult;
        long count;
        bool callback;
        HRESULT expected;
        const char* found; // relative to the unpacked folder; "" for the folder, null for an empty text
        const char16_t* label;
    };
    const Case cases[] = {
        {"map on tpk",
         ExtractMapPackage,
         u"a.tpk",
         {"a.msd"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         E_INVALIDARG,
         "<null>",
         nullptr},
        {"geoprocessing on pkinfo",
         ExtractGeoprocessingPackage,
         u"a.pkinfo",
         {"t/a.tbx"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         S_OK,
         "t/a.tbx",
         u"Geoprocessing Package"},
        {"locator on pkinfo",
         ExtractLocatorPackage,
         u"a.pkinfo",
         {"a.loc"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         S_OK,
         "a.loc",
         u"Locator Package"},
        {"map on pkinfo",
         ExtractMapPackage,
         u"a.pkinfo",
         {"a.msd"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         S_OK,
         "a.msd",
         u"Map Package"},
        {"tile on pkinfo", ExtractTilePackage, u"a.pkinfo", {}, S_OK, S_OK, S_OK, 1, false, S_OK, "", u"Tile Package"},
        {"refused pkinfo",
         ExtractMapPackage,
         u"a.pkinfo",
         {},
         S_OK,
         REFUSED,
         S_OK,
         1,
         false,
         REFUSED,
         "<null>",
         u"Map Package"},
        {"kind fails", ExtractMapPackage, u"a.mpk", {}, REFUSED, S_OK, S_OK, 1, false, REFUSED, "<null>", nullptr},
        {"resource fails",
         ExtractMapPackage,
         u"a.mpk",
         {},
         S_OK,
         S_OK,
         REFUSED,
         1,
         false,
         REFUSED,
         "<null>",
         u"Map Package"},
        {"count 0",
         ExtractMapPackage,
         u"a.mpk",
         {"a.msd"},
         S_OK,
         S_OK,
         S_OK,
         0,
         false,
         E_UNEXPECTED,
         "<null>",
         u"Map Package"},
        {"msd in a subfolder",
         ExtractMapPackage,
         u"a.mpk",
         {"0maps/v1/x.msd", "readme.txt"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         S_OK,
         "0maps/v1/x.msd",
         u"Map Package"},
        {"upper-case MSD",
         ExtractMapPackage,
         u"a.mpk",
         {"X.MSD"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         S_OK,
         "X.MSD",
         u"Map Package"},
        {"no toolbox",
         ExtractGeoprocessingPackage,
         u"a.gpk",
         {"a.msd", "b/c.txt"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         S_OK,
         nullptr,
         u"Geoprocessing Package"},
        {"tile folder", ExtractTilePackage, u"a.tpk", {"t.msd"}, S_OK, S_OK, S_OK, 1, false, S_OK, "", u"Tile Package"},
        {"top beats earlier subfolder",
         ExtractMapPackage,
         u"a.mpk",
         {"0sub/inner.msd", "top.msd"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         S_OK,
         "top.msd",
         u"Map Package"},
        {"last found wins",
         ExtractLocatorPackage,
         u"a.gcpk",
         {"0a/x.loc", "1b/y.loc"},
         S_OK,
         S_OK,
         S_OK,
         1,
         false,
         S_OK,
         "1b/y.loc",
         u"Locator Package"},
        {"with a callback",
         ExtractLocatorPackage,
         u"a.gcpk",
         {"a.loc"},
         S_OK,
         S_OK,
         S_OK,
         1,
         true,
         S_OK,
         "a.loc",
         u"Locator Package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gnrtest::TempDir dir;
        const std::filesystem::path unpacked = dir / "unpacked";
        std::filesystem::create_directory(unpacked);
        for (const char* f : c.files)
            touch(unpacked / f);
        FakeUnpacking unpacking;
        unpacking.typeResult = c.typeResult;
        unpacking.unpackResult = c.unpackResult;
        unpacking.resourceResult = c.resourceResult;
        unpacking.count = c.count;
        unpacking.unpackedFolder = wide(unpacked);
        gUnpacking = &unpacking;
        RecordingCallback callback;
        const Extraction e = run(c.extract, c.package, c.callback ? &callback : nullptr);
        gUnpacking = nullptr;

        EXPECT_EQ(e.result, c.expected);
        const std::u16string expected = c.found == nullptr                      ? u""
                                        : std::string_view(c.found) == "<null>" ? u"<null>"
                                        : *c.found == 0                         ? wide(unpacked)
                                                                                : wide(unpacked / c.found);
        EXPECT_EQ(win32compat::toUTF8(e.path), win32compat::toUTF8(expected));
        EXPECT_EQ(unpacking.unpackCalls, c.label != nullptr ? 1 : 0);
        if (c.label != nullptr) {
            EXPECT_EQ(unpacking.expectedKind, c.label);
            EXPECT_EQ(unpacking.fallbackName, u"");
            EXPECT_EQ(unpacking.requestedFolder, u"/requested");
            EXPECT_EQ(unpacking.target, 3);
            EXPECT_EQ(unpacking.countOnEntry, 0);
            EXPECT_EQ(unpacking.callback, c.callback ? &callback : nullptr);
            EXPECT_EQ(callback.calls, c.callback ? 3 : 0);
        }
    }
}

TEST(ExtractPackage, LinksInsideThePackageAreNotFollowed) {
    gnrtest::TempDir dir;
    const std::filesystem::path unpacked = dir / "unpacked";
    touch(dir / "outside" / "elsewhere.msd");
    touch(unpacked / "2doc" / "readme.txt");
    std::filesystem::create_directory_symlink(unpacked, unpacked / "0loop");
    std::filesystem::create_directory_symlink(dir / "outside", unpacked / "1out");
    FakeUnpacking unpacking;
    unpacking.unpackedFolder = wide(unpacked);
    gUnpacking = &unpacking;
    const Extraction e = run(ExtractMapPackage, u"a.mpk");
    gUnpacking = nullptr;
    EXPECT_EQ(e.result, S_OK);
    EXPECT_EQ(e.path, u"");
}

TEST(ExtractPackage, AMissingPackageGivesNothing) {
    BSTR out = nullptr;
    EXPECT_EQ(ExtractTilePackage(u"a.tpk", u"", nullptr, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ExtractTilePackage(u"a.tpk", u"", nullptr, nullptr), E_POINTER);
}

std::u16string encode(const std::u16string& text, long count) {
    BSTR out = EncodeFileNameBase64(text.empty() ? nullptr : text.data(), count);
    EXPECT_NE(out, nullptr);
    std::u16string s(out, SysStringLen(out));
    SysFreeString(out);
    return s;
}

// coreutils' base64 of the bytes, mapped to the file-name alphabet.
std::u16string coreutilsBase64(const std::string& bytes) {
    gnrtest::TempDir dir;
    const std::filesystem::path in = dir / "in.bin";
    std::ofstream(in, std::ios::binary) << bytes;
    const std::string command = "base64 -w0 < '" + in.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::u16string out;
    for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;)
        out += c == '+' ? u'_' : c == '/' ? u'.' : c == '=' ? u')' : static_cast<char16_t>(c);
    if (pipe != nullptr) {
        EXPECT_EQ(::pclose(pipe), 0);
    }
    return out;
}

TEST(FileNameBase64, CasesAndTheStandardEncoding) {
    const struct {
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {u"abc", u"YWJj"},
        {u"ab", u"YWI)"},
        {u"a", u"YQ))"},
        {u"\u00FB\u00FF", u"_.8)"},
        {u"\u20AC", encode(u"\u00AC", 1)},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode(c.text, static_cast<long>(c.text.size())), c.expected) << win32compat::toUTF8(c.text);
    EXPECT_EQ(encode(u"", 0), u"");
    EXPECT_EQ(encode(u"abc", 0), u"");

    const std::u16string source = u"/ü\u00FB\u00FF\u20AC\u4E2D_\u0100z\uFFFF~";
    for (std::size_t n = 0; n <= 10; ++n) {
        const std::u16string text = source.substr(0, n);
        std::string low;
        for (char16_t unit : text)
            low += static_cast<char>(unit & 0xFF);
        const std::u16string encoded = encode(text, static_cast<long>(n));
        EXPECT_EQ(encoded.size(), (n + 2) / 3 * 4) << n;
        EXPECT_EQ(encoded, coreutilsBase64(low)) << n;
    }
}

} // namespace
