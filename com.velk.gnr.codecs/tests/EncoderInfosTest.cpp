/*
 * Checks the encoder infos for OBJ, MTL, shape buffer and SRL material through their public
 * interface, and the embedded factory icons by decoding them. Small helpers turn the key arrays
 * and annotations of an info into sets and vectors that can be compared directly. Most tests walk
 * a shared table of infos and build new ones from it, so they leave no state for one another. The
 * icon part feeds Base64 text through OpenSSL into libpng, whose errors leave by longjmp and
 * dictate how the reading function is laid out.
 */
#include "CodecsTestSupport.h"

#include "Icons.h"
#include "common/EncoderInfos.h"
#include "common/EncoderOptions.h"
#include "obj/OBJEncoderInfo.h"
#include "shapebuffer/ShapeBufferEncoderInfo.h"
#include "srlmat/SRLMatEncoderInfo.h"

#include "gnrx/GNRUtils.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <png.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using common::EncoderInfoPtr;

// A null array stands for no keys and gives an empty set. The set drops the order, so comparisons
// made with it check membership only.
std::set<std::wstring> keysOf(const wchar_t* const* keys, std::size_t count) {
    return keys == nullptr ? std::set<std::wstring>() : std::set<std::wstring>(keys, keys + count);
}

std::set<std::wstring> optionKeys(const gnr::EncoderInfo& info) {
    std::size_t count = 0;
    const wchar_t* const* keys = info.getDefaultOptionKeys(&count);
    return keysOf(keys, count);
}

std::set<std::wstring> attributeKeys(const gnr::EncoderInfo& info) {
    std::size_t count = 0;
    const wchar_t* const* keys = info.getInitialShapeAttributeKeys(&count);
    return keysOf(keys, count);
}

// Collects all annotations of that name on the key, in index order, so callers can also check that
// there is exactly one or none. The pointers are borrowed from the info and are used only while it
// is alive.
std::vector<const gnr::Annotation*> annotations(const gnr::EncoderInfo& info, const std::wstring& key,
                                                const wchar_t* name) {
    std::vector<const gnr::Annotation*> result;
    const std::size_t count = info.getAnnotationCount(key.c_str());
    for (std::size_t i = 0; i < count; ++i) {
        const gnr::Annotation* annotation = info.getAnnotation(key.c_str(), i);
        // Names are compared by content with wcscmp; comparing the pointers would not do that.
        if (annotation != nullptr && std::wcscmp(annotation->getName(), name) == 0)
            result.push_back(annotation);
    }
    return result;
}

// The enumerant values of a key (string arguments of its range annotation).
std::vector<std::wstring> enumerants(const gnr::EncoderInfo& info, const std::wstring& key) {
    // Arguments of other types are skipped, so a numeric range gives an empty result. The text is
    // read with getKey, unlike the group name further down, which comes from getStr. Order is
    // kept: meshGranularity yields AS_GENERATED, then PER_MATERIAL.
    std::vector<std::wstring> values;
    for (const gnr::Annotation* annotation : annotations(info, key, L"@Range"))
        for (std::size_t i = 0; i < annotation->getArgumentCount(); ++i)
            if (annotation->getArgument(i)->getType() == gnr::AAT_STR)
                values.emplace_back(annotation->getArgument(i)->getKey());
    return values;
}

struct Described {
    const char* name;
    // A function, not a finished info, so that a test can build as many independent instances as
    // it needs.
    EncoderInfoPtr (*build)();
    std::wstring id;
    gnr::ContentType type;
    std::wstring extensions;
};

// The table is created on the first call and then shared; callers receive a reference to it.
const std::vector<Described>& described() {
    static const std::vector<Described> infos = {
        {"OBJ", &common::createOBJEncoderInfo, L"com.velk.gnr.codecs.OBJEncoder", gnr::CT_GEOMETRY, L".obj"},
        {"MTL", &common::createMTLEncoderInfo, L"com.velk.gnr.codecs.MTLEncoder", gnr::CT_MATERIAL, L".mtl"},
        {"shape buffer", &common::createShapeBufferEncoderInfo, L"com.velk.gnr.codecs.ShapeBufferEncoder",
         gnr::CT_GEOMETRY, L".shapebuffer"},
        {"SRL material", &common::createSRLMatEncoderInfo, L"com.velk.gnr.codecs.SRLMatEncoder", gnr::CT_MATERIAL,
         L".srlmat"},
    };
    return infos;
}

TEST(EncoderInfos, IdentityAndRepeatableBuilds) {
    for (const Described& d : described()) {
        const EncoderInfoPtr first = d.build();
        // A second, independent build whose XML must equal the first, so nothing that varies
        // between calls may enter an info.
        const EncoderInfoPtr second = d.build();
        EXPECT_EQ(std::wstring(first->getID()), d.id) << d.name;
        EXPECT_EQ(first->getType(), d.type) << d.name;
        // A substring search, because an info may list more extensions than the one expected here.
        EXPECT_NE(std::wstring(first->getExtensions()).find(d.extensions), std::wstring::npos) << d.name;
        std::size_t iconLines = 0;
        first->getIconLines(&iconLines);
        EXPECT_EQ(iconLines, 1u) << d.name;
        EXPECT_EQ(gnrx::GNRUtils::objectToXML(first.get()), gnrx::GNRUtils::objectToXML(second.get())) << d.name;
    }
}

TEST(EncoderInfos, OBJDefaultOptions) {
    const EncoderInfoPtr info = common::createOBJEncoderInfo();
    const std::set<std::wstring> expected = {
        L"errorFallback",        L"applicationName", L"applicationVersion", L"applicationString",
        L"applicationVendor",    L"author",          L"baseName",           L"fileGranularity",
        L"memoryBudget",         L"meshGranularity", L"vertexNormals",      L"textureCoordinates",
        L"localOffset",          L"globalOffset",    L"vertexPrecision",    L"normalPrecision",
        L"texcoordPrecision",    L"mergeVertices",   L"mergeNormals",       L"mergeTexcoords",
        L"triangulateMeshes",    L"facesWithHoles",  L"includeMaterials",   L"collectTextures",
        L"createTextureAtlases", L"maxAtlasDim",     L"atlasAddWrapBorder", L"shapeNameDelimiter",
        L"existingFiles",        L"writeLog"};
    // Guards the list above: a set silently drops duplicates, so a name entered twice would leave
    // fewer than 30 entries.
    EXPECT_EQ(expected.size(), 30u);
    EXPECT_EQ(optionKeys(*info), expected);
    EXPECT_EQ(info->getOptionType(L"globalOffset"), gnr::Attributable::PT_FLOAT_ARRAY);
    EXPECT_EQ(info->getOptionType(L"memoryBudget"), gnr::Attributable::PT_INT);

    // The defaults as the validated options of an empty request.
    const codecstest::Owned<const gnr::AttributeMap> empty(
        codecstest::Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    // Has to succeed before the pointer is wrapped and read, hence ASSERT. The map comes back
    // through a raw out-parameter, and the Owned below takes charge of it.
    ASSERT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated), gnr::STATUS_OK);
    const codecstest::Owned<const gnr::AttributeMap> defaults(validated);
    EXPECT_STREQ(defaults->getString(L"meshGranularity"), L"PER_MATERIAL");
    EXPECT_STREQ(defaults->getString(L"textureCoordinates"), L"FIRST");
    EXPECT_STREQ(defaults->getString(L"facesWithHoles"), L"TRIANGULATE_FACES_WITH_HOLES");
    EXPECT_STREQ(defaults->getString(L"baseName"), L"base_name");
    EXPECT_EQ(defaults->getInt(L"maxAtlasDim"), 11);
    // An exact comparison of doubles, which holds as long as the default is kept in double
    // precision; a detour through float would change 0.0001.
    EXPECT_EQ(defaults->getFloat(L"texcoordPrecision"), 0.0001);

    // Compared as vectors, so the order of the values counts as well as their presence.
    EXPECT_EQ(enumerants(*info, L"meshGranularity"), (std::vector<std::wstring>{L"AS_GENERATED", L"PER_MATERIAL"}));
    EXPECT_EQ(
        enumerants(*info, L"facesWithHoles"),
        (std::vector<std::wstring>{L"TRIANGULATE_FACES_WITH_HOLES", L"DISCARD_HOLES", L"CONVERT_HOLES_TO_FACES"}));
    EXPECT_EQ(enumerants(*info, L"textureCoordinates").size(), 2u);
    EXPECT_EQ(enumerants(*info, L"localOffset").size(), 5u);
    EXPECT_EQ(annotations(*info, L"globalOffset", L"@Point3D").size(), 1u);
    EXPECT_EQ(annotations(*info, L"errorFallback", L"@Hidden").size(), 1u);
}

TEST(EncoderInfos, EveryGroupIsASharedGroupWithItsIdAsOrder) {
    const gnrx::StringEnum& groups = common::getGroupEnum();
    for (const Described& d : described()) {
        const EncoderInfoPtr info = d.build();
        for (const std::wstring& key : optionKeys(*info)) {
            // Keys without a group annotation pass through here without a check.
            for (const gnr::Annotation* group : annotations(*info, key, L"@Group")) {
                ASSERT_EQ(group->getArgumentCount(), 2u) << d.name;
                const std::wstring name = group->getArgument(0)->getStr();
                const int id = groups.getIdByValue(name);
                EXPECT_GE(id, 0) << d.name << " " << name.size();
                // The second argument is the group's order and must equal the ID of its name in
                // the shared enum: a group with ID 3 needs 3.0. ASSERT above has already made sure
                // that both arguments exist.
                EXPECT_EQ(group->getArgument(1)->getFloat(), static_cast<double>(id)) << d.name;
            }
        }
    }
}

TEST(EncoderInfos, BaseNamesAndInitialShapeAttributes) {
    // Keyed by encoder ID. The shape buffer info has no entry, so the lookup below skips the base
    // name check for it.
    const std::map<std::wstring, std::wstring> baseNames = {
        {L"com.velk.gnr.codecs.OBJEncoder", L"base_name"},
        {L"com.velk.gnr.codecs.MTLEncoder", L"gnr_mtl_encoder"},
        {L"com.velk.gnr.codecs.SRLMatEncoder", L"srlmat_default_name"}};
    for (const Described& d : described()) {
        const EncoderInfoPtr info = d.build();
        const auto it = baseNames.find(d.id);
        if (it != baseNames.end()) {
            const codecstest::Owned<const gnr::AttributeMap> empty(
                codecstest::Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
            const gnr::AttributeMap* validated = nullptr;
            ASSERT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated), gnr::STATUS_OK);
            const codecstest::Owned<const gnr::AttributeMap> defaults(validated);
            EXPECT_EQ(std::wstring(defaults->getString(L"baseName")), it->second) << d.name;
        }
        // The shape buffer info alone declares an initial-shape attribute. "/enc/layerUID" is that
        // attribute and "layerUID" is a separate option key, and the two carry different
        // annotations. Without @Mandatory the attribute counts as optional.
        if (d.id == common::SHAPEBUFFER_ENCODER_ID) {
            EXPECT_EQ(attributeKeys(*info), (std::set<std::wstring>{L"/enc/layerUID"}));
            EXPECT_EQ(info->getOptionType(L"/enc/layerUID"), gnr::Attributable::PT_STRING);
            EXPECT_TRUE(annotations(*info, L"/enc/layerUID", L"@Mandatory").empty());
            EXPECT_EQ(annotations(*info, L"layerUID", L"@PerLayer").size(), 1u);
            EXPECT_EQ(enumerants(*info, L"emitReports"), (std::vector<std::wstring>{L"NONE", L"SUM_ONLY", L"FULL"}));
        } else {
            EXPECT_TRUE(attributeKeys(*info).empty()) << d.name;
        }
    }
}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    // Not a libpng colour type, so a header that was never filled in cannot pass for RGBA.
    int colorType = -1;
};

// Read position over bytes owned by someone else; offset never exceeds size, as the read callback
// checks before it advances.
struct MemoryReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

// Called by libpng whenever it needs bytes; it must deliver exactly the requested length or not
// return.
void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error does not return, so the copy is not reached. With size 100 and offset 96, a
    // request for 8 bytes gives 104 > 100 and ends the decoding.
    if (reader->offset + length > reader->size)
        png_error(png, "read past the end");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

// Decodes the Base64 text with OpenSSL and reads the PNG header with libpng; false when either fails.
bool readIcon(const char* base64, PngHeader& header) {
    const std::size_t length = std::strlen(base64);
    // Four characters decode to three bytes, with three bytes to spare: 100 characters give 25 * 3
    // + 3 = 78.
    std::vector<unsigned char> bytes(length / 4 * 3 + 3);
    const int decoded =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(base64), static_cast<int>(length));
    // EVP_DecodeBlock returns -1 for malformed text, which this comparison catches together with
    // input too short for the 8-byte signature. The count includes the zero bytes that stand for
    // "=" padding, so up to two extra bytes may follow the image; libpng stops at the end chunk
    // before them.
    if (decoded < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return false;
    // With null error handlers libpng uses its default one, which jumps back to the setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{bytes.data(), static_cast<std::size_t>(decoded), 0};
    // Allocated before setjmp: a longjmp skips destructors.
    std::vector<png_byte> row(64 * 8);
    // Volatile keeps the value well defined after a longjmp, which other locals changed after
    // setjmp would not be.
    volatile bool ok = false;
    png_set_read_fn(png, &reader, &readFromMemory);
    // Zero on the direct call. A libpng error returns here a second time with a nonzero value,
    // which skips the block and leaves ok false.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_read_info(png, info);
        png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colorType, nullptr, nullptr,
                     nullptr);
        // The whole image must decode too.
        if (png_get_rowbytes(png, info) <= row.size()) {
            for (png_uint_32 y = 0; y < header.height; ++y)
                png_read_row(png, row.data(), nullptr);
            // Reads on to the end chunk, so a file cut off after its pixel data fails too; ok is
            // set after that.
            png_read_end(png, nullptr);
            ok = true;
        }
    }
    // Reached on success and after a jump alike, so both structures are released on either path.
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

TEST(FactoryIcons, AreSixtyFourSquareRGBAPngs) {
    const char* const icons[] = {codecs::ICON_LERC_DXT_SHAPEBUFFER,
                                 codecs::ICON_SCENE_LAYER,
                                 codecs::ICON_WEB_SCENE,
                                 codecs::ICON_JPEG,
                                 codecs::ICON_FBX,
                                 codecs::ICON_COLLADA,
                                 codecs::ICON_GLTF,
                                 codecs::ICON_TIFF,
                                 codecs::ICON_RAW,
                                 codecs::ICON_PNG,
                                 codecs::ICON_OBJ_MTL,
                                 codecs::ICON_SRL_MATERIAL};
    // The index identifies a failing icon by its position in the array. An icon that does not
    // decode ends the test, whereas wrong dimensions or formats are collected across the icons.
    for (std::size_t i = 0; i < std::size(icons); ++i) {
        PngHeader header;
        ASSERT_TRUE(readIcon(icons[i], header)) << i;
        EXPECT_EQ(header.width, 64u) << i;
        EXPECT_EQ(header.height, 64u) << i;
        EXPECT_EQ(header.bitDepth, 8) << i;
        EXPECT_EQ(header.colorType, PNG_COLOR_TYPE_RGBA) << i;
    }
}

} // namespace
