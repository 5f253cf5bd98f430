// Identity and URI tests of the five factories, the library's entry points, and the built plug-in
// loaded through an extension manager and through runtime start-up.
#include "AdaptorTestSupport.h"

#include "AdaptorConstants.h"
#include "Factories.h"

#include "extension/ExtensionManagerImpl.h"
#include "gnr/Runtime.h"
#include "gnrx/ExtensionLibraryExports.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <array>

namespace {

using namespace adaptortest;

// The IDs are spelled out here and compared with what the factories and the managers report, so a
// changed ID shows up as a failing test.
const std::wstring FS_ID = L"com.velk.gnr.adaptors.FileSystemAdaptor";
const std::wstring SZ_ADAPTOR_ID = L"com.velk.gnr.adaptors.SevenZipStreamAdaptor";
const std::wstring SZ_PROVIDER_ID = L"com.velk.gnr.adaptors.SevenZipResolveMapProvider";
const std::wstring ZIP_ADAPTOR_ID = L"com.velk.gnr.adaptors.ZipFileStreamAdaptor";
const std::wstring ZIP_PROVIDER_ID = L"com.velk.gnr.adaptors.ZipFileResolveMapProvider";

// One instance of each factory, declared in the order in which the tests index them.
struct Factories {
    FileSystemAdaptorFactory fileSystem;
    SevenZipStreamAdaptorFactory sevenZipAdaptor;
    SevenZipResolveMapProviderFactory sevenZipProvider;
    ZipFileStreamAdaptorFactory zipAdaptor;
    ZipFileResolveMapProviderFactory zipProvider;

    // The pointers refer to members of this object, so they are valid only while it lives. Their
    // order has to match the rows of Identity and the columns of URIAcceptance; a reordering here
    // would compare a factory with another one's expectations.
    std::array<const gnrx::ExtensionFactory*, 5> all() const {
        return {&fileSystem, &sevenZipAdaptor, &sevenZipProvider, &zipAdaptor, &zipProvider};
    }
};

TEST(AdaptorFactories, Identity) {
    struct Expected {
        std::wstring id, name, description;
        float merit;
        gnrx::Extension::ExtensionType type;
    };
    // Row i describes the factory at all()[i]. The two 7-Zip factories carry merit 2 and the other
    // three merit 1; both values are exact in a float, so plain equality is enough below.
    const std::array<Expected, 5> expected{{
        {FS_ID, L"File System Stream Adaptor", L"Resolves URIs on the file system.", 1.0f,
         gnrx::Extension::ET_STREAM_ADAPTOR},
        {SZ_ADAPTOR_ID, L"7ZIP StreamAdaptor", L"Resolves URIs inside 7ZIP archives.", 2.0f,
         gnrx::Extension::ET_STREAM_ADAPTOR},
        {SZ_PROVIDER_ID, L"7ZIP ResolveMapProvider", L"Resolves URIs inside 7ZIP archives.", 2.0f,
         gnrx::Extension::ET_RESOLVEMAP_PROVIDER},
        {ZIP_ADAPTOR_ID, L"ZIP File StreamAdaptor", L"Resolves URIs inside ZIP archives.", 1.0f,
         gnrx::Extension::ET_STREAM_ADAPTOR},
        {ZIP_PROVIDER_ID, L"ZIP File ResolveMapProvider", L"Resolves URIs inside ZIP archives.", 1.0f,
         gnrx::Extension::ET_RESOLVEMAP_PROVIDER},
    }};
    const Factories factories;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // all() returns its array by value, but the reference binds to the factory behind the
        // pointer, which lives in `factories`, and not to the temporary array.
        const gnrx::ExtensionFactory& factory = *factories.all()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(factory.getID(), expected[i].id);
        EXPECT_EQ(factory.getName(), expected[i].name);
        EXPECT_EQ(factory.getDescription(), expected[i].description);
        EXPECT_EQ(factory.getMerit(), expected[i].merit);
        EXPECT_EQ(factory.getExtensionType(), expected[i].type);
        EXPECT_EQ(factory.getContentType(), gnr::CT_UNDEFINED);
        // create() hands a new extension to its caller, so the unique_ptr deletes it at the end of
        // the round. Its own type is checked as well, because factory and extension state it
        // separately.
        std::unique_ptr<gnrx::Extension> extension(factory.create());
        ASSERT_NE(extension, nullptr);
        EXPECT_EQ(extension->getExtensionType(), expected[i].type);
    }
}

TEST(AdaptorFactories, URIAcceptance) {
    // Columns: file system, 7-Zip adaptor, 7-Zip provider, ZIP adaptor, ZIP provider.
    struct Case {
        std::wstring uri;
        std::array<bool, 5> accepted;
    };
    // Listing an archive takes the archive's own URI, reading takes the URI of an item. So
    // file:/data/P.RPK is accepted in columns 0 and 2 (file system and 7-Zip provider), while
    // rpk:file:/data/p.rpk!/rules/main.srb is accepted in column 1 alone. The schemes rpk and
    // sevenzip both serve a .7z archive.
    const std::vector<Case> cases{
        {L"file:/data/p.rpk", {true, false, true, false, false}},
        {L"file:/data/P.RPK", {true, false, true, false, false}},
        {L"file:/data/a.7z", {true, false, true, false, false}},
        {L"file:/data/a.zip", {true, false, false, false, true}},
        {L"file:/data/A.ZIP", {true, false, false, false, true}},
        {L"unc://server/share/p.rpk", {true, false, true, false, false}},
        {L"unc://server/share/a.7z", {true, false, true, false, false}},
        {L"unc://server/share/a.zip", {true, false, false, false, true}},
        {L"file:/data/r.rpk.bak", {true, false, false, false, false}},
        {L"file:/data/plain.obj", {true, false, false, false, false}},
        {L"rpk:file:/data/p.rpk!/rules/main.srb", {false, true, false, false, false}},
        {L"rpk:unc://server/share/p.rpk!/rules/main.srb", {false, true, false, false, false}},
        {L"sevenzip:file:/data/a.7z!/models/a.obj", {false, true, false, false, false}},
        {L"rpk:file:/data/a.7z!/models/a.obj", {false, true, false, false, false}},
        {L"zip:file:/data/a.zip!/models/a.obj", {false, false, false, true, false}},
        {L"zip:unc://server/share/a.zip!/models/a.obj", {false, false, false, true, false}},
        // The nested URI's scheme and name decide.
        {L"zip:file:/data/p.rpk!/a.obj", {false, false, false, false, false}},
        {L"rpk:file:/data/a.zip!/a.obj", {false, false, false, false, false}},
        {L"rpk:file:/data/r.rpk.bak!/a.obj", {false, false, false, false, false}},
        {L"zip:rpk:file:/data/p.rpk!/assets/t.zip!/a.obj", {false, false, false, false, false}},
        {L"rpk:memory://7f00/10.rpk!/rules/main.srb", {false, false, false, false, false}},
        {L"zip:memory://7f00/10.zip!/models/a.obj", {false, false, false, false, false}},
        {L"memory://7f00/10.rpk", {false, false, false, false, false}},
        {L"smb://server/share/p.rpk", {false, false, false, false, false}},
    };
    const Factories factories;
    for (const Case& c : cases) {
        const gnrx::URIPtr uri = gnrx::URI::create(c.uri);
        // Validity comes first, so that a refusal in the table means the factory declined a
        // well-formed URI and not one that failed to parse. The narrowing for the message loses
        // nothing, as the URIs in the table are plain ASCII.
        ASSERT_TRUE(uri->isValid()) << std::string(c.uri.begin(), c.uri.end());
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(factories.all()[i]->canHandleURI(uri), c.accepted[i])
                << std::string(c.uri.begin(), c.uri.end()) << " factory " << i;
    }
}

TEST(AdaptorFactories, EntryPointsAndNullStream) {
    EXPECT_EQ(getVersionMajor(), 2);
    EXPECT_EQ(getVersionMinor(), 7);
    const Factories factories;
    // The casts give the braced list a single element type; with three different pointer types the
    // loop's range could not be deduced. The two providers are left out because they are not
    // stream adaptors.
    for (const gnrx::ExtensionFactory* factory :
         {static_cast<const gnrx::ExtensionFactory*>(&factories.fileSystem),
          static_cast<const gnrx::ExtensionFactory*>(&factories.sevenZipAdaptor),
          static_cast<const gnrx::ExtensionFactory*>(&factories.zipAdaptor)}) {
        std::unique_ptr<gnrx::StreamAdaptor> adaptor(dynamic_cast<gnrx::StreamAdaptor*>(factory->create()));
        ASSERT_NE(adaptor, nullptr);
        // Destroying a null stream has to be harmless, even on an adaptor that has not created a
        // stream yet.
        adaptor->destroyStream(nullptr);
    }
}

TEST(AdaptorPlugin, LoadedThroughTheExtensionManager) {
    // A manager of its own, separate from the one the runtime offers through instance(), so this
    // test needs no gnr::init.
    core::ExtensionManagerImpl manager;
    // The string has to outlive the call below, since `paths` holds just a pointer into it.
    const std::wstring plugin = fs::path(GNR_ADAPTORS_PLUGIN).wstring();
    const wchar_t* paths[] = {plugin.c_str()};
    manager.addExtensionLibraries(paths, 1);
    ASSERT_EQ(manager.libraryCount(), 1u);

    // The same URI leads to different factories depending on the type asked for: as a package to
    // list it goes to the 7-Zip provider, as a plain stream of bytes to the file system adaptor,
    // the one adaptor that accepts a URI without a nested archive.
    const gnrx::URIPtr rpk = gnrx::URI::create(L"file:/data/city.rpk");
    EXPECT_EQ(manager.findBestFactoryId(gnrx::Extension::ET_RESOLVEMAP_PROVIDER, gnr::CT_UNDEFINED, rpk),
              SZ_PROVIDER_ID);
    EXPECT_EQ(manager.findBestFactoryId(gnrx::Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, rpk), FS_ID);
    EXPECT_EQ(manager.findBestFactoryId(gnrx::Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED,
                                        gnrx::URI::create(L"rpk:file:/data/city.rpk!/rules/main.srb")),
              SZ_ADAPTOR_ID);
    EXPECT_EQ(manager.findBestFactoryId(gnrx::Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED,
                                        gnrx::URI::create(L"zip:file:/data/a.zip!/a.obj")),
              ZIP_ADAPTOR_ID);
    EXPECT_EQ(manager.findBestFactoryId(gnrx::Extension::ET_RESOLVEMAP_PROVIDER, gnr::CT_UNDEFINED,
                                        gnrx::URI::create(L"file:/data/a.zip")),
              ZIP_PROVIDER_ID);

    // The loaded library at work: list a checked-in package, read an item through the adaptor
    // the manager picks for its value.
    const gnrx::URIPtr package = fileURI(checkedInPackage("listed.rpk"));
    MapPtr map(manager.createResolveMapProvider(package)->createResolveMap(package));
    ASSERT_NE(map, nullptr);
    // Keys are exact strings: this one begins with a slash, while the unpacking test below looks
    // up "rules/empty dir" without one. at() throws for a missing key, which fails the test.
    const std::wstring value = entries(*map).at(L"/rules/main.srb");
    const gnrx::URIPtr item = gnrx::URI::create(value);
    // The value from the map is enough to find the right adaptor; nothing else about the package
    // is passed on.
    const auto adaptor = manager.createStreamAdaptor(item);
    std::istream* stream = adaptor->createStream(item);
    EXPECT_EQ(readAll(*stream), "main rule\n");
    // A stream goes back to the adaptor that created it instead of being deleted by the caller.
    adaptor->destroyStream(stream);
}

TEST(AdaptorPlugin, RegistersAtRuntimeStartup) {
    // Start-up is given the folder of the plug-in, whereas the test above names the library file
    // itself.
    const std::wstring directory = fs::path(GNR_ADAPTORS_PLUGIN_DIR).wstring();
    const wchar_t* paths[] = {directory.c_str()};
    // Starts as an error, so STATUS_OK afterwards proves that init wrote the status.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* handle = gnr::init(paths, 1, gnr::LOG_WARNING, &status);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // findBestFactoryId is called on the implementation class, hence the cast from the interface
    // that instance() returns.
    const auto* manager = dynamic_cast<const core::ExtensionManagerImpl*>(gnrx::ExtensionManager::instance());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->findBestFactoryId(gnrx::Extension::ET_RESOLVEMAP_PROVIDER, gnr::CT_UNDEFINED,
                                         gnrx::URI::create(L"unc://server/share/city.rpk")),
              SZ_PROVIDER_ID);
    EXPECT_EQ(manager->findBestFactoryId(gnrx::Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED,
                                         gnrx::URI::create(L"file:/data/city.rpk")),
              FS_ID);
    // Ends the runtime that init started, so the next test can begin with an init of its own.
    handle->destroy();
}

TEST(AdaptorPlugin, UnpackingMakesEveryFolderEntryAFolder) {
    gnrtest::TempDir dir;
    const fs::path package = dir / "folders.rpk";
    // The third field marks a folder. "rules/empty dir" and "empty.txt" both have no contents, so
    // this flag alone tells them apart, and unpacking has to turn one into a folder and the other
    // into a file of zero bytes.
    write7z(package, {{"rules", "", true},
                      {"rules/empty dir", "", true},
                      {"rules/main.srb", "main", false},
                      {"d", "", true},
                      {"d/x.txt", "x", false},
                      {"empty.txt", "", false}});
    // Folder entries come back as such (7-Zip's folder attribute).
    // The writer chooses the entry order; the set of entries is what counts.
    std::vector<std::string> listed = list7z(package);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed,
              (std::vector<std::string>{"d/", "d/x.txt", "empty.txt", "rules/", "rules/empty dir/", "rules/main.srb"}));

    const std::wstring directory = fs::path(GNR_ADAPTORS_PLUGIN_DIR).wstring();
    const wchar_t* paths[] = {directory.c_str()};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* handle = gnr::init(paths, 1, gnr::LOG_WARNING, &status);
    ASSERT_NE(handle, nullptr) << status;
    const fs::path out = dir / "out";
    // With an output folder given, the package is unpacked to disk and the map's values point to
    // the unpacked files instead of into the archive.
    MapPtr map(
        gnr::createResolveMap(fileURI(package)->getText().c_str(), toUTF16FromUTF8(out.string()).c_str(), &status));
    ASSERT_NE(map, nullptr) << status;
    // The contents land in a folder named after the package file, extension included:
    // out/folders.rpk.
    const fs::path unpacked = out / "folders.rpk";
    // On disk the space in "empty dir" becomes an underscore. The folder has nothing in it, so it
    // exists only if the folder entry itself was unpacked.
    EXPECT_TRUE(fs::is_directory(unpacked / "rules/empty_dir"));
    EXPECT_TRUE(fs::is_directory(unpacked / "d"));
    EXPECT_EQ(readFile(unpacked / "rules/main.srb"), "main");
    EXPECT_EQ(readFile(unpacked / "d/x.txt"), "x");
    EXPECT_TRUE(fs::is_regular_file(unpacked / "empty.txt"));
    EXPECT_EQ(readFile(unpacked / "empty.txt"), "");
    // The key keeps the name from the package, space and all, while the value uses the changed
    // name on disk. A lookup by the original name therefore still works.
    EXPECT_EQ(entries(*map).at(L"rules/empty dir"), fileURI(unpacked / "rules/empty_dir")->getText());
    // The map came from the runtime, so it is released before the runtime is shut down.
    map.reset();
    handle->destroy();
}

} // namespace
