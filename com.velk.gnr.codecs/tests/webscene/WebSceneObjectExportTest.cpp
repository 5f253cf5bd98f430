#include "WebSceneExportSupport.h"

#include "common/JsonWriter.h"
#include "webscene/WebSceneObjectEncoder.h"

#include "gnrx/ExtensionManager.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/StringConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using colladatest::geometryOf;
using colladatest::ModelRegistry;
using colladatest::quadMesh;
using colladatest::texture;
using objtest::Owned;
using webscenetest::EntryCallbacks;
using webscenetest::ExportShapes;
namespace fs = std::filesystem;

std::shared_ptr<gnrx::Material> material(const std::wstring& name,
                                         const std::function<void(gnrx::MaterialBuilder&)>& edit = {}) {
    gnrx::MaterialBuilder b;
    b.setString(L"name", name);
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

class WebSceneObjectExport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_SKIP() << objtest::World::get().whyNotRunning();
    }

    // The entries of each entity, joined by zero bytes, as files of the folder.
    static void saveEntries(const EntryCallbacks& out, const fs::path& folder) {
        for (const auto& [name, entries] : out.entries) {
            std::string joined;
            for (std::size_t i = 0; i < entries.size(); ++i)
                joined += (i > 0 ? std::string(1, '\0') : std::string()) + entries[i];
            webscenetest::writeText(folder / fs::path(name), joined);
        }
    }

    static std::vector<std::string> names(const EntryCallbacks& out) {
        std::vector<std::string> result;
        for (const auto& e : out.entities)
            result.push_back(util::toUTF8FromUTF16(e.name));
        return result;
    }

    // Runs the reader over the saved entries and expected.json; what it prints.
    std::string check() {
        webscenetest::writeText(dir / "check.py", std::string(webscenetest::PYTHON_STRICT_JSON) +
                                                      webscenetest::PYTHON_GEOMETRY_READER +
                                                      webscenetest::PYTHON_ENTRIES + PYTHON_CHECK);
        const webscenetest::PythonRun run = webscenetest::runPython(dir / "check.py", {dir.path().string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }

    gnrtest::TempDir dir;
};


TEST_F(WebSceneObjectExport, EndToEndEntitiesReadBackIndependently) {
    const auto tiles = texture(L"/t/tiles.png", 60);
    ModelRegistry::get().put("wsE2E", geometryOf({quadMesh({L"roof", 0, 10, true, true}, material(L"Tiles", [&](auto& b) {
                                                      b.diffuseMap({tiles}, {L""});
                                                  })),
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
    ASSERT_EQ(names(out), (std::vector<std::string>{"objects", "geometries", "materials", "textures"}));
    const gnr::ContentType types[] = {gnr::CT_GEOMETRY, gnr::CT_GEOMETRY, gnr::CT_MATERIAL, gnr::CT_TEXTURE};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& e = out.entities[i];
        EXPECT_EQ(e.type, types[i]);
        EXPECT_EQ(e.encoderId, webscenetest::WSO_ID);
        EXPECT_TRUE(e.closed);
        EXPECT_EQ(e.closedIndices, (std::vector<std::uint64_t>{0, 1}));
        EXPECT_EQ(e.byteWrites, out.entries[e.name].size()) << "one write per entry";
        for (const std::string& entry : out.entries[e.name])
            EXPECT_EQ(entry.rfind("\t\t", 0) == 0, i >= 2) << entry.substr(0, 20);
    }
    saveEntries(out, dir.path());
    webscenetest::writeText(dir / "expected.json", R"({"prefix": "pre_", "objects": 2,
        "extents": {"pre_one": [[0.0, 0.0, 0.0], [30.0, 0.0, 10.0]], "pre_two": [[40.0, 0.0, 0.0], [50.0, 10.0, 10.0]]},
        "reports": {"pre_one": ["height", "kind", "flat"], "pre_two": ["height"]}})");
    EXPECT_EQ(check(), "2 3 3 1\n"); // objects, geometries, materials (the lot has the default), textures
}

} // namespace
