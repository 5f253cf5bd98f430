// USDZ packages as resolve maps and streams: the provider's keys and values, the adaptor's member
// streams and failures, and both through the runtime.
#include "ResolveMapTestSupport.h"
#include "USDTestSupport.h"

#include "library/USDRegistration.h"
#include "usdz/USDAdaptor.h"
#include "usdz/USDResolveMapProvider.h"

#include "gnrtest/LogRecorder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrtest/TempDir.h"
#include "gnrx/DataBackend.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/ResolveMap.h"

#include "util/base/StringConversion.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using codecstest::entriesOf;
using codecstest::fileURIOf;
using codecstest::statusOf;

// Builds small ZIP packages in a temporary folder and checks what the provider and the adaptor
// make of them. Items go through writeZip to disk, the file's URI goes to the code under test, and
// the outcome is compared with expected entries, bytes, statuses and logged errors. memberValue
// links the two halves: it spells the value that the provider must list for a member, and the
// adaptor tests parse that same text to open the member. The last test runs the whole path, from
// the public resolve map call to the bytes read by the data backend.
struct Item {
    std::string name;
    std::string bytes;
};

// A ZIP archive of the items under their names as given (raw bytes), stored unless deflated.
void writeZip(const fs::path& path, const std::vector<Item>& items, bool deflated = false) {
    // The ASSERT macros need a function returning void, and a failed one leaves just this helper,
    // so the calling test carries on.
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_set_format_option(a, "zip", "compression", deflated ? "deflate" : "store"), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const Item& item : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, item.name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size must be set before the header is written, since libarchive accepts no more data
        // for an entry than its header declares.
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.bytes.size()));
        // ARCHIVE_WARN is below ARCHIVE_OK, so a mere warning, for instance about a name's
        // encoding, still passes while a real failure does not.
        ASSERT_GE(archive_write_header(a, entry), ARCHIVE_WARN);
        ASSERT_EQ(archive_write_data(a, item.bytes.data(), item.bytes.size()),
                  static_cast<la_ssize_t>(item.bytes.size()));
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory, so it has to come after the last entry.
    archive_write_close(a);
    archive_write_free(a);
}

// Eight leading bytes and 64 of filler, 72 in total. The tests compare these bytes and never
// decode them as an image.
const std::string PNG_BYTES = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'p');

// Returns the entries of the provider's map for the URI. A null map becomes the single marker
// entry "<null>", so that a refused package differs from a map that is merely empty.
std::map<std::wstring, std::wstring> listed(const gnrx::URIPtr& uri) {
    const USDResolveMapProvider provider;
    const gnrtest::Owned<gnr::ResolveMap> map(provider.createResolveMap(uri));
    if (map == nullptr)
        return {{L"<null>", L""}};
    return entriesOf(map.get());
}

// Expected values come from the same URI helpers instead of literals, so the tests check which
// member a value points to and leave the exact escaping to those helpers.
std::wstring memberValue(const gnrx::URIPtr& package, const std::wstring& member) {
    return gnrx::URIUtils::createCompositeURI(package, L"usd", L"/" + gnrx::URIUtils::percentEncode(member))->getText();
}

// Which members become keys: not the layers, not refused names; capitals in the extension count
// as ".usdz"; any other extension lists nothing.
TEST(USDResolveMapProvider, ListsThePackagesNonLayerMembers) {
    usdtest::ensureRuntime();
    gnrtest::TempDir dir;
    writeZip(dir / "scene.USDZ", {{"scene.usdc", "PXR-USDC"}, {"textures/a.png", PNG_BYTES}});
    // d.USDA is expected as a key although b.usda is not: the extension check on members is
    // case-sensitive, unlike the one on the package itself.
    writeZip(dir / "layers.usdz", {{"a.usd", "x"}, {"b.usda", "x"}, {"c.usdc", "x"}, {"d.USDA", "x"}});
    // The names are raw bytes. The space after \xa4 also ends the hex escape, which would
    // otherwise swallow the b. In "ok..png" the two dots are part of a longer name and not a path
    // segment of their own, so it is accepted.
    writeZip(dir / "names.usdz", {{"../evil.png", "e"},
                                  {"a\\b.png", "e"},
                                  {"/abs.png", "e"},
                                  {"x/../y.png", "e"},
                                  {"bad\xff.png", "e"},
                                  {"tex/\xc3\xa4 b.png", "u"},
                                  {"ok..png", "o"}});
    usdtest::writeFile(dir / "scene.usda", "#usda 1.0\n");
    usdtest::writeFile(dir / "broken.usdz", "no archive");
    const gnrx::URIPtr scene = fileURIOf(dir / "scene.USDZ");
    const gnrx::URIPtr layers = fileURIOf(dir / "layers.usdz");
    const gnrx::URIPtr names = fileURIOf(dir / "names.usdz");
    struct Case {
        gnrx::URIPtr uri;
        std::map<std::wstring, std::wstring> entries;
        // Compared as a whole vector, so number and order count: refusals are expected in the
        // order in which the members were written.
        std::vector<std::wstring> errors;
    };
    // Three outcomes without entries are kept apart here: the plain layer file gives an empty map
    // and no error, the broken package a null map and one error, the malformed URI a null map and
    // no error.
    const Case cases[] = {
        {scene, {{L"textures/a.png", memberValue(scene, L"textures/a.png")}}, {}},
        {layers, {{L"d.USDA", memberValue(layers, L"d.USDA")}}, {}},
        {names,
         {{L"tex/\u00e4 b.png", memberValue(names, L"tex/\u00e4 b.png")}, {L"ok..png", memberValue(names, L"ok..png")}},
         {L"USDZ member name refused: ../evil.png", L"USDZ member name refused: a\\b.png",
          L"USDZ member name refused: /abs.png", L"USDZ member name refused: x/../y.png",
          L"USDZ member name refused: bad\ufffd.png"}},
        {fileURIOf(dir / "scene.usda"), {}, {}},
        {fileURIOf(dir / "broken.usdz"),
         {{L"<null>", L""}},
         {L"USDZ file is invalid: " + (dir / "broken.usdz").wstring()}},
        {gnrx::URI::create(L"::not a uri"), {{L"<null>", L""}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(util::toOSNarrow(c.uri->getText()));
        // A new recorder for each case keeps the errors of one URI out of the comparison for the
        // next. It must exist before listed runs.
        gnrtest::ScopedLogRecorder log;
        EXPECT_EQ(listed(c.uri), c.entries);
        EXPECT_EQ(log.lines(gnr::LOG_ERROR), c.errors);
    }
}

// The adaptor serves a member's stored bytes as a binary stream, found through its URI also with
// spaces and non-ASCII characters; each failure is logged with its status.
TEST(USDAdaptor, ServesStoredMembersAndFailsWithTheirStatus) {
    usdtest::ensureRuntime();
    gnrtest::TempDir dir;
    writeZip(dir / "p.usdz", {{"scene.usda", "#usda 1.0\n"}, {"tex/\xc3\xa4 b.png", PNG_BYTES}});
    writeZip(dir / "deflated.usdz", {{"a.png", PNG_BYTES + std::string(4096, 'z')}}, true);
    usdtest::writeFile(dir / "plain.txt", "no archive");
    const gnrx::URIPtr package = fileURIOf(dir / "p.usdz");
    // Goes through the text form, so the member name has to survive encoding, parsing and lookup.
    const auto member = [&](const std::wstring& name) { return gnrx::URI::create(memberValue(package, name)); };
    EXPECT_EQ(codecstest::servedBy<USDAdaptor>(member(L"tex/\u00e4 b.png")), PNG_BYTES);
    // The adaptor also serves a layer, which the provider would leave out of its map.
    EXPECT_EQ(codecstest::servedBy<USDAdaptor>(member(L"scene.usda")), "#usda 1.0\n");
    struct Failure {
        gnrx::URIPtr uri;
        gnr::Status status;
        // %1% stands for the URI text and is filled in by the loop below.
        std::string message;
    };
    // A readable package without the member gives a different status from a container that cannot
    // be opened. The deflated member shares the latter status, so its message is what tells the
    // two apart.
    const Failure failures[] = {
        {member(L"missing.png"), gnr::STATUS_FILE_NOT_FOUND,
         "USDZ Adaptor: cannot find resource in container to create stream for URI %1%"},
        {gnrx::URIUtils::createCompositeURI(fileURIOf(dir / "plain.txt"), L"usd", L"/a.png"),
         gnr::STATUS_COULD_NOT_OPEN_FILE, "USDZ Adaptor: cannot open container to create stream for URI %1%"},
        {gnrx::URIUtils::createCompositeURI(fileURIOf(dir / "absent.usdz"), L"usd", L"/a.png"),
         gnr::STATUS_COULD_NOT_OPEN_FILE, "USDZ Adaptor: cannot open container to create stream for URI %1%"},
        {gnrx::URIUtils::createCompositeURI(fileURIOf(dir / "deflated.usdz"), L"usd", L"/a.png"),
         gnr::STATUS_COULD_NOT_OPEN_FILE, "USDZ Adaptor: compressed member, cannot create stream for URI %1%"},
    };
    // One adaptor takes the failing calls in turn, so a failure must not spoil the next call.
    const USDAdaptor adaptor;
    for (const Failure& f : failures) {
        SCOPED_TRACE(util::toOSNarrow(f.uri->getText()));
        gnrtest::ScopedLogRecorder log;
        EXPECT_EQ(statusOf([&] { adaptor.createStream(f.uri); }), f.status);
        std::string expected = f.message;
        // Replaces the three characters of the placeholder.
        expected.replace(expected.find("%1%"), 3, util::toOSNarrow(f.uri->getText()));
        EXPECT_EQ(log.lines(gnr::LOG_ERROR), std::vector<std::wstring>{util::fromOSNarrow(expected)});
    }
    // A URI with a scheme but nothing after it ends in a standard exception, so it stands outside
    // the status table.
    EXPECT_THROW(adaptor.createStream(gnrx::URI::create(L"usd:")), std::out_of_range);
    // Destroying a null stream has to be harmless.
    adaptor.destroyStream(nullptr);
}

// Through the runtime: a resolve map of the package lists its texture, whose bytes the data
// backend reads back through the adaptor.
TEST(USDResolveMapProvider, PackageMembersResolveThroughTheRuntime) {
    usdtest::ensureRuntime();
    // The function-local static registers the factories once per process, even when the test is
    // repeated.
    static const bool registered = [] {
        usd::registerFactories(*gnrx::ExtensionManager::instance());
        return true;
    }();
    (void)registered;
    gnrtest::TempDir dir;
    writeZip(dir / "asset.usdz", {{"scene.usda", "#usda 1.0\n"}, {"tex/\xc3\xa4 b.png", PNG_BYTES}});
    // Starts as an error, so the check below passes only if the call really reports success.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnrtest::Owned<const gnr::ResolveMap> map(
        gnr::createResolveMap(fileURIOf(dir / "asset.usdz")->getText().c_str(), nullptr, &status));
    ASSERT_EQ(status, gnr::STATUS_OK);
    // The data backend takes the internal class, while the public call returns the interface.
    const auto* resolveMap = dynamic_cast<const gnrx::ResolveMap*>(map.get());
    ASSERT_NE(resolveMap, nullptr);
    // Two members were written, but scene.usda is a layer, which leaves one entry.
    EXPECT_EQ(entriesOf(map.get()).size(), 1u);
    // The lookup uses the plain key with its space and umlaut, not the percent-encoded value.
    const auto bytes = gnrx::DataBackend::resolveBinaryData(nullptr, L"tex/\u00e4 b.png", resolveMap, nullptr);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), PNG_BYTES);
}

} // namespace
