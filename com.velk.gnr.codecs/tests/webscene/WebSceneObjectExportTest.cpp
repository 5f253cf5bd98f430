/*
 * Drives the web scene object encoder through whole exports and checks the entries it hands to the
 * output callbacks. A test registers a model under a name, ExportShapes turns that name into an
 * initial shape, and generate() runs the encoder while EntryCallbacks collects the writes by
 * entity. The results are then searched as text with small helpers, or saved to a folder where a
 * Python reader parses them on its own. Some tests go below that level and call the mesh filters
 * directly, or create the encoder and run it on a context of their own.
 */
#include "WebSceneExportSupport.h"

#include "common/JsonWriter.h"
#include "webscene/WebSceneObjectEncoder.h"

#include "gnrx/ExtensionManager.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>

namespace {

using colladatest::geometryOf;
using colladatest::ModelRegistry;
using colladatest::quadMesh;
using colladatest::texture;
using objtest::Owned;
using webscenetest::EntryCallbacks;
using webscenetest::ExportShapes;
namespace fs = std::filesystem;

// A material known by its name, which later becomes its key in the materials entity. The edit runs
// after the name is set and may add maps, colours or opacity.
std::shared_ptr<gnrx::Material> material(const std::wstring& name,
                                         const std::function<void(gnrx::MaterialBuilder&)>& edit = {}) {
    gnrx::MaterialBuilder b;
    b.setString(L"name", name);
    // Calling an empty std::function throws, so the default argument has to be tested for.
    if (edit)
        edit(b);
    return b.createSharedAndReset();
}

// The independent reader of the four entities: structure, references, prefixes, geometry buffers
// against the objects' extents, embedded images (signature, pngcheck or jpeginfo).
const char* const PYTHON_CHECK = R"PY(
import os, base64, subprocess, sys, json
folder = sys.argv[1]
expected = json.load(open(os.path.join(folder, 'expected.json')))
prefix = expected['prefix']
def entries(name, lead):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    text = open(path, encoding='utf-8').read()
    return [parse_entry(t, lead) for t in text.split('\0')]
def members(value):
    return dict((k, v) for k, v in value)
objects = entries('objects', '')
geometries = dict(entries('geometries', ''))
materials = dict(entries('materials', '\t\t'))
textures = entries('textures', '\t\t')
textures = dict(textures) if textures is not None else {}
assert len(objects) == expected['objects'], len(objects)
assert all(k.startswith(prefix) for k in geometries), list(geometries)
assert all(k.startswith(prefix) for k in materials), list(materials)
assert all(k.startswith(prefix + 'tex_') for k in textures), list(textures)
for name, obj in objects:
    top = members(obj)
    assert top['type'] == 'standard'
    params = members(top['params'])
    translation = [float(v) for v in params['translation']]
    lo = [float('inf')] * 3
    hi = [float('-inf')] * 3
    for entry in params['geometries']:
        g = members(entry)
        assert g['geometry'] in geometries, g['geometry']
        for m in g['materials']:
            assert m in materials, m
        matrix = [float(v) for v in g['transformation']]
        geometry = read_geometry(geometries[g['geometry']])
        data, size = geometry['attrs']['position']
        assert size == 3 and len(data) % 3 == 0
        for group in geometry['groups']:
            assert all(i < len(data) // 3 for i in group['position'])
        for i in range(0, len(data), 3):
            x, y, z = data[i:i + 3]
            p = [matrix[0] * x + matrix[4] * y + matrix[8] * z + matrix[12],
                 matrix[1] * x + matrix[5] * y + matrix[9] * z + matrix[13],
                 matrix[2] * x + matrix[6] * y + matrix[10] * z + matrix[14]]
            for a in range(3):
                lo[a] = min(lo[a], p[a] + translation[a])
                hi[a] = max(hi[a], p[a] + translation[a])
    extent = [[float(v) for v in corner] for corner in params['extent']]
    for a in range(3):
        assert abs(extent[0][a] - lo[a]) < 2e-3 and abs(extent[1][a] - hi[a]) < 2e-3, (name, extent, lo, hi)
    want = expected['extents'][name]
    assert all(abs(extent[c][a] - want[c][a]) < 1e-4 for c in range(2) for a in range(3)), (name, extent)
    assert params['layer'] == 'L' and params['elevationMode'] == 'altitude'
    reports = members(params['reports'])
    for key in expected['reports'][name]:
        assert key in reports, (name, key, list(reports))
for name, material in materials.items():
    params = members(members(material)['params'])
    if 'map' in params:
        assert params['map'] in textures, params['map']
for name, tex in textures.items():
    uri = members(members(tex)['params'])['uri']
    for mime, magic, tool in (('image/jpeg', b'\xff\xd8\xff', 'jpeginfo'), ('image/png', b'\x89PNG', 'pngcheck')):
        head = 'data:' + mime + ';base64,'
        if uri.startswith(head):
            raw = base64.b64decode(uri[len(head):], validate=True)
            assert raw.startswith(magic), name
            path = os.path.join(folder, 'image')
            open(path, 'wb').write(raw)
            run = subprocess.run([tool, path], capture_output=True, text=True)
            assert run.returncode == 0, run.stdout + run.stderr
            break
    else:
        raise AssertionError('not an embedded JPEG or PNG: ' + uri[:40])
print(len(objects), len(geometries), len(materials), len(textures))
)PY";

// Base of the export tests. It holds the folder in which saved entries, the expectation file and
// the Python scripts meet.
class WebSceneObjectExport : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so without a runtime each test
    // reports the reason rather than a series of follow-up errors.
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }

    // The entries of each entity, joined by zero bytes, as files of the folder.
    static void saveEntries(const EntryCallbacks& out, const fs::path& folder) {
        for (const auto& [name, entries] : out.entries) {
            std::string joined;
            // The separator stands between entries and not after the last, since the script splits
            // on it and would otherwise parse an empty entry. It is built with a count because the
            // literal "\0" would convert to an empty string.
            for (std::size_t i = 0; i < entries.size(); ++i)
                joined += (i > 0 ? std::string(1, '\0') : std::string()) + entries[i];
            webscenetest::writeText(folder / fs::path(name), joined);
        }
    }

    // The entity names in the order in which the callbacks recorded them, so that a comparison
    // checks the sequence as well as the set.
    static std::vector<std::string> names(const EntryCallbacks& out) {
        std::vector<std::string> result;
        for (const auto& e : out.entities)
            result.push_back(util::toUTF8FromUTF16(e.name));
        return result;
    }

    // Runs the reader over the saved entries and expected.json; what it prints.
    std::string check() {
        // The order of the parts matters: the check runs at the top level of the script and calls
        // read_geometry and parse_entry, which have to be defined by then.
        webscenetest::writeText(dir / "check.py", std::string(webscenetest::PYTHON_STRICT_JSON) +
                                                      webscenetest::PYTHON_GEOMETRY_READER +
                                                      webscenetest::PYTHON_ENTRIES + PYTHON_CHECK);
        const webscenetest::PythonRun run = webscenetest::runPython(dir / "check.py", {dir.path().string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }

    gnrtest::TempDir dir;
};

// Exports a model with two quads next to an extruded lot, checks the call protocol of the four
// entities and then has the content read back in Python.
TEST_F(WebSceneObjectExport, EndToEndEntitiesReadBackIndependently) {
    const auto tiles = texture(L"/t/tiles.png", 60);
    // The roof covers x from 0 to 10 and the slab from 20 to 30, so the object of this shape has
    // to span 0 to 30. The roof alone has a texture, which accounts for the single texture entry.
    ModelRegistry::get().put("wsE2E",
                             geometryOf({quadMesh({L"roof", 0, 10, true, true},
                                                  material(L"Tiles", [&](auto& b) { b.diffuseMap({tiles}, {L""}); })),
                                         quadMesh({L"slab", 20, 10}, material(L"Stone"))}));
    ExportShapes shapes;
    shapes.addModel("wsE2E", L"one", L"Default$Reported");
    objtest::Lot lot = objtest::quad(L"two", 10, 40);
    lot.startRule = L"Default$ReportedMass";
    shapes.addLot(lot);
    EntryCallbacks out;
    ASSERT_EQ(shapes.generate(&out, [](gnr::AttributeMapBuilder& b) { b.setString(L"objectPrefix", L"pre_"); }),
              gnr::STATUS_OK);
    EXPECT_TRUE(out.errors.empty());
    // The order is part of the check, and so is the absence of further entities.
    ASSERT_EQ(names(out), (std::vector<std::string>{"objects", "geometries", "materials", "textures"}));
    const gnr::ContentType types[] = {gnr::CT_GEOMETRY, gnr::CT_GEOMETRY, gnr::CT_MATERIAL, gnr::CT_TEXTURE};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& e = out.entities[i];
        EXPECT_EQ(e.type, types[i]);
        EXPECT_EQ(e.encoderId, webscenetest::WSO_ID);
        EXPECT_TRUE(e.closed);
        // Both shape indices are passed on closing for every one of the four entities, even for
        // the textures, to which the lot contributes nothing.
        EXPECT_EQ(e.closedIndices, (std::vector<std::uint64_t>{0, 1}));
        // The number of writes equals the number of entries, so no entry arrives in pieces.
        // Materials and textures start with two tabs, objects and geometries do not.
        EXPECT_EQ(e.byteWrites, out.entries[e.name].size()) << "one write per entry";
        for (const std::string& entry : out.entries[e.name])
            EXPECT_EQ(entry.rfind("\t\t", 0) == 0, i >= 2) << entry.substr(0, 20);
    }
    saveEntries(out, dir.path());
    // The extents are in world coordinates, after transformation and translation: the lot of size
    // 10 at x = 40 gives 40 to 50. The object names carry the prefix, as they do in the entries.
    webscenetest::writeText(dir / "expected.json", R"({"prefix": "pre_", "objects": 2,
        "extents": {"pre_one": [[0.0, 0.0, 0.0], [30.0, 0.0, 10.0]], "pre_two": [[40.0, 0.0, 0.0], [50.0, 10.0, 10.0]]},
        "reports": {"pre_one": ["height", "kind", "flat"], "pre_two": ["height"]}})");
    EXPECT_EQ(check(), "2 3 3 1\n"); // objects, geometries, materials (the lot has the default), textures
}

// The keys of an entity's entries, in order (names without escapes).
std::vector<std::string> keysOf(EntryCallbacks& out, const wchar_t* entity) {
    std::vector<std::string> keys;
    // operator[] gives an empty list for an entity that was not written, so the result is then
    // empty too. This is also why the callbacks are not const here.
    for (const std::string& entry : out.entries[entity]) {
        const std::size_t open = entry.find('"');
        // Takes what lies between the first quote and the spaced colon. In an entry that starts
        // with two tabs and "M1", the quotes are at 2 and 5, and 5 - 2 - 1 gives the two
        // characters of the key.
        keys.push_back(entry.substr(open + 1, entry.find("\" : ") - open - 1));
    }
    return keys;
}

// The first entry with that key, or an empty string. The search includes the spaces around the
// colon, which sets the key apart from the members inside the value, where the colon has none.
std::string entryOf(EntryCallbacks& out, const wchar_t* entity, const std::string& key) {
    for (const std::string& entry : out.entries[entity])
        if (entry.find("\"" + key + "\" : ") != std::string::npos)
            return entry;
    return "";
}

// The texture key that a material refers to, or an empty string for a material without a map. The
// 7 is the length of the searched text, so the result starts right after the opening quote of the
// value.
std::string mapOf(const std::string& materialEntry) {
    const std::size_t at = materialEntry.find("\"map\":\"");
    if (at == std::string::npos)
        return "";
    return materialEntry.substr(at + 7, materialEntry.find('"', at + 7) - at - 7);
}

// A mesh with a single face over the first corners of a unit square in the plane y = 0. Three
// corners make a triangle, four a quad, and two a face without area.
std::shared_ptr<gnrx::Mesh> triangleMesh(const std::wstring& name, const std::shared_ptr<gnrx::Material>& m,
                                         std::uint32_t corners = 3) {
    gnrx::MeshBuilder b;
    b.setName(name);
    b.addMaterial(m);
    b.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
    const std::size_t face = b.addFace();
    std::vector<std::uint32_t> indices{0, 1, 2, 3};
    // Cuts the list down to the wanted corners: 2 leaves 0, 1. More than four would be filled up
    // with index 0, so callers stay at four or below.
    indices.resize(corners);
    b.setFaceVertexIndices(face, indices);
    b.setFaceMaterialIndex(face, 0);
    return b.createSharedAndReset();
}

// Meshes with faces that are not triangles are dropped, a geometry that loses its last mesh goes
// with them, and the lists of transformations and materials have to shrink in step.
TEST_F(WebSceneObjectExport, KeepTriangleMeshesTable) {
    const auto a = material(L"a"), b = material(L"b"), c = material(L"c");
    const auto tri = triangleMesh(L"tri", a), quad = triangleMesh(L"quad", b, 4), quad2 = triangleMesh(L"quad2", c, 4);
    // Sixteen equal numbers are no useful matrices, but they show which of the two transformations
    // is left after filtering.
    const std::vector<double> t1(16, 1.0), t2(16, 2.0);
    const auto geometry = [](std::vector<std::shared_ptr<gnrx::Mesh>> meshes) {
        gnrx::GeometryBuilder g;
        for (const auto& m : meshes)
            g.addMesh(m);
        return g.createSharedAndReset();
    };
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
        // One list per geometry, with one material per mesh in the order of the meshes.
        std::vector<std::vector<std::shared_ptr<gnrx::Material>>> materials;
        std::vector<std::string> meshes; // per kept geometry, its mesh names joined
        std::vector<std::string> expectedMaterials;
        std::vector<double> firstTransformation;
        // Whether the geometry list must still hold the very same objects afterwards.
        bool unchanged;
    };
    // Used twice in one case, so two instances share a geometry and both have to be kept.
    const auto allKept = geometry({tri, tri});
    std::vector<Case> cases = {
        {"triangle and quad mesh", {geometry({tri, quad})}, {{a, b}}, {"tri"}, {"a"}, t1, false},
        {"all kept", {allKept, allKept}, {{a, a}, {a, a}}, {"tri,tri", "tri,tri"}, {"a,a", "a,a"}, t1, true},
        {"a geometry left empty", {geometry({quad, quad2}), geometry({tri})}, {{b, c}, {a}}, {"tri"}, {"a"}, t2, false},
    };
    // Not const, because the filter edits the geometries and materials of the case in place.
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::vector<double>> transformations{t1, t2};
        // The three lists have to be equally long on entry, so the second transformation goes when
        // there is one geometry.
        transformations.resize(k.geometries.size());
        // Copies the pointers and not the geometries, so the comparison at the end is one of
        // identity.
        const auto before = k.geometries;
        webscene::keepTriangleMeshes(k.geometries, transformations, k.materials);
        // The sizes are asserted, which ends the test before the loop below could index past the
        // end of a list.
        ASSERT_EQ(k.geometries.size(), k.meshes.size());
        ASSERT_EQ(transformations.size(), k.meshes.size());
        ASSERT_EQ(k.materials.size(), k.meshes.size());
        for (std::size_t i = 0; i < k.geometries.size(); ++i) {
            std::string meshes, materials;
            for (const auto& m : k.geometries[i]->getMeshes())
                meshes += (meshes.empty() ? "" : ",") + util::toUTF8FromUTF16(m->getName());
            for (const auto& m : k.materials[i])
                materials += (materials.empty() ? "" : ",") + util::toUTF8FromUTF16(m->name());
            EXPECT_EQ(meshes, k.meshes[i]);
            EXPECT_EQ(materials, k.expectedMaterials[i]);
        }
        // In the last case the first geometry is left empty and removed together with its
        // transformation, so t2 has moved to the front.
        EXPECT_EQ(transformations[0], k.firstTransformation);
        // When nothing is filtered out, the geometries must be passed on as they are and not
        // rebuilt with equal content.
        EXPECT_EQ(k.geometries == before, k.unchanged);
    }
}

// The material is replaced in two places, the instance list and the mesh itself. Both must end up
// with the same object, since the last check compares pointers.
TEST_F(WebSceneObjectExport, ResetInstanceMaterialsGivesTheDefaultMaterial) {
    std::vector<std::shared_ptr<gnrx::Geometry>> geometries{geometryOf({triangleMesh(L"t", material(L"red"))})};
    std::vector<std::vector<std::shared_ptr<gnrx::Material>>> materials{{material(L"red")}};
    webscene::resetInstanceMaterials(geometries, materials);
    ASSERT_EQ(materials.size(), 1u);
    ASSERT_EQ(materials[0].size(), 1u);
    EXPECT_NE(materials[0][0]->name(), L"red");
    EXPECT_EQ(geometries[0]->getMeshes()[0]->getMaterials()[0], materials[0][0]);
}

// A shape that yields no geometry gets an error of its own and must not affect its neighbour. The
// second part covers the case in which no shape is left at all.
TEST_F(WebSceneObjectExport, EmptyResultIsRefusedAndTheNextShapeEncodes) {
    // Faces of two corners: no triangle survives preparation.
    ModelRegistry::get().put("wsBare", geometryOf({triangleMesh(L"bare", material(L"m"), 2)}));
    {
        ExportShapes shapes;
        // Order matters: the empty model is shape 0 and the lot shape 1, and the expected messages
        // and indices below depend on it.
        shapes.addModel("wsBare", L"empty");
        shapes.addLot(objtest::quad(L"full"));
        EntryCallbacks out;
        codecstest::LogCapture log;
        shapes.generate(&out);
        // Asserted because the following lines read the first error.
        ASSERT_EQ(out.errors.size(), 1u);
        EXPECT_EQ(out.errors[0].index, 0u);
        EXPECT_EQ(out.errors[0].status, gnr::STATUS_ENCODE_FAILED);
        EXPECT_NE(out.errors[0].message.find(L"JSON Encoder: generation result is empty, ignoring initial shape"),
                  std::wstring::npos);
        // The warning ends with the index of the shape, while the reported error is matched
        // without one, as it carries the index in a field.
        const auto warnings = log.messages(gnr::LOG_WARNING);
        EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                            L"JSON Encoder: generation result is empty, ignoring initial shape 0"),
                  warnings.end());
        EXPECT_EQ(keysOf(out, L"objects"), std::vector<std::string>{"full"});
        // The refused shape 0 is missing from the indices passed on closing, so the entity is
        // attributed to shape 1 alone.
        EXPECT_EQ(out.find(L"objects")->closedIndices, std::vector<std::uint64_t>{1});
    }
    {
        ExportShapes shapes;
        shapes.addModel("wsBare", L"empty");
        EntryCallbacks out;
        codecstest::LogCapture log;
        shapes.generate(&out);
        // With nothing to write, no entity is opened, as opposed to one being opened and closed
        // empty.
        EXPECT_TRUE(out.entities.empty());
        const auto warnings = log.messages(gnr::LOG_WARNING);
        EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                            L"JSON Encoder: no scene objects have been generated (or all are empty)."),
                  warnings.end());
    }
}

// Exports the same shapes twice. The quads differ in material, so two materials shrinking to one
// shows that the replacement covers both meshes.
TEST_F(WebSceneObjectExport, IncludeMaterialsFalseWritesTheDefaultMaterialOnly) {
    ModelRegistry::get().put("wsTwoMaterials", geometryOf({quadMesh({L"a", 0, 10}, material(L"A")),
                                                           quadMesh({L"b", 20, 10}, material(L"B"))}));
    ExportShapes shapes;
    shapes.addModel("wsTwoMaterials", L"m");
    EntryCallbacks with, without;
    ASSERT_EQ(shapes.generate(&with), gnr::STATUS_OK);
    ASSERT_EQ(shapes.generate(&without, [](gnr::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); }),
              gnr::STATUS_OK);
    EXPECT_EQ(keysOf(with, L"materials").size(), 2u);
    const auto keys = keysOf(without, L"materials");
    ASSERT_EQ(keys.size(), 1u);
    // The name of the default material is left open; it merely must not be one of the model's own.
    EXPECT_NE(keys[0], "A");
    EXPECT_NE(keys[0], "B");
}

// Slash and dot in the prefix become underscores and the space stays, so "a/b c.d" turns into "a_b
// c_d". The cleaned prefix starts the keys and also the name inside the object.
TEST_F(WebSceneObjectExport, PrefixIsValidatedAndStartsEveryKey) {
    ExportShapes shapes;
    shapes.addLot(objtest::quad(L"lot"));
    EntryCallbacks out;
    ASSERT_EQ(shapes.generate(&out, [](gnr::AttributeMapBuilder& b) { b.setString(L"objectPrefix", L"a/b c.d"); }),
              gnr::STATUS_OK);
    for (const wchar_t* entity : {L"objects", L"geometries", L"materials"})
        for (const std::string& key : keysOf(out, entity))
            EXPECT_EQ(key.rfind("a_b c_d", 0), 0u) << key;
    EXPECT_NE(out.entries[L"objects"][0].find(R"("name":"a_b c_dlot")"), std::string::npos);
}

// The encoder run on a context of the test's own, whose shape trees the runtime refuses: the
// leaves cannot be collected.
TEST_F(WebSceneObjectExport, ErrorFallbackEncodesTheInitialShapeOrRethrows) {
    // Runs the same failure with the fallback on and off.
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        // Kept in a variable of its own because the lot stores a raw pointer to it, which has to
        // stay valid while the shape is in use.
        const auto attributes = webscenetest::shapeAttributes();
        objtest::Lot lot = objtest::quad(L"lot");
        lot.attributes = attributes.get();
        const auto shape = objtest::makeShape(lot);
        const gnr::InitialShape* shapes[] = {shape.get()};
        EntryCallbacks out;
        objtest::ForeignContext context(shapes, 1, &out);
        const auto options = objtest::validatedOptions(
            webscenetest::WSO_ID, [&](gnr::AttributeMapBuilder& b) { b.setBool(L"errorFallback", fallback); });
        const std::shared_ptr<gnrx::Encoder> encoder =
            gnrx::ExtensionManager::instance()->createEncoder(webscenetest::WSO_ID, options.get(), &out);
        // The encoder is driven by hand here, so the test has to keep the order itself: init,
        // encode per shape index, finish.
        encoder->init(context);
        // Without the fallback the exception reaches the caller and no error is reported through
        // the callbacks. The entities are not finished in this round.
        if (!fallback) {
            EXPECT_ANY_THROW(encoder->encode(context, 0));
            EXPECT_TRUE(out.errors.empty());
            continue;
        }
        encoder->encode(context, 0);
        // With the fallback the failure is still reported, once and with the name of the method,
        // although the call returns normally.
        ASSERT_EQ(out.errors.size(), 1u);
        EXPECT_NE(out.errors[0].message.find(L"WebSceneObjectEncoder::encode"), std::wstring::npos);
        encoder->finish(context);
        // The object and its one geometry come from the initial shape itself, as the leaves of the
        // tree could not be had.
        EXPECT_EQ(keysOf(out, L"objects"), std::vector<std::string>{"lot"});
        EXPECT_EQ(keysOf(out, L"geometries").size(), 1u);
    }
}

// Texture keys come from the file name. The two wall.jpg files lie in different folders and need
// different keys, brick_01 loses its number, and the texture used by both M1 and M4 is written
// once.
TEST_F(WebSceneObjectExport, TextureNamesSharingAndSkip) {
    const auto wallA = texture(L"/a/wall.jpg", 10), wallB = texture(L"/b/wall.jpg", 20);
    const auto brick = texture(L"/c/brick_01.png", 30);
    const auto textured = [](const std::wstring& name, const colladatest::TexturePtr& t) {
        return material(name, [&](gnrx::MaterialBuilder& b) { b.diffuseMap({t}, {L""}); });
    };
    ModelRegistry::get().put("wsTextures", geometryOf({quadMesh({L"m1", 0, 1, false, true}, textured(L"M1", wallA)),
                                                       quadMesh({L"m2", 2, 1, false, true}, textured(L"M2", wallB)),
                                                       quadMesh({L"m3", 4, 1, false, true}, textured(L"M3", brick)),
                                                       quadMesh({L"m4", 6, 1, false, true}, textured(L"M4", wallA))}));
    ExportShapes shapes;
    shapes.addModel("wsTextures", L"t");
    EntryCallbacks out;
    ASSERT_EQ(shapes.generate(&out), gnr::STATUS_OK);
    auto textureKeys = keysOf(out, L"textures");
    // Sorted so that the test does not depend on the order in which the textures are written.
    std::sort(textureKeys.begin(), textureKeys.end());
    EXPECT_EQ(textureKeys, (std::vector<std::string>{"tex_brick", "tex_wall", "tex_wall_1"}));
    const std::string m1 = mapOf(entryOf(out, L"materials", "M1")), m2 = mapOf(entryOf(out, L"materials", "M2"));
    // Which wall texture gets the plain key is left open. What counts is that M1 and M4 refer to
    // the same one and M2 to the other.
    EXPECT_EQ(mapOf(entryOf(out, L"materials", "M4")), m1);
    EXPECT_NE(m1, m2);
    EXPECT_EQ(mapOf(entryOf(out, L"materials", "M3")), "tex_brick");

    EntryCallbacks skipped;
    ASSERT_EQ(shapes.generate(&skipped, [](gnr::AttributeMapBuilder& b) { b.setString(L"textureEnable", L"SKIP"); }),
              gnr::STATUS_OK);
    // Skipping leaves out the whole entity, and the materials must then not refer to a map that
    // does not exist.
    EXPECT_EQ(skipped.find(L"textures"), nullptr);
    for (const std::string& entry : skipped.entries[L"materials"])
        EXPECT_EQ(entry.find("\"map\""), std::string::npos) << entry;
}

// The failure comes late: the material has been written and the textures entity opened by the time
// the texture is refused, so the entity exists but holds no entry.
TEST_F(WebSceneObjectExport, DdsTextureIsUnsupportedAfterTheDxtEncoderRan) {
    ModelRegistry::get().put("wsDds", geometryOf({quadMesh({L"d", 0, 1, false, true}, material(L"D", [](auto& b) {
                                                               b.diffuseMap({texture(L"/t/x.dds", 5, false, 4, 4)},
                                                                            {L""});
                                                           }))}));
    ExportShapes shapes;
    shapes.addModel("wsDds", L"d");
    EntryCallbacks out;
    codecstest::LogCapture log;
    EXPECT_NE(shapes.generate(&out), gnr::STATUS_OK);
    EXPECT_EQ(keysOf(out, L"materials"), std::vector<std::string>{"D"});
    ASSERT_NE(out.find(L"textures"), nullptr);
    EXPECT_TRUE(out.entries[L"textures"].empty());
    // The message may arrive as a log record or as a reported error, and either is accepted.
    bool reported = false;
    for (const auto& r : log.records())
        reported = reported || r.message.find(L"unsupported texture encoder") != std::wstring::npos;
    for (const auto& e : out.errors)
        reported = reported || e.message.find(L"unsupported texture encoder") != std::wstring::npos;
    EXPECT_TRUE(reported);
}

// A JPEG file of that size made by cjpeg from a grey PPM.
fs::path jpegFile(const fs::path& folder, const std::string& name, unsigned w, unsigned h) {
    const fs::path ppm = folder / (name + ".ppm"), jpg = folder / (name + ".jpg");
    std::ofstream out(ppm, std::ios::binary);
    // A binary PPM holds three bytes per pixel after its header, so 64 by 32 gives 6144 bytes. The
    // width is widened to size_t first, so that the product is not computed in unsigned int.
    out << "P6\n" << w << " " << h << "\n255\n" << std::string(std::size_t{w} * h * 3, '\x80');
    // Closed before cjpeg starts, because part of the picture may otherwise still sit in the
    // buffer of the stream.
    out.close();
    EXPECT_EQ(std::system(("cjpeg -quality 80 '" + ppm.string() + "' > '" + jpg.string() + "'").c_str()), 0);
    return jpg;
}

// Reads in binary so that the bytes can be hashed unchanged. A file that cannot be opened gives an
// empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Per texture entry: the key, the MIME type, the embedded bytes' hex MD5 and, for a JPEG, the
// width of its frame.
const char* const PYTHON_EMBEDDED = R"PY(
import sys, base64, hashlib
for text in open(sys.argv[1], encoding='utf-8').read().split('\0'):
    key, value = parse_entry(text, '\t\t')
    uri = dict(dict(value)['params'])['uri']
    mime, data = uri[5:].split(';base64,')
    raw = base64.b64decode(data, validate=True)
    width = '-'
    if mime == 'image/jpeg':
        at = 2
        while at < len(raw):
            marker, length = raw[at + 1], int.from_bytes(raw[at + 2:at + 4], 'big')
            if marker in (0xC0, 0xC1, 0xC2):
                width = str(int.from_bytes(raw[at + 7:at + 9], 'big'))
                break
            at += 2 + length
    print(key, mime, hashlib.md5(raw).hexdigest(), width)
)PY";

// Adds an export of one textured quad whose texture refers to a real file, so that copying the
// source can be told from encoding the pixels again.
class WebSceneTextureExport : public WebSceneObjectExport {
protected:
    // One textured quad whose texture has the URI and size; the texture entries as the reader sees them.
    std::string exportTexture(const fs::path& file, unsigned w, unsigned h, const objtest::OptionEdit& edit) {
        // Uniform grey in RGB8, three bytes per pixel. Size and pixels are given to the texture
        // separately from the file, so the file on disk may be empty while the texture still
        // claims 8 by 8.
        auto* pixels = new std::uint8_t[std::size_t{w} * h * 3];
        std::memset(pixels, 0x80, std::size_t{w} * h * 3);
        const auto t = gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(file.wstring()), w, h,
                                                                    gnrx::Texture::RGB8, pixels);
        // The number gives the models of several exports in one test different names in the
        // registry.
        const std::string model = "wsReuse" + std::to_string(++mModels);
        ModelRegistry::get().put(model, geometryOf({quadMesh({L"q", 0, 1, false, true}, material(L"T", [&](auto& b) {
                                                                 b.diffuseMap({t}, {L""});
                                                             }))}));
        ExportShapes shapes;
        shapes.addModel(model, L"t");
        EntryCallbacks out;
        codecstest::LogCapture log;
        // The status is stored and not checked, because one of the tests expects the export to
        // fail.
        lastStatus = shapes.generate(&out, edit);
        lastLog.clear();
        for (const auto& r : log.records())
            lastLog.push_back(r.message);
        for (const auto& e : out.errors)
            lastLog.push_back(e.message);
        // Without a texture entry there is nothing for the script to parse, so a failed export
        // shows as an empty string. Status and log have been stored by then.
        if (out.entries[L"textures"].empty())
            return "";
        std::string joined;
        for (const std::string& e : out.entries[L"textures"])
            joined += (joined.empty() ? "" : std::string(1, '\0')) + e;
        webscenetest::writeText(dir / "textures", joined);
        webscenetest::writeText(dir / "embedded.py", std::string(webscenetest::PYTHON_STRICT_JSON) +
                                                         webscenetest::PYTHON_ENTRIES + PYTHON_EMBEDDED);
        const webscenetest::PythonRun run = webscenetest::runPython(dir / "embedded.py", {(dir / "textures").string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }

    // Hashes with the same Python library as the reader of the entries, so the two digests can be
    // compared as text.
    static std::string md5(const std::string& bytes) {
        // The lambda keeps the temporary folder alive until Python has finished and removes it
        // right after.
        const webscenetest::PythonRun run = [&] {
            gnrtest::TempDir d;
            webscenetest::writeText(d / "b", bytes);
            webscenetest::writeText(
                d / "m.py", "import sys, hashlib\nprint(hashlib.md5(open(sys.argv[1], 'rb').read()).hexdigest())\n");
            return webscenetest::runPython(d / "m.py", {(d / "b").string()});
        }();
        // The digest has 32 hexadecimal digits; cutting there drops the line break.
        return run.output.substr(0, 32);
    }

    gnr::Status lastStatus = gnr::STATUS_OK;
    std::vector<std::wstring> lastLog; // log records and reported errors of the last export
    // Starts at zero in each test, since googletest creates a new fixture object for every one.
    int mModels = 0;
};

// Copying is shown by an equal MD5, encoding by a different one. The same wide file is exported
// with the default limit and without one, so the limit alone makes the difference.
TEST_F(WebSceneTextureExport, ReuseEmbedsTheSourceWithinTheLimitAndReencodesAbove) {
    const auto reuse = [](gnr::AttributeMapBuilder& b) { b.setString(L"textureEnable", L"TRY_TO_REUSE_SOURCE"); };
    // 64 by 32 is within the default limit, so the embedded bytes have to be those of the file.
    const fs::path small = jpegFile(dir.path(), "small", 64, 32);
    EXPECT_EQ(exportTexture(small, 64, 32, reuse), "tex_small image/jpeg " + md5(readAll(small)) + " 64\n");

    // 4096 wide but just 4 high: the larger side exceeds the limit while the file stays small.
    const fs::path wide = jpegFile(dir.path(), "wide", 4096, 4);
    const std::string reencoded = exportTexture(wide, 4096, 4, reuse);
    EXPECT_EQ(reencoded.find("tex_wide image/jpeg "), 0u) << reencoded;
    EXPECT_EQ(reencoded.find(md5(readAll(wide))), std::string::npos) << "re-encoded, not copied";
    // The width is the last field of the line, so the number after the last space is taken; stoi
    // stops at the line break.
    EXPECT_LE(std::stoi(reencoded.substr(reencoded.rfind(' ') + 1)), 2048) << reencoded;

    // Without a limit the wide file is copied.
    const auto unlimited = [](gnr::AttributeMapBuilder& b) {
        b.setString(L"textureEnable", L"TRY_TO_REUSE_SOURCE");
        // Zero switches the limit off, and the width of 4096 is then expected unchanged.
        b.setInt(L"textureMaxDimension", 0);
    };
    EXPECT_EQ(exportTexture(wide, 4096, 4, unlimited), "tex_wide image/jpeg " + md5(readAll(wide)) + " 4096\n");
}

// The source file exists but has no bytes. Reusing it must end in an error and not in a texture
// entry with an empty image.
TEST_F(WebSceneTextureExport, EmptyTextureDataIsAFailureNamingTheTexture) {
    const fs::path empty = dir / "empty.jpg";
    webscenetest::writeText(empty, "");
    EXPECT_EQ(exportTexture(empty, 8, 8,
                            [](gnr::AttributeMapBuilder& b) { b.setString(L"textureEnable", L"TRY_TO_REUSE_SOURCE"); }),
              "");
    EXPECT_NE(lastStatus, gnr::STATUS_OK);
    EXPECT_EQ(lastStatus, gnr::STATUS_ENCODE_FAILED);
    // Both parts have to occur in the same message, so the file is named by the very error that
    // reports the missing data.
    bool named = false;
    for (const auto& r : lastLog)
        named = named || (r.find(L"the texture encoder wrote no data for") != std::wstring::npos &&
                          r.find(L"empty.jpg") != std::wstring::npos);
    EXPECT_TRUE(named);
}

// A quad with a material of the edit, the shape's attributes after the second edit; the entry of
// the material "M".
std::string materialEntry(const std::function<void(gnrx::MaterialBuilder&)>& edit,
                          const webscenetest::AttributeEdit& attributes = {}) {
    // Static, so the count runs on over all calls in the process and each call registers a model
    // name of its own.
    static int models = 0;
    const std::string model = "wsMaterial" + std::to_string(++models);
    ModelRegistry::get().put(model, geometryOf({quadMesh({L"q", 0, 1, false, true}, material(L"M", edit))}));
    ExportShapes shapes;
    shapes.addModel(model, L"m", L"Default$Lot", attributes);
    EntryCallbacks out;
    // Reported here without ending the test, because a function that returns a value cannot use
    // the fatal form.
    EXPECT_EQ(shapes.generate(&out), gnr::STATUS_OK);
    return entryOf(out, L"materials", "M");
}

// Covers the material members that depend on shape attributes as well as on the material. A plain
// material has no cullFace at all, while one with the alpha texture gets "none".
TEST_F(WebSceneObjectExport, MaterialCullFacePolygonOffsetAndModulation) {
    const auto alpha = [](gnrx::MaterialBuilder& b) { b.diffuseMap({texture(L"/t/alpha.png", 9, true)}, {L""}); };
    EXPECT_NE(materialEntry(alpha).find(R"("cullFace":"none")"), std::string::npos);
    EXPECT_EQ(materialEntry({}).find("cullFace"), std::string::npos);
    const struct {
        const wchar_t* text;
        const char* expected;
    } overrides[] = {{L"back", R"("cullFace":"back")"}, {L"front", R"("cullFace":"none")"}};
    // For the alpha material, "back" replaces the automatic value, while "front" leaves it at
    // "none".
    for (const auto& o : overrides)
        EXPECT_NE(
            materialEntry(alpha, [&](gnr::AttributeMapBuilder& b) { b.setString(L"/enc/cullFaceOverride", o.text); })
                .find(o.expected),
            std::string::npos)
            << util::toUTF8FromUTF16(o.text);
    EXPECT_NE(materialEntry({}, [](gnr::AttributeMapBuilder& b) { b.setString(L"/enc/cullFaceOverride", L"none"); })
                  .find(R"("cullFace":"none")"),
              std::string::npos);

    const std::string offset =
        materialEntry({}, [](gnr::AttributeMapBuilder& b) { b.setBool(L"/enc/polygonOffset", true); });
    // The 23 characters are the length of the expected ending, so the member is last in the params
    // and the two closing braces follow directly.
    EXPECT_EQ(offset.substr(offset.size() - 23), R"(,"polygonOffset":true}})") << offset;

    const auto colour = [](gnrx::MaterialBuilder& b) {
        b.diffuseColor({0.8, 0.6, 0.4});
        b.opacity(0.5);
    };
    // The factors multiply the diffuse colour channel by channel: 0.5, 1, 1 turns 0.8, 0.6, 0.4
    // into 0.4, 0.6, 0.4.
    const auto modulated = [&](const std::vector<double>& factors) {
        return materialEntry(colour, [&](gnr::AttributeMapBuilder& b) {
            b.setFloatArray(L"/enc/materialModulation/color", factors.data(), factors.size());
        });
    };
    EXPECT_NE(modulated({0.5, 1, 1}).find(R"("color":[0.4,0.6,0.4])"), std::string::npos) << modulated({0.5, 1, 1});
    // Factors of one change nothing, and an array with two values in place of three is ignored, so
    // the colour stays as the material has it.
    for (const std::vector<double>& unchanged : {std::vector<double>{1, 1, 1}, std::vector<double>{0.5, 0.5}})
        EXPECT_NE(modulated(unchanged).find(R"("color":[0.8,0.6,0.4])"), std::string::npos) << modulated(unchanged);
    // Opacity is multiplied as well: 0.5 * 0.5 gives 0.25.
    EXPECT_NE(
        materialEntry(colour, [](gnr::AttributeMapBuilder& b) { b.setFloat(L"/enc/materialModulation/opacity", 0.5); })
            .find(R"("opacity":0.25)"),
        std::string::npos);
}

// Lets the callbacks refuse one of the three calls for the geometries and checks that the export
// ends there, with the status spelled out in the log.
TEST_F(WebSceneObjectExport, FailingCallbacksStopTheExportWithTheirStatus) {
    enum Call { OPEN, WRITE, CLOSE };
    for (const Call call : {OPEN, WRITE, CLOSE}) {
        SCOPED_TRACE(call);
        ExportShapes shapes;
        shapes.addLot(objtest::quad(L"lot"));
        EntryCallbacks out;
        auto& statuses = call == OPEN ? out.openStatus : call == WRITE ? out.writeStatus : out.closeStatus;
        // The status is set for one entity name, so the objects, which come first, are still
        // written without an error.
        statuses[L"geometries"] = gnr::STATUS_FILE_WRITE_FAILED;
        codecstest::LogCapture log;
        EXPECT_NE(shapes.generate(&out), gnr::STATUS_OK);
        const std::wstring expected = L"Received error '" +
                                      util::toUTF16FromUTF8(gnr::getStatusDescription(gnr::STATUS_FILE_WRITE_FAILED)) +
                                      L"' from callback while writing a WebScene object.";
        const auto errors = log.messages(gnr::LOG_ERROR);
        EXPECT_NE(std::find(errors.begin(), errors.end(), expected), errors.end());
        EXPECT_EQ(out.find(L"materials"), nullptr) << "nothing after the failure";
        const auto* geometries = out.find(L"geometries");
        // A refused open leaves no record of the entity. In the other two rounds it exists with
        // one write: the refused one, or the single geometry of the lot before closing fails.
        EXPECT_EQ(geometries == nullptr, call == OPEN);
        if (geometries != nullptr) {
            EXPECT_EQ(geometries->byteWrites, 1u);
        }
    }
}

// Leaves out one mandatory attribute at a time. Validation has to succeed with all three present
// and fail in the other cases.
TEST_F(WebSceneObjectExport, ValidateRequiresTheThreeAttributes) {
    const auto options = objtest::validatedOptions(webscenetest::WSO_ID);
    EntryCallbacks out;
    const std::shared_ptr<gnrx::Encoder> encoder =
        gnrx::ExtensionManager::instance()->createEncoder(webscenetest::WSO_ID, options.get(), &out);
    const struct {
        const char* name;
        const wchar_t* dropped;
    } cases[] = {{"all three", nullptr},
                 {"no layer name", L"/enc/layerName"},
                 {"no layer uid", L"/enc/layerUID"},
                 {"no elevation mode", L"/enc/com.velk.gnr.codecs.WebSceneObjectEncoder/elevationMode"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        // One value serves for all three keys, as the cases differ in which key is present and not
        // in what it holds.
        for (const wchar_t* key :
             {L"/enc/layerName", L"/enc/layerUID", L"/enc/com.velk.gnr.codecs.WebSceneObjectEncoder/elevationMode"})
            if (c.dropped == nullptr || std::wcscmp(key, c.dropped) != 0)
                b->setString(key, L"clampToGround");
        const Owned<const gnr::AttributeMap> attributes(b->createAttributeMap());
        const auto shape = codecstest::makeShape(attributes.get());
        codecstest::ShapesContext context({shape.get()});
        EXPECT_EQ(encoder->validate(context, 0), c.dropped == nullptr);
    }
    // A shape without an attribute map has to be refused as well, by a plain false.
    codecstest::MaplessShape mapless;
    codecstest::ShapesContext context({&mapless});
    EXPECT_FALSE(encoder->validate(context, 0));
}

// The encoder needs callbacks that can take output entities. It is created and initialised with
// others here, and the refusal comes as an exception from encode().
TEST_F(WebSceneObjectExport, CallbacksThatAreNotOutputCallbacksAreRefused) {
    const auto attributes = webscenetest::shapeAttributes();
    objtest::Lot lot = objtest::quad(L"lot");
    lot.attributes = attributes.get();
    const auto shape = objtest::makeShape(lot);
    const gnr::InitialShape* shapes[] = {shape.get()};
    // The recorder from codecstest, not the one that EntryCallbacks derives from.
    codecstest::RecordingCallbacks plain;
    objtest::ForeignContext context(shapes, 1, &plain);
    const auto options = objtest::validatedOptions(webscenetest::WSO_ID);
    const std::shared_ptr<gnrx::Encoder> encoder =
        gnrx::ExtensionManager::instance()->createEncoder(webscenetest::WSO_ID, options.get(), &plain);
    encoder->init(context);
    try {
        encoder->encode(context, 0);
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

} // namespace
