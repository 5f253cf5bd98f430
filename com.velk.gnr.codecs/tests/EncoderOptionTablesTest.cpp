/*
 * Checks that the options an encoder declares in its info and the options its typed reader
 * understands are the same set, with the same types and defaults. A static list pairs each encoder
 * ID with its rows and a comparison against the reader's own defaults. One test walks the factory
 * registration table, finds the list entry for each encoder info and hands both to a shared
 * helper, which validates an empty map and reads the result back. The remaining tests skip
 * validation and feed hand-made maps straight to the typed readers, to show what these do with odd
 * lengths, wrong types and values out of range.
 */
#include "CodecsTestSupport.h"

#include "CodecsRegistration.h"
#include "collada/ColladaEncoder.h"
#include "collada/ColladaOptions.h"
#include "common/OptionTable.h"
#include "fbx/FBXEncoder.h"
#include "fbx/FBXOptions.h"
#include "gltf/GLTFEncoder.h"
#include "gltf/GLTFOptions.h"
#include "jpga/JPGAEncoder.h"
#include "obj/OBJEncoderInfo.h"
#include "obj/OBJOptions.h"
#include "scenelayer/I3SEncoderInfo.h"
#include "scenelayer/I3SOptions.h"
#include "shapebuffer/ShapeBufferEncoderInfo.h"
#include "shapebuffer/ShapeBufferOptions.h"
#include "srlmat/SRLMatEncoderInfo.h"
#include "srlmat/SRLMatOptions.h"
#include "textures/DxtEncoder.h"
#include "textures/LercEncoder.h"
#include "textures/TextureCodecOptions.h"
#include "textures/TextureEncoderTables.h"
#include "textures/TextureEncoders.h"
#include "webscene/WebSceneEncoder.h"
#include "webscene/WebSceneObjectEncoder.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncoderFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <span>
#include <string>
#include <variant>

namespace {

using codecstest::Owned;

// The option table and typed reader of each encoder the library registers.
struct TableReader {
    // Matched against the ID the encoder info reports, so it has to be the same string.
    std::wstring id;
    // The span does not own its rows. The list of readers is static, so rows() has to refer to
    // storage that lives as long as that list.
    std::span<const common::OptionRow> rows;
    // True when the typed reader gives the same struct for the map as for no map at all (with
    // what the validator fills in).
    bool (*readsAsDefaults)(const gnr::AttributeMap* options);
    // Rows the validator fills in when they are empty: their defaults are not the rows'.
    std::set<std::wstring> filledByValidator = {};
};

// The shape-buffer defaults after validation: one layer that writes models and no initial shape.
shapebuffer::ShapeBufferOptions validatedShapeBufferDefaults() {
    // Starts from what the reader gives without a map and replaces just the two lists the
    // validator fills, so a changed default of another option is picked up by itself.
    shapebuffer::ShapeBufferOptions o = shapebuffer::ShapeBufferOptions::read(nullptr);
    o.encodeInitialShapes = {L"shapeNull"};
    o.generateModels = {true};
    return o;
}

// The list is built on the first call and never changes afterwards, which lets callers keep a
// pointer to an element. An encoder that joins the registration table needs an entry here, or the
// registry test stops at its ID.
const std::vector<TableReader>& tableReaders() {
    static const std::vector<TableReader> readers = {
        {obj::OBJ_ENCODER_ID, obj::OBJOptions::rows(),
         [](const gnr::AttributeMap* m) { return obj::OBJOptions::read(m) == obj::OBJOptions::read(nullptr); }},
        {obj::MTL_ENCODER_ID, obj::MTLOptions::rows(),
         [](const gnr::AttributeMap* m) { return obj::MTLOptions::read(m) == obj::MTLOptions::read(nullptr); }},
        {textures::DXT_ENCODER_ID, textures::DxtOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return textures::DxtOptions::read(m) == textures::DxtOptions::read(nullptr);
         }},
        {textures::LERC_ENCODER_ID, textures::LercOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return textures::LercOptions::read(m) == textures::LercOptions::read(nullptr);
         }},
        {textures::JPG_ENCODER_ID, textures::JPGOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return textures::JPGOptions::read(m) == textures::JPGOptions::read(nullptr);
         }},
        {textures::PNG_ENCODER_ID, textures::PNGOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return textures::PNGOptions::read(m) == textures::PNGOptions::read(nullptr);
         }},
        {textures::TIFF_ENCODER_ID, textures::TIFFOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return textures::TIFFOptions::read(m) == textures::TIFFOptions::read(nullptr);
         }},
        {textures::RAW_ENCODER_ID, textures::RAWOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return textures::RAWOptions::read(m) == textures::RAWOptions::read(nullptr);
         }},
        {srlmat::ENCODER_ID, srlmat::SRLMatOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return srlmat::SRLMatOptions::read(m) == srlmat::SRLMatOptions::read(nullptr);
         }},
        {ColladaEncoder::ID, collada::ColladaOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return collada::ColladaOptions::read(m) == collada::ColladaOptions::read(nullptr);
         }},
        {GLTFEncoder::ID, gltf::GLTFOptions::rows(),
         [](const gnr::AttributeMap* m) { return gltf::GLTFOptions::read(m) == gltf::GLTFOptions::read(nullptr); }},
        {shapebuffer::ENCODER_ID,
         shapebuffer::ShapeBufferOptions::rows(),
         [](const gnr::AttributeMap* m) {
             // Compared with the validated defaults instead of read(nullptr): without a map the
             // per-layer lists stay empty, while the validated map holds one layer. The two keys
             // named after this lambda are left out of the row-by-row comparison for the same
             // reason.
             return shapebuffer::ShapeBufferOptions::read(m) == validatedShapeBufferDefaults();
         },
         {L"encodeInitialShapes", L"generateModels"}},
        {jpga::ENCODER_ID, textures::JPGOptions::rows(),
         [](const gnr::AttributeMap* m) {
             // This encoder shares the rows and the reader of the JPG texture encoder, so the two
             // entries differ in their ID alone. A change to JPGOptions therefore has to fit both
             // infos.
             return textures::JPGOptions::read(m) == textures::JPGOptions::read(nullptr);
         }},
        {webscene::OBJECT_ENCODER_ID, webscene::WebSceneObjectOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return webscene::WebSceneObjectOptions::read(m) == webscene::WebSceneObjectOptions::read(nullptr);
         }},
        {webscene::DOCUMENT_ENCODER_ID, webscene::WebSceneOptions::rows(),
         [](const gnr::AttributeMap* m) {
             return webscene::WebSceneOptions::read(m) == webscene::WebSceneOptions::read(nullptr);
         }},
        {FBXEncoder::ID, fbx::FBXOptions::rows(),
         [](const gnr::AttributeMap* m) { return fbx::FBXOptions::read(m) == fbx::FBXOptions::read(nullptr); }},
        {i3s::ENCODER_ID, i3s::I3SOptions::rows(),
         [](const gnr::AttributeMap* m) { return i3s::I3SOptions::read(m) == i3s::I3SOptions::read(nullptr); }},
    };
    return readers;
}

// Maps a table type to the type an encoder info reports for the key. Several table types share one
// primitive type: a SIZE2 and an INT_ARRAY are both PT_INT_ARRAY, so this comparison cannot tell
// them apart.
gnr::Attributable::PrimitiveType primitiveOf(common::OptionType type) {
    switch (type) {
    case common::OptionType::BOOL:
        return gnr::Attributable::PT_BOOL;
    case common::OptionType::INT:
        return gnr::Attributable::PT_INT;
    case common::OptionType::FLOAT:
        return gnr::Attributable::PT_FLOAT;
    case common::OptionType::STRING:
    // An enumeration travels in the map as the text of its enumerant, although the typed reader
    // turns it into an integer ID.
    case common::OptionType::ENUM:
        return gnr::Attributable::PT_STRING;
    case common::OptionType::POINT3:
        return gnr::Attributable::PT_FLOAT_ARRAY;
    case common::OptionType::SIZE2:
        return gnr::Attributable::PT_INT_ARRAY;
    case common::OptionType::BOOL_ARRAY:
        return gnr::Attributable::PT_BOOL_ARRAY;
    case common::OptionType::INT_ARRAY:
        return gnr::Attributable::PT_INT_ARRAY;
    case common::OptionType::FLOAT_ARRAY:
        return gnr::Attributable::PT_FLOAT_ARRAY;
    case common::OptionType::STRING_ARRAY:
        return gnr::Attributable::PT_STRING_ARRAY;
    }
    // Reached only for a value outside the listed types. The type check in expectReaderMatchesInfo
    // then fails unless the info reports an undefined type too.
    return gnr::Attributable::PT_UNDEFINED;
}

// The value of one row read from the map, whatever its type.
common::OptionDefault readRow(const gnr::AttributeMap* options, const common::OptionRow& row) {
    // The type of the local variable selects the readOption overload, so each case has to declare
    // the type that belongs to the row. The common return type lets the caller compare two rows
    // without knowing what they hold.
    switch (row.type) {
    case common::OptionType::BOOL: {
        bool v = false;
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::INT:
    // Enumerations are read as the integer ID, so two maps compare equal when their texts lead to
    // the same ID.
    case common::OptionType::ENUM: {
        int v = 0;
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::FLOAT: {
        double v = 0;
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::STRING: {
        std::wstring v;
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::POINT3: {
        common::Point3 v{};
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::SIZE2: {
        common::Size2 v{};
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::BOOL_ARRAY: {
        std::vector<bool> v;
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::INT_ARRAY: {
        std::vector<int> v;
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::FLOAT_ARRAY: {
        std::vector<double> v;
        common::readOption(options, row, v);
        return v;
    }
    case common::OptionType::STRING_ARRAY: {
        std::vector<std::wstring> v;
        common::readOption(options, row, v);
        return v;
    }
    }
    // Only a type that none of the cases handles gets here. Both sides of a comparison would then
    // be false and match, so a new option type needs its own case above.
    return false;
}

// The reader reads exactly the options the info declares, each with the default the info
// declares: the info's defaults (as the validated options of an empty request) read back as the
// reader's own.
void expectReaderMatchesInfo(const gnr::EncoderInfo& info, const TableReader& reader) {
    // The call returns the key array and writes its length to count. Copying the keys into a set
    // drops their order, so the comparison below is by name alone.
    std::size_t count = 0;
    const wchar_t* const* keys = info.getDefaultOptionKeys(&count);
    const std::set<std::wstring> declared(keys, keys + count);
    std::set<std::wstring> tabled;
    for (const common::OptionRow& r : reader.rows) {
        tabled.insert(r.key);
        // The key is narrowed character by character, just to name the failing row in the message.
        EXPECT_EQ(info.getOptionType(r.key.c_str()), primitiveOf(r.type)) << std::string(r.key.begin(), r.key.end());
    }
    // Equality works in both directions: it fails for an option the info declares but the table
    // lacks, and for a row the info does not declare.
    EXPECT_EQ(tabled, declared);

    // The builder is a temporary that ends with this statement, while the map it made stays alive
    // in empty for the validation below.
    const Owned<const gnr::AttributeMap> empty(
        Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    // A failing ASSERT leaves this helper only. The calling test goes on with its next encoder.
    ASSERT_EQ(info.createValidatedOptionsAndStates(empty.get(), &validated), gnr::STATUS_OK);
    // The map handed out through the raw pointer is owned from here on, once the status has shown
    // that there is one to take.
    const Owned<const gnr::AttributeMap> defaults(validated);
    // Compares the whole struct at once. The loop that follows repeats the check row by row, so
    // that a failure names the key.
    EXPECT_TRUE(reader.readsAsDefaults(defaults.get()));
    for (const common::OptionRow& r : reader.rows) {
        // Rows filled by the validator would differ by design. For example, encodeInitialShapes
        // reads as empty without a map but as one entry, shapeNull, from the validated map.
        if (!reader.filledByValidator.contains(r.key)) {
            EXPECT_EQ(readRow(defaults.get(), r), readRow(nullptr, r)) << std::string(r.key.begin(), r.key.end());
        }
    }
}

// Every encoder factory of the registration table has a table whose reader matches its info.
TEST(EncoderOptionTables, EveryRegisteredEncoderReadsTheDefaultsItsInfoDeclares) {
    // Collects the IDs that were really compared. Without the final check against a fixed list, an
    // encoder that vanished from the registration table would go unnoticed.
    std::set<std::wstring> checked;
    for (const codecs::FactoryRow& row : codecs::factoryRows()) {
        // Rows without a make function have nothing to create and are passed over.
        if (row.make == nullptr)
            continue;
        std::unique_ptr<gnrx::ExtensionFactory> factory(row.make());
        // The table also yields factories of other kinds, for which the cast gives null. The cast
        // pointer is borrowed: the unique_ptr above keeps the object alive until the end of the
        // iteration.
        auto* encoderFactory = dynamic_cast<gnrx::EncoderFactory*>(factory.get());
        if (encoderFactory == nullptr)
            continue;
        const Owned<const gnr::EncoderInfo> info(encoderFactory->createEncoderInfo());
        ASSERT_NE(info.get(), nullptr);
        const std::wstring id = info->getID();
        // Adds the encoder's ID to each failure message of this iteration, including those raised
        // inside expectReaderMatchesInfo.
        SCOPED_TRACE(std::string(id.begin(), id.end()));
        const TableReader* reader = nullptr;
        for (const TableReader& r : tableReaders())
            if (r.id == id)
                reader = &r;
        // This ASSERT ends the whole test, so encoders later in the table stay unchecked until the
        // absent entry has been added.
        ASSERT_NE(reader, nullptr) << "an encoder without an option table";
        expectReaderMatchesInfo(*info, *reader);
        checked.insert(id);
    }
    // An exact set of 17 IDs, the same ones that tableReaders() lists. Adding or removing an
    // encoder means changing both places.
    EXPECT_EQ(checked, (std::set<std::wstring>{
                           srlmat::ENCODER_ID, obj::OBJ_ENCODER_ID, obj::MTL_ENCODER_ID, textures::JPG_ENCODER_ID,
                           textures::PNG_ENCODER_ID, textures::TIFF_ENCODER_ID, textures::RAW_ENCODER_ID,
                           textures::DXT_ENCODER_ID, textures::LERC_ENCODER_ID, ColladaEncoder::ID, GLTFEncoder::ID,
                           shapebuffer::ENCODER_ID, jpga::ENCODER_ID, webscene::OBJECT_ENCODER_ID,
                           webscene::DOCUMENT_ENCODER_ID, FBXEncoder::ID, i3s::ENCODER_ID}));
}

// The shape-buffer info's validated defaults: the rows' defaults, one layer for the two lists.
TEST(EncoderOptionTables, ShapeBufferReaderReadsTheDefaultsItsInfoDeclares) {
    // Takes the info straight from its create function, so this comparison does not depend on the
    // registration table.
    const common::EncoderInfoPtr info = shapebuffer::createEncoderInfo();
    for (const TableReader& reader : tableReaders())
        if (reader.id == shapebuffer::ENCODER_ID)
            expectReaderMatchesInfo(*info, reader);
}

// Per-layer arrays are read element for element; another type gives the empty default.
TEST(EncoderOptionTables, LayerArraysAreReadAsGiven) {
    // The two arrays have different lengths on purpose, three flags against two IDs: the reader
    // keeps each as it is and does not bring them to one layer count.
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    const bool flags[] = {true, false, true};
    builder->setBoolArray(L"generateModels", flags, 3);
    const wchar_t* const ids[] = {L"a", L"b"};
    builder->setStringArray(L"layerUID", ids, 2);
    // A single string where the option is a per-layer list. It is not turned into a list of one
    // element, hence the empty result expected below.
    builder->setString(L"featureGranularity", L"FEATURE_PER_SHAPE");
    const Owned<const gnr::AttributeMap> options(builder->createAttributeMap());
    const shapebuffer::ShapeBufferOptions o = shapebuffer::ShapeBufferOptions::read(options.get());
    EXPECT_EQ(o.generateModels, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(o.layerUID, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(o.featureGranularity.empty());
    // This key is not in the map. Reading without the validator leaves the list empty, where
    // validated options would hold one entry.
    EXPECT_TRUE(o.encodeInitialShapes.empty());
    // Also absent from the map, so the row's own default of 2 shows through.
    EXPECT_EQ(o.emitReports, 2);
}

// What the typed reader makes of values that are not what the table declares.
TEST(EncoderOptionTables, ReaderFallsBackToTheRowDefaultAndClampsIntoTheRange) {
    // The function pointers limit edit and holds to lambdas without captures, so each case has to
    // carry its values itself. The text in what becomes the failure message.
    struct Case {
        const char* what;
        void (*edit)(gnr::AttributeMapBuilder&);
        bool (*holds)(const obj::OBJOptions&);
    };
    // Two rules are covered. A number of the right type is clamped: for maxAtlasDim, 40 becomes 16
    // and -3 becomes 4. A value of the wrong type, or a text that is no offered enumerant, gives
    // the default instead: memoryBudget given as the float 20.0 reads as 500, not as 20.
    // Enumerants are case-sensitive, so start_shape gives 0.
    const Case cases[] = {
        {"int above its range", [](gnr::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", 40); },
         [](const obj::OBJOptions& o) { return o.maxAtlasDim == 16; }},
        {"int below its range", [](gnr::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", -3); },
         [](const obj::OBJOptions& o) { return o.maxAtlasDim == 4; }},
        {"int given as float", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"memoryBudget", 20.0); },
         [](const obj::OBJOptions& o) { return o.memoryBudget == 500; }},
        {"float above its range", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"vertexPrecision", 5.0); },
         [](const obj::OBJOptions& o) { return o.vertexPrecision == 1.0; }},
        {"float below its range", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"normalPrecision", 0.0); },
         [](const obj::OBJOptions& o) { return o.normalPrecision == 0.00001; }},
        {"bool given as string", [](gnr::AttributeMapBuilder& b) { b.setString(L"mergeVertices", L"false"); },
         [](const obj::OBJOptions& o) { return o.mergeVertices; }},
        {"string given as float", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"baseName", 1.0); },
         [](const obj::OBJOptions& o) { return o.baseName == L"base_name"; }},
        {"enumerant outside the offered subset",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"INSTANCED"); },
         [](const obj::OBJOptions& o) { return o.meshGranularity == 1; }},
        {"enumerant in lower case",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"start_shape"); },
         [](const obj::OBJOptions& o) { return o.fileGranularity == 0; }},
        {"enumerant the subset leaves out",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"PASS"); },
         [](const obj::OBJOptions& o) { return o.facesWithHoles == 1; }},
        {"enumerant of the subset",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"DISCARD_HOLES"); },
         [](const obj::OBJOptions& o) { return o.facesWithHoles == 2; }},
        {"point of two values",
         [](gnr::AttributeMapBuilder& b) {
             // Two values do not make a point. The reader drops them altogether and gives {0, 0,
             // 0}, not a partly filled {1, 2, 0}.
             const double two[] = {1, 2};
             b.setFloatArray(L"globalOffset", two, 2);
         },
         [](const obj::OBJOptions& o) {
             return o.globalOffset == common::Point3{0, 0, 0};
         }},
        {"point of three values",
         [](gnr::AttributeMapBuilder& b) {
             // The counterpart with the right length, which shows that the key itself is read and
             // that the zeros above come from the length.
             const double three[] = {1, 2, 3};
             b.setFloatArray(L"globalOffset", three, 3);
         },
         [](const obj::OBJOptions& o) {
             return o.globalOffset == common::Point3{1, 2, 3};
         }},
    };
    for (const Case& c : cases) {
        // A new builder for each case keeps the value set by one case from reaching the next.
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        c.edit(*builder);
        const Owned<const gnr::AttributeMap> options(builder->createAttributeMap());
        // The map goes to the reader without validation, so the fallback and the clamping seen
        // here are the reader's own work.
        EXPECT_TRUE(c.holds(obj::OBJOptions::read(options.get()))) << c.what;
    }
}

} // namespace
