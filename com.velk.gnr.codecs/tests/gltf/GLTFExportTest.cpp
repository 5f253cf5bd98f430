// The glTF encoder: its info and validator, the files of a run and their names, the GLB and JSON
// layouts read by the test's own parse, tinygltf and assimp, instancing, reports, block failures
// and existing files; materials and textures over materials built here.

#include "GLTFExportSupport.h"
#include "obj/LogRecorder.h"

#include "common/EncoderInfos.h"
#include "common/EncoderUtils.h"
#include "gltf/GLTFDocumentWriter.h"
#include "gltf/GLTFEncoder.h"
#include "gltf/GLTFEncoderInfo.h"

#include "gnrtest/TempDir.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace {

using namespace gltfexport;
using objtest::LogRecorder;
using objtest::Lot;
using objtest::OptionEdit;
using objtest::World;

// The base fixture for the tests that run the encoder. It depends on one shared World, whose state
// is checked before a test body starts, so a runtime that didn't start shows its own reason
// instead of a row of misleading export failures.
class GLTFExport : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_FAIL records a fatal failure and returns from SetUp. Googletest then leaves out
        // the test body, so no body has to check the runtime again.
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
};

// An edit for exportGLTF that changes the output format and leaves the other options at their
// defaults. The document and its buffer then arrive as two blocks, base_name_0.gltf and
// base_name_0.bin, which is why the failure tests can aim at the buffer alone.
const OptionEdit jsonForm = [](gnr::AttributeMapBuilder& b) {
    b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
};

// Copies the floats out with memcpy because a byte vector gives no promise of float alignment at
// the offset. The bytes are taken in the host's order. The caller must pass a range inside the
// vector: a quad's 6 positions are 18 floats, so 72 bytes from the offset on.
std::vector<float> floatsAt(const std::vector<std::uint8_t>& bin, std::uint64_t offset, std::uint64_t count) {
    std::vector<float> out(count);
    std::memcpy(out.data(), bin.data() + offset, count * sizeof(float));
    return out;
}

// Accessors FLOAT with 3 x faces, no indices, min and max on POSITION only and equal to the data;
// vertex views with target 34962 after the image views (no target) in buffer 0.
void expectVertexLayout(const json& doc, const std::vector<std::uint8_t>& bin) {
    // Textures here name no sampler, so a reader falls back to the defaults the glTF standard sets
    // for wrapping and filtering.
    EXPECT_FALSE(doc.contains("samplers"));
    // Filled in the first pass and read in the second: an accessor doesn't tell which attribute
    // uses it, so the POSITION accessors have to be gathered from the primitives before the rule
    // on min and max can be checked.
    std::set<int> positions;
    for (const auto& mesh : doc["meshes"])
        for (const auto& p : mesh["primitives"]) {
            // Without indices, vertex n of a triangle list is simply the nth element of each
            // attribute. That makes equal counts across a primitive's attributes essential: a
            // shorter NORMAL accessor would leave vertices without a value.
            EXPECT_FALSE(p.contains("indices"));
            EXPECT_EQ(p["mode"], 4);
            positions.insert(p["attributes"]["POSITION"].get<int>());
            const auto count = doc["accessors"][p["attributes"]["POSITION"].get<int>()]["count"];
            for (const auto& [name, accessor] : p["attributes"].items())
                EXPECT_EQ(doc["accessors"][accessor.get<int>()]["count"], count) << name;
            // Three consecutive vertices make one face, so a remainder would mean a cut triangle.
            // A quad of two faces has a count of 6.
            EXPECT_EQ(count.get<int>() % 3, 0);
        }
    for (std::size_t i = 0; i < doc["accessors"].size(); ++i) {
        const json& a = doc["accessors"][i];
        EXPECT_EQ(a["componentType"], 5126);
        const json& view = doc["bufferViews"][a["bufferView"].get<int>()];
        EXPECT_EQ(view["target"], 34962);
        EXPECT_EQ(view["buffer"], 0);
        const bool isPosition = positions.count(static_cast<int>(i)) != 0;
        // Comparing two booleans checks both directions at once: a POSITION accessor without
        // bounds fails, and so does another attribute's accessor that carries them.
        EXPECT_EQ(a.contains("min"), isPosition);
        EXPECT_EQ(a.contains("max"), isPosition);
        // An empty bin leaves out the comparison with the data but keeps the layout checks on the
        // document.
        if (isPosition && !bin.empty()) {
            const auto count = a["count"].get<std::uint64_t>();
            // The data is read from the start of the view, without an offset of the accessor's
            // own, so the check holds for accessors that begin where their view begins.
            const std::vector<float> data = floatsAt(bin, view["byteOffset"].get<std::uint64_t>(), count * 3);
            for (int k = 0; k < 3; ++k) {
                // Both bounds start at vertex 0's component k, not at zero, so a mesh lying wholly
                // on the positive or negative side still gives its true range. Component k of
                // vertex v sits at 3 * v + k: the y of vertex 2 is element 7.
                float lo = data[k], hi = data[k];
                for (std::uint64_t v = 0; v < count; ++v) {
                    lo = std::min(lo, data[3 * v + k]);
                    hi = std::max(hi, data[3 * v + k]);
                }
                // The comparison is exact. The number written into the JSON text has to come back
                // as the very same float, so a writer that shortens the digits too far fails here.
                EXPECT_EQ(a["min"][k].get<float>(), lo);
                EXPECT_EQ(a["max"][k].get<float>(), hi);
            }
        }
    }
    // Turns true at the first view with a target and stays so. From there on a view without a
    // target is an error, which pins the order of images first and vertex data after them.
    bool vertexSeen = false;
    for (const auto& view : doc["bufferViews"]) {
        // Views start on multiples of 4, the size of a float component, whatever the byte length
        // of the image that precedes them.
        EXPECT_EQ(view["byteOffset"].get<std::uint64_t>() % 4, 0u);
        if (view.contains("target"))
            vertexSeen = true;
        else
            EXPECT_FALSE(vertexSeen) << "an image view after vertex data";
    }
}

// --- the info and the validator ---

TEST_F(GLTFExport, InfoOffersItsThirteenOptions) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(GLTF_ID));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getName(), L"Khronos Group glTF");
    EXPECT_STREQ(info->getDescription(), L"Encodes geometry into the Khronos Group glTF 2.0 format.");
    EXPECT_STREQ(info->getExtensions(), L".glb;.gltf;");
    EXPECT_EQ(info->getType(), gnr::CT_GEOMETRY);
    std::size_t count = 0;
    // The keys come as a plain array of pointers with a separate count. They are copied into a
    // set, so this comparison ignores order but finds a missing key as well as an extra one.
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    const std::set<std::wstring> names(keys, keys + count);
    // One table serves three checks: the set of keys, the order of the option rows, and the value
    // the validator gives when nothing is set. A new or moved option has to be entered here at its
    // place in the order.
    const std::vector<std::pair<std::wstring, std::wstring>> expected{{L"errorFallback", L"true"},
                                                                      {L"applicationString", L""},
                                                                      {L"author", L""},
                                                                      {L"baseName", L"base_name"},
                                                                      {L"fileGranularity", L"MEMORY_BUDGET"},
                                                                      {L"memoryBudget", L"500"},
                                                                      {L"meshGranularity", L"INSTANCED"},
                                                                      {L"globalOffset", L"?"},
                                                                      {L"shapeNameDelimiter", L"_"},
                                                                      {L"existingFiles", L"OVERWRITE"},
                                                                      {L"writeLog", L"false"},
                                                                      {L"outputFormat", L"GLTF_GLB_WITH_SINGLE_BUFFER"},
                                                                      {L"includeMaterials", L"true"}};
    std::vector<std::wstring> order;
    for (const auto& [key, value] : expected)
        order.push_back(key);
    EXPECT_EQ(names, std::set<std::wstring>(order.begin(), order.end()));
    // The table's order is the info's.
    std::vector<std::wstring> rows;
    // The set comparison can't notice two swapped rows, so the order is compared separately
    // against the encoder's own option table.
    for (const auto& row : gltf::GLTFOptions::rows())
        rows.push_back(row.key);
    EXPECT_EQ(rows, order);
    // Called without an edit, so what comes back are the values a user gets who sets nothing.
    const auto validated = objtest::validatedOptions(GLTF_ID);
    ASSERT_NE(validated, nullptr);
    for (const auto& [key, value] : expected)
        EXPECT_EQ(objtest::valueText(*validated, key.c_str()), value) << utf8(key);

    // The annotations are looked up on an info built directly by the codec's factory function, not
    // on the one the runtime returned above.
    const common::EncoderInfoPtr own = common::createGLTFEncoderInfo();
    for (const auto& key : order) {
        // The check runs both ways over the 13 keys: these three must carry the annotation and the
        // other ten must not. The same holds for the point annotation, which belongs to
        // globalOffset alone.
        const bool hidden = key == L"errorFallback" || key == L"applicationString" || key == L"author";
        EXPECT_EQ(common::findAnnotation(*own, key.c_str(), L"@Hidden") != nullptr, hidden) << utf8(key);
        EXPECT_EQ(common::findAnnotation(*own, key.c_str(), L"@Point3D") != nullptr, key == L"globalOffset")
            << utf8(key);
    }
    EXPECT_NE(common::findAnnotation(*own, L"outputFormat", L"@Range"), nullptr);
}

TEST_F(GLTFExport, ValidatorValuesAndStates) {
    struct Case {
        const char* what;
        OptionEdit edit;
        // Only the keys listed here are compared, so a case names just the options it is about.
        std::map<std::wstring, std::wstring> values;
        std::wstring memoryBudgetState;
    };
    // The returned lambda outlives this call, so it captures by copy. What it copies are pointers,
    // which is fine for the string literals passed below but wouldn't be for a temporary string's
    // buffer.
    auto set = [](const wchar_t* key, const wchar_t* value) {
        return [=](gnr::AttributeMapBuilder& b) { b.setString(key, value); };
    };
    // The table pins these rules: an unknown choice falls back to the default, choices are
    // compared with their case, and a base name is repaired one character for one. So "#tile[1]"
    // becomes "_tile_1_" with the same 8 characters. A dot is replaced at the front but kept at
    // the end, and an empty name isn't filled in. START_SHAPE is the one row that disables
    // memoryBudget, because files are then split by shape and not by size.
    const Case cases[] = {
        {"absent format", {}, {{L"outputFormat", L"GLTF_GLB_WITH_SINGLE_BUFFER"}}, L"ENABLED"},
        {"JSON stays",
         set(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA"),
         {{L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA"}},
         L"ENABLED"},
        {"unknown format",
         set(L"outputFormat", L"OBJ"),
         {{L"outputFormat", L"GLTF_GLB_WITH_SINGLE_BUFFER"}},
         L"ENABLED"},
        {"format in other case",
         set(L"outputFormat", L"gltf_json_with_external_data"),
         {{L"outputFormat", L"GLTF_GLB_WITH_SINGLE_BUFFER"}},
         L"ENABLED"},
        {"start shape", set(L"fileGranularity", L"START_SHAPE"), {{L"fileGranularity", L"START_SHAPE"}}, L"DISABLED"},
        {"junk granularity", set(L"fileGranularity", L"junk"), {{L"fileGranularity", L"MEMORY_BUDGET"}}, L"ENABLED"},
        {"junk existing files", set(L"existingFiles", L"junk"), {{L"existingFiles", L"OVERWRITE"}}, L"ENABLED"},
        {"skip stays", set(L"existingFiles", L"SKIP"), {{L"existingFiles", L"SKIP"}}, L"ENABLED"},
        {"junk meshes", set(L"meshGranularity", L"junk"), {{L"meshGranularity", L"INSTANCED"}}, L"ENABLED"},
        {"colon and question mark", set(L"baseName", L"city:block?"), {{L"baseName", L"city_block_"}}, L"ENABLED"},
        {"number sign and brackets", set(L"baseName", L"#tile[1]"), {{L"baseName", L"_tile_1_"}}, L"ENABLED"},
        {"leading dot", set(L"baseName", L".hidden"), {{L"baseName", L"_hidden"}}, L"ENABLED"},
        {"non-ASCII", set(L"baseName", L"stra\u00dfe"), {{L"baseName", L"stra_e"}}, L"ENABLED"},
        {"trailing dot kept", set(L"baseName", L"end."), {{L"baseName", L"end."}}, L"ENABLED"},
        {"empty stays empty", set(L"baseName", L""), {{L"baseName", L""}}, L"ENABLED"},
        {"pass-through",
         [](gnr::AttributeMapBuilder& b) {
             b.setInt(L"memoryBudget", 7);
             b.setString(L"shapeNameDelimiter", L"#");
             b.setBool(L"writeLog", true);
             b.setBool(L"includeMaterials", false);
             // Two values instead of three: the validator has to get through this without failing.
             // The row's expected values leave globalOffset out, and how the encoder reads such an
             // array is checked after the loop.
             const double offset[] = {1, 2};
             b.setFloatArray(L"globalOffset", offset, 2);
         },
         {{L"memoryBudget", L"7"},
          {L"shapeNameDelimiter", L"#"},
          {L"writeLog", L"true"},
          {L"includeMaterials", L"false"}},
         L"ENABLED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The validator has a second result beside the values: a state for each option, here read
        // for memoryBudget. It is asked for in every case, so a row that shouldn't disable the
        // budget proves that too.
        Owned<const gnr::AttributeMap> states;
        const auto validated = objtest::validatedOptions(GLTF_ID, c.edit, &states);
        ASSERT_NE(validated, nullptr);
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(objtest::valueText(*validated, key.c_str()), value) << utf8(key);
        ASSERT_NE(states, nullptr);
        EXPECT_EQ(objtest::valueText(*states, L"memoryBudget"), c.memoryBudgetState);
    }
    // The encoder reads a globalOffset of 2 or 4 values as the origin.
    for (const std::size_t n : {2u, 4u}) {
        // The array has four elements and n decides how many are passed on: {1, 2} for 2 and {1,
        // 2, 3, 4} for 4. Neither may be cut or filled up to a point such as {1, 2, 3}. These maps
        // go straight to the option reader, without the validator.
        const double offset[] = {1, 2, 3, 4};
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        b->setFloatArray(L"globalOffset", offset, n);
        const Owned<const gnr::AttributeMap> map(b->createAttributeMap());
        EXPECT_EQ(gltf::GLTFOptions::read(map.get()).globalOffset, (common::Point3{0, 0, 0}));
    }
}

// --- files ---

TEST_F(GLTFExport, DefaultOptionsWriteOneGLBAtFinish) {
    RecordingCallbacks out;
    // The two quads stand apart and have different sizes, yet they stay far below the default
    // memory budget, so they end up in one file.
    ASSERT_EQ(exportGLTF({objtest::quad(L"a"), objtest::quad(L"b", 5, 20)}, &out), gnr::STATUS_OK);
    ASSERT_EQ(out.entities.size(), 1u);
    const auto& e = out.entities[0];
    EXPECT_EQ(e.name, L"base_name_0.glb");
    EXPECT_EQ(e.type, gnr::CT_GEOMETRY);
    EXPECT_EQ(e.encoderId, GLTF_ID);
    EXPECT_TRUE(e.closed);
    // On close the block is told which initial shapes went into it. Both indices have to be there,
    // since the file holds the geometry of both quads.
    EXPECT_EQ(e.closedIndices, (std::vector<std::uint64_t>{0, 1}));
    const GLB glb = parseGLB(e.bytes);
    EXPECT_EQ(glb.document["asset"]["version"], "2.0");
    EXPECT_EQ(glb.document["scene"], 0);
    // In a GLB the first buffer has no uri, which tells a reader that its bytes are in the BIN
    // chunk. A uri here would send the reader to a separate file.
    EXPECT_FALSE(glb.document["buffers"][0].contains("uri"));
    EXPECT_FALSE(glb.document.contains("extensionsUsed"));
    expectVertexLayout(glb.document, glb.bin);
    const fs::path folder = outputFolder();
    saveBlocks(out, folder);
    // Two quads of two triangles each give 4 faces. assimp counts them independently of the test's
    // own parse, and after applying the node transforms.
    EXPECT_EQ(assimpFaces(folder / "base_name_0.glb"), 4u);
    const tinygltf::Model model = readWithTinyGLTF(folder / "base_name_0.glb");
    EXPECT_EQ(model.scenes.size(), 1u);
    EXPECT_EQ(model.buffers.size(), 1u);
}

TEST_F(GLTFExport, NothingContributingWritesNoFile) {
    RecordingCallbacks out;
    // An export without shapes counts as a success. No block is opened for it, so no empty file is
    // left behind.
    EXPECT_EQ(exportGLTF({}, &out), gnr::STATUS_OK);
    EXPECT_TRUE(out.entities.empty());
}

TEST_F(GLTFExport, StartShapeWritesOneFilePerShapeNamedAfterIt) {
    RecordingCallbacks out;
    ASSERT_EQ(exportGLTF({objtest::quad(L"north"), objtest::quad(L"south", 5, 20)}, &out,
                         [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
              gnr::STATUS_OK);
    // Collected in a set because the order in which the two files arrive isn't part of what is
    // tested. The name is made of the base name, the default delimiter "_" and the shape's name.
    std::set<std::wstring> names;
    for (const auto& e : out.entities)
        names.insert(e.name);
    EXPECT_EQ(names, (std::set<std::wstring>{L"base_name_north.glb", L"base_name_south.glb"}));
    const fs::path folder = outputFolder();
    saveBlocks(out, folder);
    for (const auto& name : names)
        EXPECT_EQ(assimpFaces(folder / name), 2u);
}

TEST_F(GLTFExport, MemoryBudgetGivesSeveralCountedFiles) {
    // Six grids placed 200 apart, each with 120 x 120 x 2 = 28800 faces, are enough to exceed a
    // budget of 1 and force a split.
    std::vector<Lot> lots;
    for (int i = 0; i < 6; ++i)
        lots.push_back(objtest::grid(L"g" + std::to_wstring(i), 120, 200.0 * i));
    RecordingCallbacks out;
    ASSERT_EQ(exportGLTF(lots, &out, [](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 1); }),
              gnr::STATUS_OK);
    // The exact number of files is left open, since it depends on how the encoder estimates the
    // size. Two is the least that proves a split.
    ASSERT_GE(out.entities.size(), 2u);
    std::size_t faces = 0;
    const fs::path folder = outputFolder();
    saveBlocks(out, folder);
    for (std::size_t i = 0; i < out.entities.size(); ++i) {
        // Files are numbered from 0 without gaps in the order their blocks were opened, so entity
        // i must carry the number i.
        EXPECT_EQ(out.entities[i].name, L"base_name_" + std::to_wstring(i) + L".glb");
        faces += assimpFaces(folder / out.entities[i].name);
    }
    // The sum over the files must give back the 172800 faces that went in. A grid lost at a file
    // boundary, or written into two files, changes it.
    EXPECT_EQ(faces, 6u * 120 * 120 * 2);
}

TEST_F(GLTFExport, JSONFormWritesTheBufferBesideUnderTheSameStem) {
    const fs::path folder = outputFolder();
    {
        // The output object lives only inside these braces, so it is gone before the files are
        // opened for reading.
        auto output = objtest::fileOutput(folder);
        ASSERT_EQ(exportGLTF(objtest::threeLots(), output.get(), jsonForm), gnr::STATUS_OK);
    }
    ASSERT_TRUE(fs::exists(folder / "base_name_0.gltf"));
    ASSERT_TRUE(fs::exists(folder / "base_name_0.bin"));
    const json doc = json::parse(objtest::readFile(folder / "base_name_0.gltf"));
    EXPECT_EQ(doc["buffers"].size(), 1u);
    // The uri is the bare file name, so the document finds its buffer beside it wherever the
    // folder is moved.
    EXPECT_EQ(doc["buffers"][0]["uri"], "base_name_0.bin");
    // The buffer file holds exactly byteLength bytes. The padding that parseGLB allows after
    // buffer 0 belongs to the BIN chunk and has no place here.
    EXPECT_EQ(doc["buffers"][0]["byteLength"].get<std::uint64_t>(), fs::file_size(folder / "base_name_0.bin"));
    const std::string bin = objtest::readFile(folder / "base_name_0.bin");
    expectVertexLayout(doc, std::vector<std::uint8_t>(bin.begin(), bin.end()));
    // Indented by 2.
    EXPECT_EQ(objtest::readFile(folder / "base_name_0.gltf").substr(0, 5), "{\n  \"");
    const tinygltf::Model model = readWithTinyGLTF(folder / "base_name_0.gltf");
    EXPECT_EQ(model.buffers.at(0).data.size(), bin.size());
    EXPECT_GT(assimpFaces(folder / "base_name_0.gltf"), 0u);
}

TEST_F(GLTFExport, MeshesAsGeneratedHaveNoMatricesAndAChildNodePerMesh) {
    RecordingCallbacks out;
    ASSERT_EQ(exportGLTF({objtest::quad(L"a"), objtest::quad(L"b", 5, 20)}, &out,
                         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }),
              gnr::STATUS_OK);
    ASSERT_EQ(out.entities.size(), 1u);
    const GLB glb = parseGLB(out.entities[0].bytes);
    const json& doc = glb.document;
    // Counts the child nodes that carry a mesh. Equality with the number of meshes at the end
    // means that no mesh is left without a node and that none is shared, as a shared mesh would
    // push the count higher.
    std::size_t meshNodes = 0;
    for (const int root : doc["scenes"][0]["nodes"]) {
        const json& node = doc["nodes"][root];
        // The root node only groups. A matrix on it or on a child would mean that the mesh was
        // written in local coordinates, as for instancing, while unmerged meshes are expected with
        // their positions as they are.
        EXPECT_FALSE(node.contains("matrix"));
        EXPECT_FALSE(node.contains("mesh"));
        for (const int child : node["children"]) {
            EXPECT_TRUE(doc["nodes"][child].contains("mesh"));
            EXPECT_FALSE(doc["nodes"][child].contains("matrix"));
            ++meshNodes;
        }
    }
    EXPECT_EQ(meshNodes, doc["meshes"].size());
    const fs::path folder = outputFolder();
    saveBlocks(out, folder);
    EXPECT_EQ(assimpFaces(folder / "base_name_0.glb"), 4u);
}

// Extruded lots: every written normal is of unit length (zero or missing ones get the face's).
TEST_F(GLTFExport, NormalsAreWrittenNormalised) {
    std::vector<Lot> lots;
    for (const wchar_t* rule : {L"Default$Extruded", L"Default$RoofHip", L"Default$PrimitiveCylinder"}) {
        // substr(8) drops "Default$", so "Default$RoofHip" gives a lot named "RoofHip". The offset
        // grows with the lots already added, 0, 20 and 40, which keeps the solids of size 10
        // apart.
        Lot lot = objtest::quad(std::wstring(rule).substr(8), 10, 20.0 * lots.size());
        lot.startRule = rule;
        lots.push_back(lot);
    }
    RecordingCallbacks out;
    ASSERT_EQ(
        exportGLTF(lots, &out, [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }),
        gnr::STATUS_OK);
    ASSERT_EQ(out.entities.size(), 1u);
    const GLB glb = parseGLB(out.entities[0].bytes);
    std::size_t normals = 0;
    for (const auto& mesh : glb.document["meshes"]) {
        const json& attributes = mesh["primitives"][0]["attributes"];
        // NORMAL is optional in glTF. A mesh without it is passed over here and isn't counted.
        if (!attributes.contains("NORMAL"))
            continue;
        const json& a = glb.document["accessors"][attributes["NORMAL"].get<int>()];
        const json& view = glb.document["bufferViews"][a["bufferView"].get<int>()];
        const auto count = a["count"].get<std::uint64_t>();
        const std::vector<float> n = floatsAt(glb.bin, view["byteOffset"].get<std::uint64_t>(), count * 3);
        for (std::uint64_t v = 0; v < count; ++v) {
            // Each factor is widened to double before multiplying, so the check adds next to no
            // rounding of its own to that of the stored floats. The tolerance then covers just the
            // latter.
            const double length = std::sqrt(double(n[3 * v]) * n[3 * v] + double(n[3 * v + 1]) * n[3 * v + 1] +
                                            double(n[3 * v + 2]) * n[3 * v + 2]);
            EXPECT_NEAR(length, 1.0, 1e-6);
        }
        normals += count;
    }
    const fs::path folder = outputFolder();
    saveBlocks(out, folder);
    EXPECT_GT(assimpFaces(folder / "base_name_0.glb"), 0u);
    // The number of normals looked at goes into the test's report as a property. It is information
    // for the reader of the results and no condition for passing.
    RecordProperty("normals", static_cast<int>(normals));
}

// --- reports ---

TEST_F(GLTFExport, ReportsComeBeforeTheDocumentBytes) {
    RecordingCallbacks out;
    ASSERT_EQ(exportGLTF({objtest::quad(L"a"), objtest::quad(L"b", 5, 20)}, &out,
                         [](gnr::AttributeMapBuilder& b) {
                             b.setBool(L"writeLog", true);
                             // PER_MATERIAL isn't instanced, so the geometry report carries no
                             // "Instance Occurrences" key. reportedFaces then takes its other path
                             // and uses "Total Polygons" as it stands.
                             b.setString(L"meshGranularity", L"PER_MATERIAL");
                         }),
              gnr::STATUS_OK);
    ASSERT_EQ(out.entities.size(), 1u);
    std::vector<const RecordingCallbacks::Stats*> onDocument;
    // Block handles count from 1, so this picks the reports on the first block, which is
    // entities[0]. Reports on other handles are left out.
    for (const auto& s : out.stats)
        if (s.handle == 1)
            onDocument.push_back(&s);
    ASSERT_EQ(onDocument.size(), 2u);
    EXPECT_EQ(onDocument[0]->type, gnr::CT_GEOMETRY);
    EXPECT_EQ(onDocument[0]->indices, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(onDocument[1]->type, gnr::CT_MATERIAL);
    // Materials can be shared between shapes, and their report names no shape indices, unlike the
    // geometry report before it.
    EXPECT_TRUE(onDocument[1]->indices.empty());
    std::set<std::wstring> keys;
    for (const auto& [key, value] : onDocument[0]->values)
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::wstring>{L"Total Polygons", L"Total Meshes", L"Name", L"Polygons", L"Material"}));
    keys.clear();
    for (const auto& [key, value] : onDocument[1]->values)
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::wstring>{L"Total Materials", L"Name", L"baseColorTexture", L"emissiveTexture",
                                            L"metallicRoughnessTexture", L"normalTexture", L"occlusionTexture"}));
    EXPECT_EQ(onDocument[0]->values.at(L"Total Polygons"), (std::vector<std::wstring>{L"4"}));
    // Both reports reach the block before its bytes.
    EXPECT_EQ(out.entities[0].byteWrites, 4u);
    const fs::path folder = outputFolder();
    saveBlocks(out, folder);
    // Closes the circle between report and file: the 4 polygons in the report must be the 4 faces
    // that assimp finds in the written bytes.
    EXPECT_EQ(assimpFaces(folder / "base_name_0.glb"), reportedFaces(*onDocument[0]));
}

// --- failures and existing files ---

TEST_F(GLTFExport, BlockFailuresGiveTheirTextAndCloseTheBlock) {
    struct Case {
        const char* what;
        const wchar_t* name;
        int failing; // 0 open, 1 write, 2 close
        OptionEdit edit;
        const wchar_t* text;
    };
    // The two forms of the export cover both write paths: the GLB is a single block, while the
    // JSON form has a buffer block of its own. The text for a failed open ends in a colon and a
    // space, as more may follow it, while the other two texts are complete sentences.
    const Case cases[] = {
        {"open document",
         L"base_name_0.glb",
         0,
         {},
         L"Encoder 'com.velk.gnr.codecs.GLTFEncoder' : failed to open file/block 'base_name_0.glb': "},
        {"write document",
         L"base_name_0.glb",
         1,
         {},
         L"Encoder 'com.velk.gnr.codecs.GLTFEncoder' : failed to write file/block 'base_name_0.glb'."},
        {"close document",
         L"base_name_0.glb",
         2,
         {},
         L"Encoder 'com.velk.gnr.codecs.GLTFEncoder' : failed to close file/block 'base_name_0.glb'."},
        {"open buffer", L"base_name_0.bin", 0, jsonForm,
         L"Encoder 'com.velk.gnr.codecs.GLTFEncoder' : failed to open file/block 'base_name_0.bin': "},
        {"write buffer", L"base_name_0.bin", 1, jsonForm,
         L"Encoder 'com.velk.gnr.codecs.GLTFEncoder' : failed to write file/block 'base_name_0.bin'."},
        {"close buffer", L"base_name_0.bin", 2, jsonForm,
         L"Encoder 'com.velk.gnr.codecs.GLTFEncoder' : failed to close file/block 'base_name_0.bin'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCallbacks out;
        LogRecorder log;
        // The failure is tied to a block's name, so in the JSON form the document's own block
        // would still succeed. The export must fail as a whole even though just the buffer is
        // affected.
        if (c.failing == 0)
            out.openStatus[c.name] = gnr::STATUS_FILE_WRITE_FAILED;
        else if (c.failing == 1)
            out.writeStatus[c.name] = gnr::STATUS_FILE_WRITE_FAILED;
        else
            out.closeStatus[c.name] = gnr::STATUS_FILE_WRITE_FAILED;
        EXPECT_EQ(exportGLTF({objtest::quad(L"a")}, &out, c.edit), gnr::STATUS_ENCODE_FAILED);
        const auto errors = log.at(gnr::LOG_ERROR);
        // The expected text is searched for inside each message rather than compared with it,
        // which leaves room for a detail after the colon and for further errors in the log.
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::wstring& m) {
            return m.find(c.text) != std::wstring::npos;
        })) << utf8(c.text);
        // Looks at every recorded block, not just the failing one, since a document left open by a
        // failing buffer would be just as wrong.
        for (const auto& e : out.entities)
            EXPECT_TRUE(e.closed) << utf8(e.name);
        if (c.failing > 0) {
            EXPECT_NE(out.find(c.name), nullptr);
        }
    }
}

// The byte write to one block that reaches its byte `at` fails, and every later one; the other
// calls are recorded.
class FailingAtByte : public RecordingCallbacks {
public:
    using RecordingCallbacks::write;
    FailingAtByte(std::wstring name, std::uint64_t at) : mName(std::move(name)), mAt(at) {}
    // Overriding one overload of write hides the others by name, hence the using declaration
    // above. The method decides whether this call crosses the limit, sets the failing status if
    // so, and leaves the recording and the returned status to the base class.
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        const Entity& e = entities.at(handle - 1);
        // True for the write that covers byte mAt. With mAt at 20, a block of 12 bytes takes
        // another 8 (20 > 20 is false), and the next non-empty write fails. The test on failedCall
        // keeps the number of the first failure when more writes follow.
        if (e.name == mName && failedCall == 0 && e.bytes.size() + size > mAt) {
            writeStatus[mName] = gnr::STATUS_FILE_WRITE_FAILED;
            // The base class hasn't seen this call yet, so byteWrites still holds the calls before
            // it, and adding 1 gives this call's number. It has to be read before the call below.
            failedCall = e.byteWrites + 1;
        }
        return RecordingCallbacks::write(handle, bytes, size);
    }
    std::size_t failedCall = 0; // the failing call's number among the block's byte writes

private:
    std::wstring mName;
    std::uint64_t mAt;
};

// The glTF encoder with the options (after the edit) over the shapes on that many worker threads.
gnr::Status exportShapes(const objtest::ShapeSet& shapes, gnr::Callbacks* callbacks, std::int32_t workers,
                         const OptionEdit& edit) {
    // The options object must stay alive until generate returns, because optionPointers merely
    // borrows its address. The two arrays run in parallel: entry 0 of one belongs to encoder 0 of
    // the other.
    const auto options = objtest::validatedOptions(GLTF_ID, edit);
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    const wchar_t* encoders[] = {GLTF_ID};
    gnrtest::Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    // The worker count travels in the generate options, apart from the encoder's own. 0 runs the
    // export without workers.
    builder->setInt(L"numberWorkerThreads", workers);
    const gnrtest::Owned<const gnr::AttributeMap> generateOptions(builder->createAttributeMap());
    return gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1, optionPointers,
                         callbacks, nullptr, nullptr, generateOptions.get());
}

// The buffer of 16 houses (megabytes, filled while it is written): a write failing anywhere in
// the block, with and without workers, fails the export with its text, is the block's last write
// and leaves every block closed.
TEST_F(GLTFExport, AWriteFailingAnywhereInALargeBufferIsTheBlocksLast) {
    const objtest::ShapeSet shapes = objtest::cityLots(4);
    // The same buffer contents reach the callbacks in two ways: inside the GLB after the JSON
    // chunk, and as a block of their own. Both ways are put through the same offsets.
    struct Case {
        const char* what;
        const wchar_t* name;
        OptionEdit edit;
    };
    const Case cases[] = {{"GLB", L"base_name_0.glb", {}}, {"buffer file", L"base_name_0.bin", jsonForm}};
    for (const Case& c : cases) {
        for (const std::int32_t workers : {0, 16}) {
            SCOPED_TRACE(std::string(c.what) + ", workers " + std::to_string(workers));
            // A first run with a limit that no block reaches succeeds and tells the block's full
            // size. The offsets below are derived from it, which relies on the later runs
            // producing the same bytes.
            FailingAtByte whole(c.name, UINT64_MAX);
            ASSERT_EQ(exportShapes(shapes, &whole, workers, c.edit), gnr::STATUS_OK);
            const RecordingCallbacks::Entity* written = whole.find(c.name);
            ASSERT_NE(written, nullptr);
            const std::uint64_t size = written->bytes.size();
            // More than 2 MiB makes sure that the loop below adds at least four offsets, at 512
            // KiB, 1 MiB, 1.5 MiB and 2 MiB, so that failures also land in the middle of the
            // buffer.
            EXPECT_GT(size, std::uint64_t{2} << 20);
            // The edges of the block: 0 fails the first write, 20 is where the JSON text starts in
            // a GLB, after the 12 byte header and the 8 byte chunk header, and size - 1 fails the
            // write that would complete the block.
            std::vector<std::uint64_t> offsets{0, 20, size - 1};
            for (std::uint64_t at = 512 << 10; at < size; at += 512 << 10)
                offsets.push_back(at);
            const std::wstring text = L"Encoder 'com.velk.gnr.codecs.GLTFEncoder' : failed to write file/block '" +
                                      std::wstring(c.name) + L"'.";
            for (const std::uint64_t at : offsets) {
                SCOPED_TRACE(at);
                // Each offset gets a fresh recorder, since the failing status and failedCall stay
                // set once a failure has happened.
                FailingAtByte out(c.name, at);
                LogRecorder log;
                EXPECT_EQ(exportShapes(shapes, &out, workers, c.edit), gnr::STATUS_ENCODE_FAILED);
                const auto errors = log.at(gnr::LOG_ERROR);
                EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                        [&](const std::wstring& m) { return m.find(text) != std::wstring::npos; }));
                const RecordingCallbacks::Entity* failed = out.find(c.name);
                ASSERT_NE(failed, nullptr);
                // The refused bytes must not have been recorded, so what the block holds ends at
                // or before the failing byte.
                EXPECT_LE(failed->bytes.size(), at);
                // If the encoder went on writing after the refusal, byteWrites would be greater
                // than the number of the failing call. With workers this also catches data that
                // was already prepared and is sent on too late.
                EXPECT_EQ(failed->byteWrites, out.failedCall);
                for (const auto& e : out.entities)
                    EXPECT_TRUE(e.closed) << utf8(e.name);
            }
        }
    }
}

// A flush that fails drops what it held: the next file holds only its own shape.
TEST_F(GLTFExport, AFailedFlushDropsThePendingGeometry) {
    RecordingCallbacks out;
    out.openStatus[L"base_name_a.glb"] = gnr::STATUS_FILE_WRITE_FAILED;
    // The status isn't looked at. What matters is the state of the encoder after the first file
    // couldn't be opened.
    exportGLTF({objtest::quad(L"a"), objtest::quad(L"b", 5, 20)}, &out,
               [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); });
    const auto* second = out.find(L"base_name_b.glb");
    // Whether the run goes on after a failed file isn't laid down here. If it stops, there is no
    // second file to examine and the test counts as skipped.
    if (second == nullptr)
        GTEST_SKIP() << "the run stopped at the failed file";
    const GLB glb = parseGLB(second->bytes);
    EXPECT_EQ(glb.document["meshes"].size(), 1u);
    // One quad is 2 triangles and so 6 vertices. Geometry of the first shape that stayed behind
    // would show as a second mesh, a larger count, or index 0 among the closed indices.
    EXPECT_EQ(glb.document["accessors"][0]["count"], 6);
    EXPECT_EQ(second->closedIndices, (std::vector<std::uint64_t>{1}));
}

TEST_F(GLTFExport, SkipNamesTheExistingBufferAndWritesTheDocument) {
    RecordingCallbacks out;
    // The recorder behaves as if the buffer were there from an earlier run, while the document
    // isn't. That is the mixed case in which one block is skipped and the other written.
    out.existing = {L"base_name_0.bin"};
    LogRecorder log;
    ASSERT_EQ(exportGLTF({objtest::quad(L"a")}, &out,
                         [](gnr::AttributeMapBuilder& b) {
                             b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
                             b.setString(L"existingFiles", L"SKIP");
                         }),
              gnr::STATUS_OK);
    const auto warnings = log.at(gnr::LOG_WARNING);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::wstring& m) {
        return m.find(L"must not override, skipping write operation of 'base_name_0.bin'.") != std::wstring::npos;
    }));
    const auto* document = out.find(L"base_name_0.gltf");
    ASSERT_NE(document, nullptr);
    const json doc = json::parse(std::string(document->bytes.begin(), document->bytes.end()));
    // The document still refers to the skipped buffer by name. Its offsets therefore fit only if
    // the existing buffer came from the same export.
    EXPECT_EQ(doc["buffers"][0]["uri"], "base_name_0.bin");
    for (const auto& e : out.entities)
        EXPECT_EQ(e.mode, gnr::SimpleOutputCallbacks::IF_NOT_EXISTING);
}

TEST_F(GLTFExport, SkipOverAnEarlierExportRewritesOnlyTheMissingDocument) {
    const fs::path folder = outputFolder();
    // Used for all three exports of this test. Into the empty folder the first one writes both
    // files in spite of SKIP, as nothing is in its way.
    const OptionEdit skip = [](gnr::AttributeMapBuilder& b) {
        b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
        b.setString(L"existingFiles", L"SKIP");
    };
    {
        auto output = objtest::fileOutput(folder);
        ASSERT_EQ(exportGLTF(objtest::threeLots(), output.get(), skip), gnr::STATUS_OK);
    }
    const std::string bin = objtest::readFile(folder / "base_name_0.bin");
    const std::string first = objtest::readFile(folder / "base_name_0.gltf");
    fs::remove(folder / "base_name_0.gltf");
    // Taken after the first export and compared after the second. The content alone couldn't show
    // a rewrite, because the same shapes give the same bytes.
    const auto binTime = fs::last_write_time(folder / "base_name_0.bin");
    {
        LogRecorder log;
        auto output = objtest::fileOutput(folder);
        ASSERT_EQ(exportGLTF(objtest::threeLots(), output.get(), skip), gnr::STATUS_OK);
        EXPECT_FALSE(log.at(gnr::LOG_WARNING).empty());
    }
    EXPECT_EQ(fs::last_write_time(folder / "base_name_0.bin"), binTime);
    // The text must be the same as before the deletion. This is what makes the new document fit
    // the old buffer, as its offsets and lengths are computed afresh.
    EXPECT_EQ(objtest::readFile(folder / "base_name_0.gltf"), first);
    readWithTinyGLTF(folder / "base_name_0.gltf");
    // With the document present too nothing is rewritten.
    const auto documentTime = fs::last_write_time(folder / "base_name_0.gltf");
    {
        auto output = objtest::fileOutput(folder);
        ASSERT_EQ(exportGLTF(objtest::threeLots(), output.get(), skip), gnr::STATUS_OK);
    }
    EXPECT_EQ(fs::last_write_time(folder / "base_name_0.gltf"), documentTime);
    EXPECT_EQ(objtest::readFile(folder / "base_name_0.bin"), bin);
}

TEST_F(GLTFExport, OtherCallbacksGiveStatus27) {
    // Implements just the general callback interface with methods that do nothing. It has no way
    // to take files, so the encoder must refuse it with a status of its own instead of exporting
    // into nothing.
    struct Plain : gnrtest::NullCallbacks<gnr::Callbacks> {};
    Plain plain;
    EXPECT_EQ(exportGLTF({objtest::quad(L"a")}, &plain), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
}

// --- materials and textures, over materials built here ---

std::shared_ptr<gnrx::Texture> texture(std::uint32_t w, std::uint32_t h, gnrx::Texture::PixelFormat format,
                                       std::uint8_t seed, const wchar_t* extension = L".jpg") {
    // The byte count follows from the format: 8 x 4 pixels of GREY8, at one byte each, make 32
    // bytes. The same size has to go to the URI, which describes the same array.
    const std::size_t size = std::size_t{w} * h * gnrx::Texture::getBytesPerPixel(format);
    auto* pixels = new std::uint8_t[size];
    // A repeatable pattern without random numbers. The cast wraps at 256: seed 10 gives 10, 17, 24
    // and, at i = 36, 10 + 252 = 262, so 6. Different seeds give maps of one size different
    // content.
    for (std::size_t i = 0; i < size; ++i)
        pixels[i] = static_cast<std::uint8_t>(seed + i * 7);
    gnrx::TextureBuilder builder;
    return builder.createTexture(gnrx::URIUtils::createMemoryURI(pixels, size, extension), w, h, format, pixels);
}

// Calls the encoder's material export directly, without generating shapes. The encoder is set up
// and initialised before each test and finished after it, and the tests look at what
// exportMaterial has put into the document. That document gathers the results of a whole test,
// which is what makes shared textures visible.
class GLTFExportMaterials : public GLTFExport {
protected:
    void SetUp() override {
        GLTFExport::SetUp();
        if (IsSkipped())
            return;
        options = objtest::validatedOptions(GLTF_ID);
        encoder = std::make_unique<GLTFEncoder>(GLTFEncoder::ID, options.get(), &out);
        context = std::make_unique<objtest::ForeignContext>(nullptr, 0, &out);
        encoder->init(*context);
    }
    // Googletest calls TearDown also when SetUp ended early. The encoder is then still null and
    // there is nothing to finish.
    void TearDown() override {
        if (encoder)
            encoder->finish(*context);
    }
    // The reference points into the document's list of materials. Use it before the next export,
    // since adding a material may move the elements. Where two materials are compared, the tests
    // go through the document's indices instead.
    const gltf::Material& exportOne(gnrx::MaterialBuilder& builder) {
        encoder->exportMaterial(builder.createShared(), document);
        return document.materials.back();
    }
    // Follows the chain from texture to source to image. The checked access makes a missing
    // texture, with its negative index, end the test with an exception instead of reading outside
    // the list.
    std::string mimeOf(std::int32_t textureIndex) const {
        return document.images.at(document.textures.at(textureIndex).source).mimeType;
    }

    // Declared before the encoder, as are the options, because the encoder is given pointers to
    // both. Members are destroyed in reverse order, so the two outlive it.
    RecordingCallbacks out;
    Owned<const gnr::AttributeMap> options;
    std::unique_ptr<GLTFEncoder> encoder;
    std::unique_ptr<objtest::ForeignContext> context;
    gltf::Document document;
};

TEST_F(GLTFExportMaterials, AlphaModesAndFactors) {
    struct Case {
        const wchar_t* mode;
        gltf::Material::AlphaMode expected;
        float cutoff;
    };
    // The cutoff is set to 0.3 for each case but is expected in mask mode alone. The others keep
    // 0.5, the default in glTF, where the value has no effect.
    for (const Case& c : {Case{L"opaque", gltf::Material::AlphaMode::Opaque, 0.5f},
                          Case{L"blend", gltf::Material::AlphaMode::Blend, 0.5f},
                          Case{L"mask", gltf::Material::AlphaMode::Mask, 0.3f}}) {
        gnrx::MaterialBuilder b;
        b.opacitymap_mode(c.mode);
        b.opacitymap_cutoff(0.3);
        b.opacity(0.25);
        const gltf::Material& m = exportOne(b);
        EXPECT_EQ(m.alphaMode, c.expected) << utf8(c.mode);
        EXPECT_EQ(m.alphaCutoff, c.cutoff) << utf8(c.mode);
        // The opacity lands in the alpha of the base colour factor in each of the three modes,
        // opaque included. The mode alone decides whether a reader uses it.
        EXPECT_EQ(m.pbrMetallicRoughness.baseColorFactor[3], 0.25f);
        EXPECT_TRUE(m.doubleSided);
    }
    // Not the PBR shader: roughness 1, metallic 0, no PBR textures even with their maps.
    gnrx::MaterialBuilder b;
    // The values differ from the expected 1 and 0 on purpose, so a material that simply passed
    // them through would fail.
    b.metallic(0.7);
    b.roughness(0.2);
    b.setTextureArray(L"metallicMap", {texture(4, 4, gnrx::Texture::GREY8, 1)}, {L"m.jpg"});
    b.setTextureArray(L"emissiveMap", {texture(4, 4, gnrx::Texture::RGB8, 2)}, {L"e.jpg"});
    b.setTextureArray(L"occlusionMap", {texture(4, 4, gnrx::Texture::GREY8, 3)}, {L"o.jpg"});
    const gltf::Material& m = exportOne(b);
    EXPECT_EQ(m.pbrMetallicRoughness.roughnessFactor, 1.0f);
    EXPECT_EQ(m.pbrMetallicRoughness.metallicFactor, 0.0f);
    EXPECT_TRUE(m.pbrMetallicRoughness.metallicRoughnessTexture.empty());
    EXPECT_TRUE(m.emissiveTexture.empty());
    EXPECT_TRUE(m.occlusionTexture.empty());
    // Unused maps must not leave images behind either: the document is still without any after the
    // three maps above, which would otherwise only add to the file's size.
    EXPECT_TRUE(document.images.empty());
}

TEST_F(GLTFExportMaterials, ColourAndOpacityMaps) {
    // The texture objects are kept for the whole test, as the sharing check needs the same colour
    // map in two materials.
    const auto rgb = texture(8, 8, gnrx::Texture::RGB8, 10);
    const auto rgba = texture(8, 8, gnrx::Texture::RGBA8, 20);
    const auto alpha = texture(4, 4, gnrx::Texture::GREY8, 30);
    {
        gnrx::MaterialBuilder b;
        b.setTextureArray(L"diffuseMap", {rgb}, {L"c.jpg"});
        const gltf::Material& m = exportOne(b);
        EXPECT_EQ(mimeOf(m.pbrMetallicRoughness.baseColorTexture.index), "image/jpeg");
    }
    {
        // A second material with the same colour map shares its texture.
        gnrx::MaterialBuilder b;
        b.setTextureArray(L"diffuseMap", {rgb}, {L"c.jpg"});
        // The other name keeps this a second material with an entry of its own, so that a shared
        // texture can't be explained by a shared material.
        b.name(L"second");
        exportOne(b);
        EXPECT_EQ(document.materials[1].pbrMetallicRoughness.baseColorTexture.index,
                  document.materials[0].pbrMetallicRoughness.baseColorTexture.index);
        EXPECT_EQ(document.textures.size(), 1u);
    }
    {
        // RGBA alone: an RGB JPEG, its alpha dropped.
        gnrx::MaterialBuilder b;
        // The key's extension says PNG, but the type of the written image follows from the content
        // needed: without an opacity map the alpha isn't used, and JPEG, which has no alpha, is
        // enough.
        b.setTextureArray(L"diffuseMap", {rgba}, {L"c.png"});
        const gltf::Material& m = exportOne(b);
        EXPECT_EQ(mimeOf(m.pbrMetallicRoughness.baseColorTexture.index), "image/jpeg");
    }
    {
        // Colour with another opacity map: one RGBA PNG.
        gnrx::MaterialBuilder b;
        b.setTextureArray(L"diffuseMap", {rgb}, {L"c.jpg"});
        // The opacity map is 4 x 4 and the colour map 8 x 8, so they have to be brought to one
        // size before they can share an image. PNG is needed here because the result has an alpha
        // channel.
        b.setTextureArray(L"opacityMap", {alpha}, {L"a.jpg"});
        const gltf::Material& m = exportOne(b);
        EXPECT_EQ(mimeOf(m.pbrMetallicRoughness.baseColorTexture.index), "image/png");
    }
    // Images first in buffer 0, 4-aligned, views without target.
    for (const auto& image : document.images) {
        const gltf::BufferView& view = document.bufferViews.at(image.bufferView);
        EXPECT_EQ(view.byteOffset % 4, 0);
        EXPECT_EQ(view.target, 0);
    }
}

TEST_F(GLTFExportMaterials, MetallicRoughnessAndOcclusionPacking) {
    const auto metallicMap = texture(8, 8, gnrx::Texture::GREY8, 1);
    // Only half as high as the metallic map, so the two can't be packed pixel by pixel and need a
    // common size first.
    const auto roughnessMap = texture(8, 4, gnrx::Texture::GREY8, 2);
    const auto sameSize = texture(8, 8, gnrx::Texture::GREY8, 3);
    const auto otherSize = texture(2, 2, gnrx::Texture::GREY8, 4);
    auto pbr = [&](double metallic, double roughness, bool withMetallic,
                   const std::shared_ptr<gnrx::Texture>& occlusion) {
        gnrx::MaterialBuilder b;
        // Without this shader name the maps would be ignored, as the test of alpha modes and
        // factors shows.
        b.shader(L"QuarnelPBRShader");
        b.metallic(metallic);
        b.roughness(roughness);
        if (withMetallic)
            b.setTextureArray(L"metallicMap", {metallicMap}, {L"m.jpg"});
        b.setTextureArray(L"roughnessMap", {roughnessMap}, {L"r.jpg"});
        if (occlusion)
            b.setTextureArray(L"occlusionMap", {occlusion}, {L"o.jpg"});
        return b.createShared();
    };
    // Metallic 0: the roughness map alone.
    encoder->exportMaterial(pbr(0, 0.5, true, nullptr), document);
    // The metallic map was set, but a factor of 0 cancels it. Exactly one texture shows that it
    // wasn't written beside the roughness map.
    const std::size_t texturesAfterFirst = document.textures.size();
    EXPECT_EQ(texturesAfterFirst, 1u);
    // Occlusion of the combined size shares the combined texture.
    encoder->exportMaterial(pbr(1, 0.5, true, sameSize), document);
    const gltf::Material& shared = document.materials.back();
    // The occlusion map is 8 x 8, so this also pins the combined size as that of the larger map.
    // One image can serve both uses because glTF reads occlusion from red, roughness from green
    // and metallic from blue.
    EXPECT_EQ(shared.occlusionTexture.index, shared.pbrMetallicRoughness.metallicRoughnessTexture.index);
    // Occlusion of another size gets its own texture.
    encoder->exportMaterial(pbr(1, 0.5, true, otherSize), document);
    const gltf::Material& own = document.materials.back();
    EXPECT_NE(own.occlusionTexture.index, own.pbrMetallicRoughness.metallicRoughnessTexture.index);
    // A missing texture would have a negative index and so also differ from the other one. This
    // line makes sure that there really is an occlusion texture.
    EXPECT_GE(own.occlusionTexture.index, 0);
}

TEST_F(GLTFExportMaterials, TransformsAndTheirMismatch) {
    const auto colour = texture(4, 4, gnrx::Texture::RGB8, 9);
    {
        gnrx::MaterialBuilder b;
        b.setTextureArray(L"diffuseMap", {colour}, {L"c.jpg"});
        // Scale 1 and 1 with zeros for the rest changes nothing. No transform is written for it,
        // and the extension isn't declared, so that readers without support for it aren't
        // troubled.
        b.setFloatArray(L"colormapTrafo", {1, 1, 0, 0, 0});
        exportOne(b);
        EXPECT_TRUE(document.extensionsUsed.empty());
        EXPECT_FALSE(
            document.materials.back().pbrMetallicRoughness.baseColorTexture.extensionsAndExtras.contains("extensions"));
    }
    {
        gnrx::MaterialBuilder b;
        b.setTextureArray(L"diffuseMap", {colour}, {L"c.jpg"});
        // The first two numbers are the scale and the last is an angle in degrees: 90 has to
        // arrive as pi / 2, since the extension counts in radians. An extension in use must also
        // be named at the top of the document.
        b.setFloatArray(L"colormapTrafo", {1, 2, 0.5, 0, 90});
        const gltf::Material& m = exportOne(b);
        EXPECT_EQ(document.extensionsUsed, (std::vector<std::string>{"KHR_texture_transform"}));
        const json& t =
            m.pbrMetallicRoughness.baseColorTexture.extensionsAndExtras["extensions"]["KHR_texture_transform"];
        EXPECT_NEAR(t["rotation"].get<double>(), std::numbers::pi / 2, 1e-12);
        EXPECT_EQ(t["scale"], json::array({1.0, 2.0}));
    }
    // The mismatch warning, also when the second map's transform is the default.
    RecordingCallbacks stats;
    // The first call has different transforms and must report, the second has equal ones and must
    // stay silent. Both write to the same recorder, so exactly one entry proves both.
    warnTransformMismatch({1, 2, 0.5, 0, 90}, {1, 1, 0, 0, 0}, L"Color Map", L"Opacity Map", &stats);
    warnTransformMismatch({1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, L"Color Map", L"Opacity Map", &stats);
    ASSERT_EQ(stats.stats.size(), 1u);
    // Block handles start at 1, so 0 belongs to none of them: the warning isn't tied to a file.
    EXPECT_EQ(stats.stats[0].handle, 0u);
    EXPECT_EQ(stats.stats[0].type, gnr::CT_GEOMETRY);
    EXPECT_EQ(stats.stats[0].values.at(L"Transformation mismatch warning"),
              (std::vector<std::wstring>{L"The texture transformation for the Color Map and Opacity Map don't match. "
                                         L"The transformation for the Color Map has precedence and was exported for "
                                         L"both."}));
}

// --- the serialiser ---

TEST(GLTFDocumentWriter, RefusesWhatAReaderCouldNotUse) {
    // A GLB carries its data in buffer 0, so a document without buffers can't be laid out. The
    // next case has a buffer, but with length 0, which both writers refuse because glTF requires
    // at least one byte.
    gltf::Document empty;
    EXPECT_THROW(gltf::layoutBinary(empty), gltf::invalid_gltf_document);
    gltf::Document zero;
    zero.buffers.emplace_back();
    EXPECT_THROW(gltf::toJSONText(zero), gltf::invalid_gltf_document);
    EXPECT_THROW(gltf::layoutBinary(zero), gltf::invalid_gltf_document);
    // A buffer without a uri can only mean the BIN chunk, and that belongs to buffer 0. A second
    // one without a uri would have no place to be read from, and giving it a uri settles the
    // matter.
    gltf::Document two;
    for (int i = 0; i < 2; ++i) {
        auto& b = two.buffers.emplace_back();
        b.data = {1, 2, 3};
        b.byteLength = 3;
    }
    EXPECT_THROW(gltf::toJSONText(two), gltf::invalid_gltf_document);
    two.buffers[1].uri = "x.bin";
    EXPECT_NO_THROW(gltf::toJSONText(two));
    // Padding: 3 bytes of data make a BIN chunk of 4.
    const gltf::BinaryLayout layout = gltf::layoutBinary(two);
    EXPECT_EQ(layout.binChunkLength, 4u);
    EXPECT_EQ(layout.jsonChunkLength % 4, 0u);
    std::vector<std::uint8_t> bytes;
    // The layout is computed first and handed to the writer, which sends the bytes in pieces to
    // the sink. The sink's return value tells whether to go on. The collected size must equal the
    // length promised in the layout, as that is what the file's header states.
    EXPECT_TRUE(gltf::writeBinary(two, layout, [&](const std::uint8_t* p, std::size_t n) {
        bytes.insert(bytes.end(), p, p + n);
        return true;
    }));
    EXPECT_EQ(bytes.size(), layout.totalLength);
    const GLB glb = parseGLB(bytes);
    // Just the three bytes of buffer 0 and one zero of padding: the second buffer's data isn't
    // part of the GLB, although it has the same content.
    EXPECT_EQ(glb.bin, (std::vector<std::uint8_t>{1, 2, 3, 0}));
    // A failing sink stops the write.
    EXPECT_FALSE(gltf::writeBinary(two, layout, [](const std::uint8_t*, std::size_t) { return false; }));
}

// Many lots as instanced and unmerged meshes: the same GLB, byte for byte, for 0 and 16 worker
// threads (the fetch then runs on the batch threads).
TEST_F(GLTFExport, ConcurrencyManyLotsGiveTheSameFilesForEveryWorkerCount) {
    const objtest::ShapeSet shapes = objtest::manyLots();
    gnrtest::TempDir dir;
    for (const wchar_t* granularity : {L"INSTANCED", L"AS_GENERATED"}) {
        SCOPED_TRACE(util::toUTF8FromUTF16(granularity));
        const auto options = objtest::validatedOptions(
            GLTF_ID, [granularity](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", granularity); });
        // The run without workers sets the standard for the other. Each run has a folder of its
        // own, so files of one can't be taken for those of the other.
        const objtest::FolderExport reference = objtest::exportToFolder(
            shapes, options.get(), 0, dir / (util::toUTF8FromUTF16(granularity) + "0"), GLTF_ID);
        // Two runs that both wrote nothing would compare as equal, so the reference must hold at
        // least one file before the comparison means anything.
        ASSERT_FALSE(reference.files.empty());
        const objtest::FolderExport run = objtest::exportToFolder(
            shapes, options.get(), 16, dir / (util::toUTF8FromUTF16(granularity) + "16"), GLTF_ID);
        EXPECT_EQ(run.status, reference.status);
        EXPECT_EQ(run.files, reference.files);
    }
}

// The city of 4 x 4 houses: the same GLB, byte for byte, for every worker count, instanced (the
// default: the houses' meshes merged by material) and unmerged; tinygltf reads it.
TEST_F(GLTFExport, ConcurrencyCityGivesTheSameFilesForEveryWorkerCount) {
    const objtest::ShapeSet shapes = objtest::cityLots(4);
    gnrtest::TempDir dir;
    for (const wchar_t* granularity : {L"INSTANCED", L"AS_GENERATED"}) {
        const std::string name = util::toUTF8FromUTF16(granularity);
        SCOPED_TRACE(name);
        const auto options = objtest::validatedOptions(
            GLTF_ID, [granularity](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", granularity); });
        const objtest::FolderExport reference =
            objtest::exportToFolder(shapes, options.get(), 0, dir / (name + "0"), GLTF_ID);
        // Checked with ASSERT before the loop: if the reference itself is bad, comparing the runs
        // with workers to it would tell nothing.
        ASSERT_EQ(reference.status, gnr::STATUS_OK);
        ASSERT_EQ(reference.files.count("base_name_0.glb"), 1u);
        EXPECT_FALSE(readWithTinyGLTF(dir / (name + "0") / "base_name_0.glb").meshes.empty());
        // From a single worker up to as many as there are houses, so both the plain hand-over to
        // another thread and real competition between threads are covered.
        for (const std::int32_t workers : {1, 2, 4, 16}) {
            SCOPED_TRACE(workers);
            const objtest::FolderExport run = objtest::exportToFolder(shapes, options.get(), workers,
                                                                      dir / (name + std::to_string(workers)), GLTF_ID);
            EXPECT_EQ(run.status, reference.status);
            EXPECT_EQ(run.files, reference.files);
        }
    }
}

// The block with three courtyard lots as one GLB, eight times in one process without workers and
// once with 16: the same bytes every time (the hip roofs over the courtyards included); tinygltf
// reads it.
TEST_F(GLTFExport, ConcurrencyACourtyardBlockGivesTheSameFilesOnEveryRun) {
    const objtest::ShapeSet shapes = objtest::courtyardBlock();
    gnrtest::TempDir dir;
    const auto options = objtest::validatedOptions(GLTF_ID, [](gnr::AttributeMapBuilder&) {});
    const objtest::FolderExport reference = objtest::exportToFolder(shapes, options.get(), 0, dir / "r0", GLTF_ID);
    ASSERT_EQ(reference.status, gnr::STATUS_OK);
    ASSERT_EQ(reference.files.count("base_name_0.glb"), 1u);
    EXPECT_FALSE(readWithTinyGLTF(dir / "r0" / "base_name_0.glb").meshes.empty());
    // The reference and runs 1 to 7 make the eight without workers, and run 8 is the one with 16.
    // Repeating inside one process brings out results that depend on state kept from an earlier
    // run or on addresses in memory.
    for (int run = 1; run <= 8; ++run) {
        SCOPED_TRACE(run);
        const std::int32_t workers = run == 8 ? 16 : 0;
        const objtest::FolderExport again =
            objtest::exportToFolder(shapes, options.get(), workers, dir / ("r" + std::to_string(run)), GLTF_ID);
        EXPECT_EQ(again.status, reference.status);
        // Compares names and contents of the files as a whole. Passed as a boolean, so a
        // difference is reported as false and doesn't print megabytes of file data.
        EXPECT_TRUE(again.files == reference.files);
    }
}

} // namespace
