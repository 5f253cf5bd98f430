// Registration of the GDAL texture decoders: which drivers get factories, their identities and
// URI tests, and the process-wide driver manager shared by several registrations.
#include "TextureTestSupport.h"

#include "textures/GDALDecoderFactory.h"

#include "gnrx/FileExtensions.h"

#include <gnrtest/TempDir.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

using texturetest::registeredDecoders;

std::vector<std::wstring> ids(const codecstest::RecordingManager& manager) {
    std::vector<std::wstring> result;
    for (const auto& factory : manager.factories())
        result.push_back(factory->getID());
    return result;
}

// What the manager keeps: one factory per id, a later one replacing an earlier one.
std::map<std::wstring, const GDALDecoderFactory*> kept(const codecstest::RecordingManager& manager) {
    std::map<std::wstring, const GDALDecoderFactory*> result;
    for (const auto& factory : manager.factories())
        result[factory->getID()] = dynamic_cast<const GDALDecoderFactory*>(factory.get());
    return result;
}

const GDALDecoderFactory& factoryOf(const std::wstring& id) {
    static const auto map = kept(registeredDecoders());
    const auto at = map.find(id);
    if (at == map.end())
        throw std::runtime_error("no factory");
    return *at->second;
}

// The pinned list: regenerate on purpose when the GDAL linked here changes.
TEST(GDALRegistration, DistinctIdsArePinned) {
    std::ifstream in(GNR_TEXTURE_FIXTURES "/gdal-decoder-ids.txt");
    ASSERT_TRUE(in) << "fixture missing";
    std::vector<std::wstring> pinned;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            pinned.emplace_back(line.begin(), line.end());
    std::set<std::wstring> distinct;
    for (const auto& id : ids(registeredDecoders()))
        distinct.insert(id);
    EXPECT_EQ(std::vector<std::wstring>(distinct.begin(), distinct.end()), pinned);
    EXPECT_EQ(distinct.count(L"com.velk.gnr.codecs.VRTDecoder"), 0u);
    EXPECT_EQ(std::count(pinned.begin(), pinned.end(), L"com.velk.gnr.codecs.VRTDecoder"), 0);
}

TEST(GDALRegistration, OnlyRasterDriversWithVirtualIOGetFactories) {
    registeredDecoders();
    for (const auto& factory : registeredDecoders().factories()) {
        const auto* gdal = dynamic_cast<const GDALDecoderFactory*>(factory.get());
        ASSERT_NE(gdal, nullptr);
        EXPECT_TRUE(gdalDriverQualifies(gdal->driver()));
        EXPECT_NE(GDALGetMetadataItem(gdal->driver(), GDAL_DCAP_RASTER, ""), nullptr)
            << GDALGetDriverShortName(gdal->driver());
        EXPECT_EQ(factory->getContentType(), gnr::CT_TEXTURE);
        EXPECT_EQ(factory->getExtensionType(), gnrx::Extension::ET_DECODER);
        EXPECT_EQ(factory->getMerit(), 1.0f);
    }
    // Vector-only drivers are never registered here.
    for (const char* name : {"CSV", "KML", "DXF", "ESRI Shapefile"})
        EXPECT_EQ(GDALGetDriverByName(name), nullptr) << name;
    EXPECT_NE(GDALGetDriverByName("VRT"), nullptr); // still there for the encoders
}

TEST(GDALRegistration, ExtensionListsAndIdentity) {
    struct Case {
        std::string dmdExtension;
        std::vector<std::wstring> extensions;
        std::wstring id;
    };
    const Case cases[] = {
        {"jpg", {L".jpg", L".jpeg", L".jpga"}, L"com.velk.gnr.codecs.JPGDecoder"},
        {"tif", {L".tif", L".tiff"}, L"com.velk.gnr.codecs.TIFDecoder"},
        {"png", {L".png"}, L"com.velk.gnr.codecs.PNGDecoder"},
        {"a;b/c,d:e", {L".a", L".b", L".c", L".d", L".e"}, L"com.velk.gnr.codecs.ADecoder"},
        {"x;;tif", {L".x", L".", L".tif", L".tiff"}, L"com.velk.gnr.codecs.XDecoder"},
    };
    for (const Case& c : cases) {
        const GDALDecoderIdentity identity = gdalDecoderIdentity(c.dmdExtension, "Long");
        EXPECT_EQ(identity.extensions, c.extensions) << c.dmdExtension;
        EXPECT_EQ(identity.id, c.id);
        EXPECT_EQ(identity.name, L"Long Image Decoder");
        EXPECT_EQ(identity.description, L"Reads Long images into textures");
    }
    const GDALDecoderFactory& jpg = factoryOf(L"com.velk.gnr.codecs.JPGDecoder");
    EXPECT_EQ(jpg.getName(), L"JPEG JFIF Image Decoder");
    EXPECT_EQ(jpg.getDescription(), L"Reads JPEG JFIF images into textures");
    EXPECT_STREQ(GDALGetDriverShortName(factoryOf(L"com.velk.gnr.codecs.TIFDecoder").driver()), "GTiff");
    EXPECT_STREQ(GDALGetDriverShortName(factoryOf(L"com.velk.gnr.codecs.BMPDecoder").driver()), "BMP");
}

// Four drivers declare ".grd"; the first registered of them keeps the id.
TEST(GDALRegistration, FirstRegisteredDriverKeepsASharedId) {
    EXPECT_STREQ(GDALGetDriverShortName(factoryOf(L"com.velk.gnr.codecs.GRDDecoder").driver()), "GSAG");
    int grd = 0;
    for (const auto& factory : registeredDecoders().factories())
        grd += factory->getID() == L"com.velk.gnr.codecs.GRDDecoder";
    EXPECT_EQ(grd, 4);
}

TEST(GDALRegistration, URITest) {
    struct Case {
        const wchar_t* uri;
        std::set<std::wstring> accepting;
    };
    const std::wstring PNG = L"com.velk.gnr.codecs.PNGDecoder";
    const std::wstring JPG = L"com.velk.gnr.codecs.JPGDecoder";
    const std::wstring TIF = L"com.velk.gnr.codecs.TIFDecoder";
    const Case cases[] = {
        {L"memory://1/blob#mimetype=image/png", {PNG}},
        {L"memory://1/blob#mimetype=image/jpeg", {JPG}},
        {L"memory://1/blob#mimetype=image/tiff", {}},
        {L"memory://1/blob#mimetype=image/PNG", {}},
        {L"memory://1/blob", {}},
        {L"file:/a/b.PNG", {PNG}},
        {L"file:/a/b.jpga", {JPG}},
        {L"file:/a/b.tiff", {TIF}},
    };
    const auto map = kept(registeredDecoders());
    for (const Case& c : cases) {
        const gnrx::URIPtr uri = gnrx::URI::create(c.uri);
        std::set<std::wstring> accepting;
        for (const auto& [id, factory] : map)
            if (factory->canHandleURI(uri))
                accepting.insert(id);
        EXPECT_EQ(accepting, c.accepting) << c.uri;
    }
}

// Registration with drivers present registers none again and still makes every factory; the last
// of several registrations destroys the driver manager, and a later one registers again.
TEST(GDALRegistration, RegistrationsShareTheDriverManager) {
    registeredDecoders();
    const int drivers = GDALGetDriverCount();
    ASSERT_GT(drivers, 0);
    {
        codecstest::RecordingManager second;
        registerGDALTextureDecoders(second);
        EXPECT_EQ(GDALGetDriverCount(), drivers);
        EXPECT_EQ(ids(second), ids(registeredDecoders()));
        unregisterGDALTextureDecoders();
    }
    EXPECT_EQ(GDALGetDriverCount(), drivers); // the first registration still holds them
    EXPECT_NE(GDALGetDriverByName("PNG"), nullptr);
}

// The last registration's end destroys the driver manager; a later registration registers the
// drivers again. Run in a child: the process's GDAL is shared with every other registration.
TEST(GDALRegistration, LastUnregistrationDestroysTheDrivers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::size_t factories = registeredDecoders().factories().size();
            codecstest::RecordingManager second;
            registerGDALTextureDecoders(second);
            unregisterGDALTextureDecoders();
            const bool kept = GDALGetDriverCount() > 0;
            unregisterGDALTextureDecoders();
            const bool destroyed = GDALGetDriverCount() == 0;
            unregisterGDALTextureDecoders(); // one too many: nothing happens
            codecstest::RecordingManager third;
            registerGDALTextureDecoders(third);
            const bool again = GDALGetDriverCount() > 0 && third.factories().size() == factories;
            std::exit(kept && destroyed && again ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The child of the test below: 0 when all holds.
int sharedGDALChild() {
    gnrtest::TempDir dir;
    RegisterOGROpenFileGDB();
    GDALDriver* gdb = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    const std::string path = (dir / "kept.gdb").string();
    GDALDataset* made = gdb != nullptr ? gdb->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    OGRLayer* layer = made != nullptr ? made->CreateLayer("rows", nullptr, wkbNone, nullptr) : nullptr;
    OGRFeature row(layer != nullptr ? layer->GetLayerDefn() : new OGRFeatureDefn());
    const bool written = layer != nullptr && layer->CreateFeature(&row) == OGRERR_NONE;
    GDALClose(made);
    const char* const only[] = {"OpenFileGDB", nullptr};
    GDALDataset* held = GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, only, nullptr, nullptr);

    codecstest::RecordingManager manager;
    registerGDALTextureDecoders(manager);
    bool noGdbDecoder = true;
    for (const auto& factory : manager.factories()) {
        const auto* gdal = dynamic_cast<const GDALDecoderFactory*>(factory.get());
        noGdbDecoder = noGdbDecoder && gdal != nullptr &&
                       std::strcmp(GDALGetDriverShortName(gdal->driver()), "OpenFileGDB") != 0 &&
                       factory->getID().find(L"GDB") == std::wstring::npos;
    }
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", 4, 3, 3, GDT_Byte, nullptr);
    GDALDatasetH png =
        GDALCreateCopy(GDALGetDriverByName("PNG"), (dir / "small.png").c_str(), mem, FALSE, nullptr, nullptr, nullptr);
    GDALClose(png);
    GDALClose(mem);
    GDALTextureDecoder decoder;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    std::ifstream in(dir / "small.png", std::ios::binary);
    decoder.decode(results, in, nullptr, texturetest::fileURI(dir / "small.png"), nullptr, warnings);
    const bool decoded = results.size() == 1;
    results.clear();
    unregisterGDALTextureDecoders();

    const bool kept = GDALGetDriverByName("OpenFileGDB") != nullptr;
    const bool heldReads = held != nullptr && held->GetLayerByName("rows") != nullptr &&
                           held->GetLayerByName("rows")->GetFeatureCount() == 1;
    GDALClose(held);
    GDALDataset* again = GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, only, nullptr, nullptr);
    const bool reopened = again != nullptr && again->GetLayerCount() >= 1;
    GDALClose(again);
    return written && noGdbDecoder && decoded && kept && heldReads && reopened ? 0 : 1;
}

// Another library of the process (the file geodatabase library) registered OpenFileGDB first and
// holds a geodatabase open: the plug-in registers its own drivers beside it, makes no decoder of
// it, decodes, and at its last unregistration leaves the driver manager alone. In a child, as
// the process's GDAL must start empty.
TEST(GDALRegistration, AnotherLibrarysDriverStaysAndGetsNoDecoder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(sharedGDALChild()), ::testing::ExitedWithCode(0), "");
}

} // namespace
