// A rule package's own resolve-map document cannot lead a rule's asset key outside the package.
#include "AssetTestSupport.h"

#include "Factories.h"
#include "SevenZip.h"

#include "gnrtest/TempDir.h"
#include "gnrx/URIUtils.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <stdexcept>

namespace {

using assettest::AssetTest;

// Packs name and content pairs as regular files into a 7z archive. Names may contain folders, as
// in "assets/inside.ast".
void write7z(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& items) {
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const auto& [name, bytes] : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size has to be known before the header is written, because the header announces how
        // many bytes follow.
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        // libarchive's codes fall with severity, so a mere warning passes and anything worse
        // throws.
        if (archive_write_header(a, entry) < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(a));
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

TEST_F(AssetTest, APackageDocumentCannotMapAKeyOutsideThePackage) {
    // Makes plain file URIs readable in this test; without it the secret file would stay unread
    // for lack of an adaptor, and the checks below would prove nothing.
    manager.addFactory(new FileSystemAdaptorFactory());
    gnrtest::TempDir dir;
    const std::filesystem::path secret = dir / "secret.ast";
    // The content is a valid script, so the file would decode if it were reached. The temporary
    // stream closes at the end of the statement, which puts the bytes on disk.
    std::ofstream(secret) << "ok";
    // One entry points at an absolute path outside the package, the other at a file inside it. The
    // second is the control: it shows that the document is honoured at all.
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resolvemap>\n"
                                 "  <entry key=\"/p/assets/escape.png\" value=\"file:x!" +
                                 secret.string() +
                                 "\"/>\n"
                                 "  <entry key=\"/p/assets/inside.png\" value=\"assets/inside.ast\"/>\n"
                                 "</resolvemap>\n";
    write7z(dir / "p.rpk", {{".resolvemap.xml", document}, {"assets/inside.ast", "ok"}});
    const gnrx::URIPtr package = gnrx::URIUtils::createFileURI(dir.path().wstring() + L"/p.rpk");
    // The map is released through its own destroy(), hence the custom deleter.
    const std::unique_ptr<gnr::ResolveMap, void (*)(gnr::ResolveMap*)> map(
        SevenZipResolveMapProvider().createResolveMap(package), [](gnr::ResolveMap* m) { m->destroy(); });
    ASSERT_NE(map, nullptr);
    const auto* ext = dynamic_cast<const gnrx::ResolveMap*>(map.get());
    ASSERT_NE(ext, nullptr);
    ASSERT_NE(ext->resolveKey(L"/p/assets/inside.png"), nullptr); // the document was read
    EXPECT_EQ(ext->resolveKey(L"/p/assets/escape.png"), nullptr); // and its escape refused
    // Replaces the fixture's recording map, so the processor now resolves through the package.
    loaded.context->resolveMap = ext;

    const auto p = processor();
    const auto unknown = core::BuiltinAssets::getBuiltinTexture(core::BuiltinAssets::getUnknownTextureURI());
    // Inside project "p" the relative key stands for "/p/assets/escape.png", the key of the
    // refused entry. Comparing pointers works because the substitute is one shared object.
    EXPECT_EQ(p->getTextureAsset(L"escape.png"), unknown);
    // The file the document named is readable as a plain file, but nothing read it.
    EXPECT_EQ(p->getTextureAsset(L"file:" + secret.wstring()), unknown);
    EXPECT_EQ(assettest::decodesOf(L"/p/assets/escape.png"), 0);
    const auto found = records();
    // One record for each of the two refused requests, with the same message and no URI.
    ASSERT_EQ(found.size(), 2u);
    for (const auto& record : found) {
        EXPECT_EQ(record->getMessage(), L"Texture not found in ResolveMap.");
        EXPECT_EQ(record->getURI()->getText(), L"");
    }
}

} // namespace
