/*
 * Exports small scenes through the web scene encoder and checks the one document it hands to the
 * output callbacks, from its exact text to the status returned when a callback fails. A test
 * registers meshes under a model key, adds shapes that name the key and a layer uid, then calls
 * generate with an option edit, recording callbacks and the encoder id. Short documents are
 * compared as text, larger ones through Python scripts whose printed lines are compared. The model
 * registry and the extension manager outlive a single test, so tests use their own keys and put a
 * swapped factory back.
 */
#include "WebSceneExportSupport.h"

#include "EncoderFactorySingleton.h"
#include "common/EncoderUtils.h"
#include "webscene/WebSceneEncoder.h"
#include "webscene/WebSceneObjectEncoder.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using colladatest::geometryOf;
using colladatest::ModelRegistry;
using colladatest::quadMesh;
using colladatest::texture;
using objtest::Owned;
using webscenetest::ExportShapes;
namespace fs = std::filesystem;

// inLayer sets relativeToGround under this key, and the smallest document then has the
// elevationMode "altitude" for the object.
const std::wstring DOCUMENT_ELEVATION_KEY = L"/enc/com.velk.gnr.codecs.WebSceneEncoder/elevationMode";

// The shape attributes of a shape in the layer of the uid.
webscenetest::AttributeEdit inLayer(const std::wstring& uid) {
    // The uid is captured by value because the edit runs later, when the temporary passed to a
    // call such as inLayer(L"u1") is gone.
    return [uid](gnr::AttributeMapBuilder& b) {
        b.setString(L"/enc/layerUID", uid.c_str());
        b.setString(DOCUMENT_ELEVATION_KEY.c_str(), L"relativeToGround");
    };
}

// The pointers borrow from values and from a local vector, so they are good just until this call
// returns. Callers that want an option absent leave the call out instead of passing an empty list.
void setStrings(gnr::AttributeMapBuilder& b, const wchar_t* key, const std::vector<std::wstring>& values) {
    std::vector<const wchar_t*> pointers;
    for (const std::wstring& v : values)
        pointers.push_back(v.c_str());
    b.setStringArray(key, pointers.data(), pointers.size());
}

// The name is set before the edit runs, so an edit may replace it. An empty std::function tests
// false and is skipped.
std::shared_ptr<gnrx::Material> material(const std::wstring& name,
                                         const std::function<void(gnrx::MaterialBuilder&)>& edit = {}) {
    gnrx::MaterialBuilder b;
    b.setString(L"name", name);
    if (edit)
        edit(b);
    return b.createSharedAndReset();
}

// Output callbacks whose geographic answers tell selector and shape index apart: latitude
// 1/3 + x + 1000 i, longitude 2/3 + z + 1000 i, selectors 5 to 7 (s - 4) * 1.2345 + 100 i.
class DocumentCallbacks : public objtest::RecordingCallbacks {
public:
    // Selectors 5 to 7 ignore the coordinates and encode the shape: selector 6 at index 3 gives 2
    // * 1.2345 + 300 = 302.469, which is how LayerTable sees that layer E took its translation
    // from shape 3. The y coordinate plays no part in any answer.
    double srlGetCoord(size_t index, CoordSelector selector, double x, double, double z, gnr::Status* status) override {
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        const double shape = static_cast<double>(index);
        switch (static_cast<int>(selector)) {
        case 2:
            return 1.0 / 3.0 + x + 1000.0 * shape;
        case 3:
            return 2.0 / 3.0 + z + 1000.0 * shape;
        case 5:
        case 6:
        case 7:
            return (static_cast<int>(selector) - 4) * 1.2345 + 100.0 * shape;
        default:
            return 0.0;
        }
    }

    // The one document entity.
    const Entity& document() const {
        // The expectation does not end the test. With no entity, at(0) then throws
        // std::out_of_range, which gtest reports as a failure, instead of reading past the end.
        EXPECT_EQ(entities.size(), 1u);
        return entities.at(0);
    }
    std::string text() const {
        // Built from a pair of iterators, so zero bytes of a gzip stream are kept and the result
        // can go to python like plain text.
        const auto& bytes = document().bytes;
        return std::string(bytes.begin(), bytes.end());
    }
};

class WebSceneDocument : public ::testing::Test {
protected:
    // GTEST_FAIL is a fatal failure, and after one in SetUp gtest leaves the test body out; the
    // tests may thus assume a running runtime.
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }

    // Options: the layer uids (and the edit), compression off unless the edit sets it.
    static objtest::OptionEdit layers(const std::vector<std::wstring>& uids, const objtest::OptionEdit& edit = {},
                                      bool compression = false) {
        // Everything is captured by copy, since the edit runs inside generate. The caller's edit
        // comes last and can replace the uids or the compression set here.
        return [=](gnr::AttributeMapBuilder& b) {
            setStrings(b, L"layerUID", uids);
            b.setBool(L"compression", compression);
            if (edit)
                edit(b);
        };
    }

    // Each text reaches the script as the path of a file that holds it, in list order, so texts[0]
    // is argv[1]. A failed assert in the script gives a non-zero exit, which is recorded with the
    // output; the output is still returned for the caller's own comparison.
    std::string python(const std::string& body, const std::vector<std::string>& texts) {
        const webscenetest::ScriptRun script(body);
        const webscenetest::PythonRun run = script.run(texts);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }
};

std::string applicationString(const std::wstring& name) {
    return util::toUTF8FromUTF16(common::getApplicationString(name));
}

// One quad of side 2 keeps the numbers traceable. Its box centre is (1, 0, 1), so locationLatLon
// is 1/3 + 1 and 2/3 + 1. The layer's translation is written as 1.234, 2.469, 3.704, and the
// object's is the centre less that: 1 - 1.234 = -0.234, 0 - 2.469 = -2.469, 1 - 3.704 = -2.704.
TEST_F(WebSceneDocument, SmallestDocumentByteForByte) {
    ModelRegistry::get().put("wsdSmall", geometryOf({quadMesh({L"slab", 0, 2}, nullptr)}));
    ExportShapes shapes;
    shapes.addModel("wsdSmall", L"one", L"Default$Lot", inLayer(L"u1"));
    DocumentCallbacks out;
    ASSERT_EQ(shapes.generate(&out,
                              layers({L"u1"},
                                     [](gnr::AttributeMapBuilder& b) {
                                         setStrings(b, L"layerName", {L"L"});
                                         b.setString(L"applicationString", L"App");
                                     }),
                              webscenetest::WS_ID),
              gnr::STATUS_OK);
    const auto& e = out.document();
    EXPECT_EQ(e.name, L"base_name.3ws");
    EXPECT_EQ(e.encoderId, webscenetest::WS_ID);
    EXPECT_EQ(e.type, gnr::CT_GEOMETRY);
    EXPECT_EQ(e.encoding, gnr::SimpleOutputCallbacks::SE_UTF8);
    EXPECT_EQ(e.mode, gnr::SimpleOutputCallbacks::ALWAYS);
    // The whole text goes out in a single write, and the entity is then closed with the indices of
    // the shapes it holds.
    EXPECT_EQ(e.byteWrites, 1u);
    EXPECT_TRUE(e.closed);
    EXPECT_EQ(e.closedIndices, (std::vector<std::uint64_t>{0}));
    // The literal pins the order of members as well as their values. The object's extent keeps
    // tiny remainders such as 1.1e-15, while the metadata and layer extents have 0.0 there. The
    // layer's locationLatLon is asked with the unrounded translation: 1/3 + 1.2345 = 1.56783, not
    // 1/3 + 1.234.
    const std::string expected =
        "{\"metadata\":{\"version\":2.0,\"generatedBy\":\"" + applicationString(L"App") +
        "\",\"name\":\"base_name\",\"spatialReference\":{\"wkid\":\"0\"},"
        // the scene box rounded; lat/lon of its corners unrounded, asked with index 0
        R"("extent":[[0.0,0.0,0.0],[2.0,0.0,2.0]],)"
        R"("extentLatLon":[[0.3333333333333345,0.6666666423307342],[2.3333333333333335,2.6666666666666666]],)"
        R"("initialCamera":"Perspective"},)"
        R"("objects":{"one":{"type":"standard","params":{"geometries":[{"geometry":"mesh_QuarnelMaterial",)"
        R"("materials":["QuarnelMaterial"],"transformation":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0]}],)"
        R"("extent":[[1.1102230246251565e-15,0.0,-2.4335932380381564e-08],[2.0,0.0,2.0]],)"
        R"("extentLatLon":[[0.3333333333333345,0.6666666423307342],[2.3333333333333335,2.6666666666666666]],)"
        R"("locationLatLon":[1.3333333333333333,1.6666666666666666],"translation":[-0.234,-2.469,-2.7040000000000002],)"
        R"("elevation":0.0,"elevationMode":"altitude","layer":"L","name":"one","attributes":{},"reports":{}}}},)"
        // the layer's translation from selectors 5 to 7 of its first shape
        R"("layers":{"L":{"type":"standard","params":{"name":"L","translation":[1.234,2.469,3.7040000000000002],)"
        R"("locationLatLon":[1.5678333333333332,4.370166666666667],"useLatLon":"perObject",)"
        R"("extent":[[0.0,0.0,0.0],[2.0,0.0,2.0]],)"
        R"("extentLatLon":[[0.3333333333333345,0.6666666423307342],[2.3333333333333335,2.6666666666666666]],)"
        R"("state":"VISIBLE","interaction":"PICKABLE","group":""}}},)"
        R"("geometries":{"mesh_QuarnelMaterial":{"type":"standard","params":{"faces":[{"type":"triangle",)"
        R"("indices":{"position":"AAAAAAMAAAACAAAAAAAAAAIAAAABAAAA","normal":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}}],)"
        R"("vertexAttr":{"position":{"data":"AACAvwAAAAD//3+/AACAPwAAAAAAAIC/AACAPwAAAAAAAIA//v9/vwAAAAAAAIA/","size":3},)"
        R"("normal":{"data":"AAAAAAAAgD8AAAAA","size":3}}}}},)"
        // the runtime's default material of a mesh without one; no texture
        R"("materials":{"QuarnelMaterial":{"type":"standard","params":{"opacity":1.0,"reflectivity":0.0,)"
        R"("ambient":[0.0,0.0,0.0],"color":[1.0,1.0,1.0],"specular":[0.0,0.0,0.0],"shininess":1.0}}},)"
        R"("textures":{}})";
    EXPECT_EQ(out.text(), expected);
}

// Every log record, debug ones included.
class AllLog : public codecstest::LogCapture {
public:
    // The message is copied into a std::wstring, so the record does not depend on the caller's
    // pointer. The lock covers records that arrive from another thread while count runs.
    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        std::lock_guard lock(mMutex);
        mAll.push_back({level, message});
    }
    // The level must match exactly and the text must contain part; a record counts once however
    // often part occurs in it.
    std::size_t count(gnr::LogLevel level, const std::wstring& part) const {
        std::lock_guard lock(mMutex);
        std::size_t n = 0;
        for (const auto& r : mAll)
            n += r.first == level && r.second.find(part) != std::wstring::npos;
        return n;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::pair<gnr::LogLevel, std::wstring>> mAll;
};

// Python over the saved documents: argv[1] the document bytes (gzip or plain); defines doc (pairs)
// and the helpers names(pairs) and get(pairs, key).
const char* const PYTHON_DOCUMENT = R"PY(
import sys, zlib, base64
raw = open(sys.argv[1], 'rb').read()
plain = zlib.decompress(raw, 31) if raw[:2] == b'\x1f\x8b' else raw
text = plain.decode('utf-8')
doc = strict_loads(text)
def names(pairs):
    return [k for k, _ in pairs]
def get(pairs, key):
    found = [v for k, v in pairs if k == key]
    assert len(found) == 1, (key, names(pairs))
    return found[0]
def num(value):
    return float(value)
)PY";

// The golden scene: a textured material in two enabled layers (one grouped), a disabled layer.
const char* const PYTHON_GOLDEN = R"PY(
import os, subprocess
golden_path = open(sys.argv[2]).read()
application = open(sys.argv[3], encoding='utf-8').read()
assert raw[:10] == bytes.fromhex('1f8b08000000000000ff'), raw[:10].hex()
assert names(doc) == ['metadata', 'objects', 'layers', 'geometries', 'materials', 'textures'], names(doc)
meta = get(doc, 'metadata')
assert get(meta, 'generatedBy') == application
objects, layers = get(doc, 'objects'), get(doc, 'layers')
geometries, materials, textures = get(doc, 'geometries'), get(doc, 'materials'), get(doc, 'textures')
for name, obj in objects:
    params = get(obj, 'params')
    assert get(params, 'layer') in names(layers), get(params, 'layer')
    for entry in get(params, 'geometries'):
        assert get(entry, 'geometry') in names(geometries), get(entry, 'geometry')
        for m in get(entry, 'materials'):
            assert m in names(materials), m
for name, g in geometries:
    geometry = read_geometry(g)
    data, size = geometry['attrs']['position']
    assert size == 3 and len(data) == 12, (name, len(data))
    xs, zs = data[0::3], data[2::3]
    assert abs(max(xs) - min(xs) - 4) < 1e-6 and abs(max(zs) - min(zs) - 4) < 1e-6, (name, data)
    for group in geometry['groups']:
        assert len(group['position']) % 3 == 0 and all(i < 4 for i in group['position'])
for name, m in materials:
    params = get(m, 'params')
    if 'map' in names(params):
        assert get(params, 'map') in names(textures), get(params, 'map')
for name, t in textures:
    uri = get(get(t, 'params'), 'uri')
    if uri.startswith('data:image/png;base64,'):
        assert base64.b64decode(uri[22:], validate=True).startswith(b'\x89PNG\r\n\x1a\n'), name
    else:
        assert uri.startswith('data:image/jpeg;base64,'), uri[:30]
        assert base64.b64decode(uri[23:], validate=True).startswith(b'\xff\xd8\xff'), name
# Field by field against the golden document; generatedBy and the texture data are not pinned.
class Obj(list):
    pass
_pairs = json.JSONDecoder(parse_constant=_refuse, parse_float=decimal.Decimal, object_pairs_hook=Obj, strict=True)
def dump(v):
    if isinstance(v, Obj):
        return '{' + ','.join(json.dumps(k) + ':' + dump(x) for k, x in v) + '}'
    if isinstance(v, list):
        return '[' + ','.join(dump(x) for x in v) + ']'
    return str(v) if isinstance(v, decimal.Decimal) else json.dumps(v)
def mask(v, key=None):
    if key in ('generatedBy', 'uri'):
        return '*'
    if isinstance(v, Obj):
        return Obj((k, mask(x, k)) for k, x in v)
    if isinstance(v, list):
        return [mask(x) for x in v]
    return v
def same(a, b, path):
    assert type(a) == type(b), (path, a, b)
    if isinstance(a, Obj):
        assert [k for k, _ in a] == [k for k, _ in b], (path, [k for k, _ in a], [k for k, _ in b])
        for (k, x), (_, y) in zip(a, b):
            same(x, y, path + '/' + k)
    elif isinstance(a, list):
        assert len(a) == len(b), (path, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            same(x, y, path + '/' + str(i))
    else:
        assert str(a) == str(b), (path, a, b)
masked = mask(_pairs.decode(text))
if os.environ.get('GNR_CODECS_WRITE_GOLDEN'):
    open(golden_path, 'w').write(dump(masked) + '\n')
same(masked, _pairs.decode(open(golden_path).read()), '')
print(len(objects), names(layers), len(geometries), names(materials), names(textures))
)PY";

// One model is placed three times, in two enabled layers and a disabled one. The printed line
// shows what is shared: two objects and two geometries, yet a single material and a single
// texture. The script also checks that the layer, geometry, material and texture names that
// entries refer to exist in their tables.
TEST_F(WebSceneDocument, GoldenDocumentOfThreeLayers) {
    const auto brick = texture(L"/t/brick.png", 90);
    ModelRegistry::get().put(
        "wsdGolden", geometryOf({quadMesh({L"wall", 0, 4, true, true},
                                          material(L"Brick", [&](auto& b) { b.diffuseMap({brick}, {L""}); }))}));
    ExportShapes shapes;
    shapes.addModel("wsdGolden", L"first", L"Default$Lot", inLayer(L"a"));
    shapes.addModel("wsdGolden", L"second", L"Default$Lot", inLayer(L"b"));
    shapes.addModel("wsdGolden", L"third", L"Default$Lot", inLayer(L"c"));
    DocumentCallbacks out;
    // Compression is switched on through the last argument, because the script begins by checking
    // the gzip header.
    const objtest::OptionEdit options = layers(
        {L"a", L"b", L"c"},
        [](gnr::AttributeMapBuilder& b) {
            // These lists run parallel to the uids. Layer Two in group G gets the key G.Two, while
            // a layer without a group keeps its bare name.
            setStrings(b, L"layerName", {L"One", L"Two", L"Off"});
            setStrings(b, L"layerGroup", {L"", L"G", L""});
            const bool enabled[] = {true, true, false};
            b.setBoolArray(L"layerEnabled", enabled, 3);
            b.setString(L"baseName", L"golden");
            b.setInt(L"wkid", -3857);
        },
        true);
    ASSERT_EQ(shapes.generate(&out, options, webscenetest::WS_ID), gnr::STATUS_OK);
    const auto& e = out.document();
    EXPECT_EQ(e.name, L"golden.3ws");
    EXPECT_EQ(e.closedIndices, (std::vector<std::uint64_t>{0, 1})) << "the disabled layer's shape has no object";
    const fs::path golden = fs::path(GNR_CODECS_GOLDEN_DIR) / "webscene" / "ThreeLayers.json";
    // With this variable set, the script writes the golden file from the current document before
    // it compares, so such a run finds no difference. The folder has to exist first, as Python's
    // open does not create it.
    if (std::getenv("GNR_CODECS_WRITE_GOLDEN") != nullptr)
        fs::create_directories(golden.parent_path());
    // The golden path and the application string travel as text files, like the document.
    // generatedBy is checked against the third text, since the field comparison masks it together
    // with the uri values. Fractions are compared by their decimal text, so 1.0 and 1.00 would
    // differ.
    EXPECT_EQ(
        python(std::string(PYTHON_DOCUMENT) + PYTHON_GOLDEN, {out.text(), golden.string(), applicationString(L"")}),
        "2 ['One', 'G.Two'] 2 ['Brick'] ['tex_brick']\n");
}

// The same scene is exported twice with one option changed. This also needs the export to be
// repeatable: a single digit that differs between the runs would fail the comparison of the
// unpacked bytes.
TEST_F(WebSceneDocument, CompressedIsTheGzipStreamOfThePlainText) {
    ModelRegistry::get().put("wsdGzip", geometryOf({quadMesh({L"slab", 0, 2}, material(L"Stone"))}));
    ExportShapes shapes;
    shapes.addModel("wsdGzip", L"one", L"Default$Lot", inLayer(L"u1"));
    DocumentCallbacks plain;
    DocumentCallbacks packed;
    ASSERT_EQ(shapes.generate(&plain, layers({L"u1"}), webscenetest::WS_ID), gnr::STATUS_OK);
    ASSERT_EQ(shapes.generate(&packed, layers({L"u1"}, {}, true), webscenetest::WS_ID), gnr::STATUS_OK);
    EXPECT_EQ(plain.document().name, L"base_name.3ws");
    EXPECT_EQ(packed.document().name, L"base_name.3ws");
    const std::vector<std::uint8_t>& bytes = packed.document().bytes;
    // Guards the copy of the first ten bytes; with a shorter result begin() + 10 would run past
    // the end.
    ASSERT_GT(bytes.size(), 10u);
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 10);
    // Flags and time are zero in this gzip header, so it does not change from run to run.
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(plain.text().front(), '{');
    // zlib's inflate (window bits 31) and the gzip tool, on the bytes as written.
    EXPECT_EQ(python(R"PY(
import sys, zlib, subprocess
raw = open(sys.argv[1], 'rb').read()
plain = open(sys.argv[2], 'rb').read()
assert zlib.decompress(raw, 31) == plain
run = subprocess.run(['gzip', '-t', sys.argv[1]], capture_output=True, text=True)
assert run.returncode == 0, run.stderr
print('ok')
)PY",
                     {packed.text(), plain.text()}),
              "ok\n");
}

// One generation of the layer table; the reader prints each layer as the document has it.
const char* const PYTHON_LAYERS = R"PY(
meta = get(doc, 'metadata')
for key, layer in get(doc, 'layers'):
    params = get(layer, 'params')
    print(key, get(layer, 'type'), get(params, 'name'), get(params, 'state'), get(params, 'interaction'),
          repr(get(params, 'group')), [str(v) for v in get(params, 'translation')],
          [str(v) for c in get(params, 'extent') for v in c], get(params, 'useLatLon'))
    t = [num(v) for v in get(params, 'translation')]
    # the stub answers by shape index: index 0 gives these
    ll = [num(v) for v in get(params, 'locationLatLon')]
    assert abs(ll[0] - (1 / 3 + t[0])) < 1e-3 and abs(ll[1] - (2 / 3 + t[2])) < 1e-3, (key, ll, t)
    ext = [[num(v) for v in c] for c in get(params, 'extent')]
    ell = [[num(v) for v in c] for c in get(params, 'extentLatLon')]
    for c in range(2):
        assert abs(ell[c][0] - (1 / 3 + ext[c][0])) < 1e-3 and abs(ell[c][1] - (2 / 3 + ext[c][2])) < 1e-3
ext = [[num(v) for v in c] for c in get(meta, 'extent')]
ell = [[num(v) for v in c] for c in get(meta, 'extentLatLon')]
for c in range(2):
    assert abs(ell[c][0] - (1 / 3 + ext[c][0])) < 1e-3 and abs(ell[c][1] - (2 / 3 + ext[c][2])) < 1e-3
print([get(get(o, 'params'), 'layer') for _, o in get(doc, 'objects')])
)PY";

// Shape order differs from layer order: s0 is in the disabled layer u2, s1 and s2 are in u1, s3 is
// in u5. Layer A takes its translation from its first shape, index 1: 1.2345 + 100 = 101.2345,
// written as 101.234. The script's tolerance of 1e-3 covers this rounding, because locationLatLon
// comes from the unrounded value.
TEST_F(WebSceneDocument, LayerTable) {
    ModelRegistry::get().put("wsdLayer", geometryOf({quadMesh({L"slab", 0, 2}, material(L"Stone"))}));
    ExportShapes shapes;
    shapes.addModel("wsdLayer", L"s0", L"Default$Lot", inLayer(L"u2"));
    shapes.addModel("wsdLayer", L"s1", L"Default$Lot", inLayer(L"u1"));
    shapes.addModel("wsdLayer", L"s2", L"Default$Lot", inLayer(L"u1"));
    shapes.addModel("wsdLayer", L"s3", L"Default$Lot", inLayer(L"u5"));
    DocumentCallbacks out;
    // Four layers, the fourth with the first one's uid; enabled shorter (padded with true),
    // interaction longer (cut), "NOPE" unknown (the default).
    const objtest::OptionEdit options = layers({L"u1", L"u2", L"u3", L"u1", L"u5"}, [](gnr::AttributeMapBuilder& b) {
        setStrings(b, L"layerName", {L"A", L"B", L"C", L"D", L"E"});
        // The group is put before the name with a dot, so the key becomes G.A while the layer's
        // name parameter stays A.
        setStrings(b, L"layerGroup", {L"G", L"", L"", L"", L""});
        const bool enabled[] = {true, false};
        b.setBoolArray(L"layerEnabled", enabled, 2);
        // One state short of the five uids, so E falls back to VISIBLE, the same result that C
        // gets from the unknown value.
        setStrings(b, L"layerState", {L"HIDDEN", L"BACKDROP", L"NOPE", L"BACKDROP"});
        setStrings(b, L"layerInteraction", {L"LOCKED", L"LOCKED", L"PICKABLE", L"LOCKED", L"PICKABLE", L"LOCKED"});
    });
    ASSERT_EQ(shapes.generate(&out, options, webscenetest::WS_ID), gnr::STATUS_OK);
    // Index 0 is missing because s0 belongs to the disabled layer B and gives no object.
    EXPECT_EQ(out.document().closedIndices, (std::vector<std::uint64_t>{1, 2, 3}));
    // G.A: the first layer of uid u1 (D gets no shape), translation from shape 1; B disabled;
    // C and D without objects get the unit box; E's interaction comes before the cut.
    EXPECT_EQ(python(std::string(PYTHON_DOCUMENT) + PYTHON_LAYERS, {out.text()}),
              "G.A standard A HIDDEN LOCKED 'G' ['101.2340000000000089', '102.4690000000000084', "
              "'103.7040000000000078'] ['0.0', '0.0', '0.0', '2.0', '0.0', '2.0'] perObject\n"
              "C standard C VISIBLE PICKABLE '' ['0.0', '0.0', '0.0'] ['0.0', '0.0', '0.0', '1.0', '1.0', '1.0'] "
              "perObject\n"
              "D standard D BACKDROP LOCKED '' ['0.0', '0.0', '0.0'] ['0.0', '0.0', '0.0', '1.0', '1.0', '1.0'] "
              "perObject\n"
              "E standard E VISIBLE PICKABLE '' ['301.2339999999999805', '302.4689999999999942', "
              "'303.7040000000000078'] ['0.0', '0.0', '0.0', '2.0', '0.0', '2.0'] perObject\n"
              "['G.A', 'G.A', 'E']\n");
}

// The validator rewrites the options before the encoder reads them. A name that is taken gets a
// number that is still free: in the third case A1 exists already, so the second A becomes A2. In
// the last case x.y is split into group x and name y, which then meets the second layer's y in the
// same group and turns that one into y1.
TEST_F(WebSceneDocument, ValidatorMakesLayerNamesUniqueAndClampsPrecisions) {
    struct Case {
        std::vector<std::wstring> names, groups;
        std::vector<std::wstring> wantNames, wantGroups;
    };
    const Case cases[] = {
        {{L"A", L"A", L"A"}, {}, {L"A", L"A1", L"A2"}, {}},
        {{L"L", L"L"}, {L"G", L"G"}, {L"L", L"L1"}, {L"G", L"G"}},
        {{L"", L"", L"A1", L"A", L"A"}, {}, {L"unnamed", L"unnamed1", L"A1", L"A", L"A2"}, {}},
        {{L"x.y", L"y"}, {L"", L"x"}, {L"y", L"y1"}, {L"x", L"x"}},
    };
    // The strings are copied out, so the result does not depend on the lifetime of the map. With n
    // left at 0 the range is empty, even for a null pointer.
    const auto strings = [](const gnr::AttributeMap& map, const wchar_t* key) {
        std::size_t n = 0;
        const wchar_t* const* items = map.getStringArray(key, &n);
        return std::vector<std::wstring>(items, items + n);
    };
    for (const Case& c : cases) {
        const auto options = objtest::validatedOptions(webscenetest::WS_ID, [&](gnr::AttributeMapBuilder& b) {
            setStrings(b, L"layerName", c.names);
            if (!c.groups.empty())
                setStrings(b, L"layerGroup", c.groups);
        });
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(strings(*options, L"layerName"), c.wantNames) << util::toUTF8FromUTF16(c.names.front());
        EXPECT_EQ(strings(*options, L"layerGroup"), c.wantGroups) << util::toUTF8FromUTF16(c.names.front());
    }
    // Each pair is the given and the expected value: below 0.00001 or above 1.0 a precision moves
    // to that bound, and in between it is kept.
    const std::pair<double, double> precisions[] = {{0.0, 0.00001}, {5.0, 1.0}, {0.25, 0.25}};
    for (const auto& [given, want] : precisions) {
        const auto options = objtest::validatedOptions(webscenetest::WS_ID, [&](gnr::AttributeMapBuilder& b) {
            b.setFloat(L"vertexPrecision", given);
            b.setFloat(L"normalPrecision", given);
            b.setFloat(L"texcoordPrecision", given);
            b.setString(L"existingFiles", L"SOMETIMES");
        });
        EXPECT_DOUBLE_EQ(options->getFloat(L"vertexPrecision"), want);
        EXPECT_DOUBLE_EQ(options->getFloat(L"normalPrecision"), want);
        EXPECT_DOUBLE_EQ(options->getFloat(L"texcoordPrecision"), want);
        EXPECT_STREQ(options->getString(L"existingFiles"), L"OVERWRITE");
        // This map bypasses the validator. WebSceneOptions::read clamps by itself, so the encoder
        // gets a value within range even from options that were not validated; a change of the
        // bounds has to be made for both.
        const Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        b->setFloat(L"vertexPrecision", given);
        const Owned<const gnr::AttributeMap> raw(b->createAttributeMap());
        EXPECT_DOUBLE_EQ(webscene::WebSceneOptions::read(raw.get()).vertexPrecision, want) << "the encoder's reading";
    }
}

const char* const PYTHON_MATERIALS = R"PY(
import struct
# Materials and textures follow the runtime's content order (textures by image identity): sorted here.
lines, maps = [], {}
for name, m in get(doc, 'materials'):
    params = get(m, 'params')
    maps[name] = get(params, 'map') if 'map' in names(params) else '-'
walls = sorted([maps.pop('WallA'), maps.pop('WallB')])
assert walls == ['tex_wall', 'tex_wall_1'], walls
for name in sorted(maps):
    lines.append(name + ' ' + maps[name])
for name, t in get(doc, 'textures'):
    uri = get(get(t, 'params'), 'uri')
    data = base64.b64decode(uri[uri.index(',') + 1:])
    width = struct.unpack('>I', data[16:20])[0] if data.startswith(b'\x89PNG') else 'jpeg'
    lines.append('%s %s' % (name if not name.startswith('tex_wall') else 'tex_wall*', width))
print(' '.join(sorted(lines[:len(maps)])), '|', ' '.join(sorted(lines[len(maps):])))
)PY";

// Materials are shared by content and textures by image, across layers. In the printed line, the
// part before the bar pairs each material with its map, and the part after it gives each texture's
// width read from the PNG data. Which wall texture gets the suffix depends on image identity, so
// the script checks the two names as a sorted pair.
TEST_F(WebSceneDocument, MaterialsAndTextures) {
    const auto shared = texture(L"/t/shared.png", 10, false, 4, 4);
    const auto skipped = texture(L"/t/skipped.png", 20);
    const auto first = texture(L"/t/first.png", 30);
    const auto second = texture(L"/t/second.png", 40);
    const auto wallA = texture(L"/a/wall.png", 50);
    // Has the same stem as wallA in another folder, so both ask for the name tex_wall. It is
    // written as JPEG, for which the script prints a word in place of the width.
    const auto wallB = texture(L"/b/wall.jpg", 60);
    // The edit keeps its own copy of the maps. diffuseMap takes a second list, built here with one
    // string per map so that both have the same length.
    const auto textured = [](const std::wstring& name, std::vector<colladatest::TexturePtr> maps) {
        return material(name, [maps](gnrx::MaterialBuilder& b) {
            b.diffuseMap(maps, std::vector<std::wstring>(maps.size(), L""));
        });
    };
    // Two calls with different red values give two materials of the same name but different
    // content; they must stay apart, as Same and Same_1.
    const auto colored = [](double red) {
        return material(L"Same", [red](gnrx::MaterialBuilder& b) { b.color_r(red); });
    };
    // Layer 1 (u1): limits textures to 2 pixels; layer 2 (u2): SKIP; layer 3 (u3): defaults.
    ModelRegistry::get().put(
        "wsdMat1", geometryOf({quadMesh({L"m1", 0, 1, false, true}, textured(L"SharedOne", {shared})),
                               quadMesh({L"m2", 2, 1, false, true}, textured(L"Reused", {skipped})),
                               quadMesh({L"m3", 4, 1, false, true}, textured(L"Layers", {first, second})),
                               quadMesh({L"m4", 6, 1, false, true}, textured(L"WallA", {wallA})),
                               quadMesh({L"m5", 8, 1, false, true}, textured(L"WallB", {wallB})),
                               quadMesh({L"m6", 10, 1}, colored(0.25)), quadMesh({L"m7", 12, 1}, material(L"Equal"))}));
    // Equal has the same content here as in wsdMat1 and appears once in the document. The image
    // skipped is also used by both models, but SKIP takes the map away just from this layer's
    // material.
    ModelRegistry::get().put("wsdMat2",
                             geometryOf({quadMesh({L"n1", 0, 1, false, true}, textured(L"Skipping", {skipped})),
                                         quadMesh({L"n2", 2, 1}, material(L"Equal"))}));
    ModelRegistry::get().put("wsdMat3",
                             geometryOf({quadMesh({L"k1", 0, 1, false, true}, textured(L"SharedThree", {shared})),
                                         quadMesh({L"k2", 2, 1}, colored(0.75))}));
    ExportShapes shapes;
    // The shape of layer 3 comes first and that of layer 1 last. The image shared is thus met
    // first in a layer without the 2-pixel limit, and its written width of 2 shows that the first
    // shape to use it does not decide.
    shapes.addModel("wsdMat3", L"s0", L"Default$Lot", inLayer(L"u3"));
    shapes.addModel("wsdMat2", L"s1", L"Default$Lot", inLayer(L"u2"));
    shapes.addModel("wsdMat1", L"s2", L"Default$Lot", inLayer(L"u1"));
    DocumentCallbacks out;
    const objtest::OptionEdit options = layers({L"u1", L"u2", L"u3"}, [](gnr::AttributeMapBuilder& b) {
        setStrings(b, L"layerName", {L"One", L"Two", L"Three"});
        setStrings(b, L"layerTextureEncoding", {L"REENCODE", L"SKIP", L"REENCODE"});
        const std::int32_t maxDimension[] = {2};
        b.setIntArray(L"layerTextureMaxDimension", maxDimension, 1);
    });
    ASSERT_EQ(shapes.generate(&out, options, webscenetest::WS_ID), gnr::STATUS_OK);
    // Materials in content order. "Equal" (layers 2 and 1) once; the runtime makes the names of the
    // two different "Same" unique. "shared" (layers 3 and 1) takes layer 1's 2-pixel limit; the SKIP
    // layer's "Skipping" names no texture, "skipped" is written for layer 1's "Reused"; of "Layers"
    // only the first map; the two "wall" stems get two names.
    EXPECT_EQ(python(std::string(PYTHON_DOCUMENT) + PYTHON_MATERIALS, {out.text()}),
              "Equal - Layers tex_first Reused tex_skipped Same - Same_1 - SharedOne tex_shared SharedThree tex_shared "
              "Skipping - | tex_first 2 tex_shared 2 tex_skipped 2 tex_wall* 2 tex_wall* jpeg\n");
}

// The document of one shape with the injectJSON entries (none: the option absent).
std::string injectedDocument(const std::vector<std::wstring>& entries, AllLog* log = nullptr) {
    ModelRegistry::get().put("wsdInject", geometryOf({quadMesh({L"slab", 0, 2}, material(L"Stone"))}));
    ExportShapes shapes;
    shapes.addModel("wsdInject", L"one", L"Default$Lot", inLayer(L"u1"));
    DocumentCallbacks out;
    // AllLog holds a mutex and can be neither copied nor moved, so the fallback is built in place.
    // It is made just when the caller passed no log, which avoids a second capture beside the
    // caller's.
    std::optional<AllLog> own;
    if (log == nullptr)
        log = &own.emplace();
    const gnr::Status status = shapes.generate(
        &out,
        [&](gnr::AttributeMapBuilder& b) {
            setStrings(b, L"layerUID", {L"u1"});
            b.setBool(L"compression", false);
            // Without entries the option stays unset, which gives the base document that
            // InjectionTable measures its cases against.
            if (!entries.empty())
                setStrings(b, L"injectJSON", entries);
        },
        webscenetest::WS_ID);
    EXPECT_EQ(status, gnr::STATUS_OK);
    return out.entities.empty() ? std::string() : out.text();
}

// `base` with `members` (and a comma) before the closing brace of the section that `next`
// follows ("" for the root).
std::string withMembers(const std::string& base, const std::string& next, const std::string& members) {
    // No section follows the root, whose closing brace is the last character of the text.
    if (next.empty())
        return base.substr(0, base.size() - 1) + "," + members + "}";
    // The match begins at the brace that closes the section before next, so the members land just
    // inside it: for "textures" they go to the end of the materials. The leading brace and comma
    // also rule out inner keys, as the "geometries" in an object's params follows an opening
    // brace.
    const std::size_t at = base.find("},\"" + next + "\":");
    // If the section is missing, this names it, and substr(at) below then throws std::out_of_range
    // because at is npos.
    EXPECT_NE(at, std::string::npos) << next;
    // The comma is added without a check, so the section must already have a member.
    return base.substr(0, at) + "," + members + base.substr(at);
}

// Entries come in pairs of a section name and a JSON text. Each text is parsed on its own: a
// broken one costs one warning and the next pair is still applied, while an odd number of entries
// drops them all without a parsing warning. Expected texts are the base document with the members
// spliced in, so a change anywhere else in the document would show too.
TEST_F(WebSceneDocument, InjectionTable) {
    const std::string base = injectedDocument({});
    ASSERT_FALSE(base.empty());
    struct Case {
        const char* what;
        std::vector<std::wstring> entries;
        std::string expected;
        std::size_t warnings = 0;
    };
    // Injected texts are parsed and written again, not pasted: 1e3 comes out as 1000.0. An empty
    // object adds nothing, not even a comma, as the geometries entry shows.
    const Case cases[] = {
        {"a materials member follows the model's materials",
         {L"materials", LR"({"extra":{"type":"standard","params":{}}})"},
         withMembers(base, "textures", R"("extra":{"type":"standard","params":{}})")},
        {"the second root text wins",
         {L"root", LR"({"a":1})", L"root", LR"({"b":2})"},
         withMembers(base, "", "\"b\":2")},
        {"a broken text is dropped alone",
         {L"objects", L"{\"broken\":", L"layers", LR"({"x":true})"},
         withMembers(base, "geometries", "\"x\":true"),
         1},
        {"three entries inject nothing", {L"root", LR"({"a":1})", L"layers"}, base},
        {"numbers in the writer's text",
         {L"metadata", LR"({"n":1e3,"i":7,"u":-3,"z":null})", L"geometries", L"{}"},
         withMembers(base, "objects", "\"n\":1000.0,\"i\":7,\"u\":-3,\"z\":null")},
        {"a member named like an existing one appears twice",
         {L"metadata", LR"({"name":"again"})"},
         withMembers(base, "objects", "\"name\":\"again\"")},
        {"a root that is not an object is refused", {L"root", L"[1,2]"}, base, 1},
    };
    for (const Case& c : cases) {
        AllLog log;
        EXPECT_EQ(injectedDocument(c.entries, &log), c.expected) << c.what;
        EXPECT_EQ(log.count(gnr::LOG_WARNING, L"parsing error(s) detected: "), c.warnings) << c.what;
    }
}

// Two shapes with two quads each give four meshes, and at two polygons per quad eight polygons.
// The suffix _1 tells the meshes of the two shapes apart, so each has one occurrence, while both
// shapes share the two materials.
TEST_F(WebSceneDocument, WriteLogReportsBothStatisticsMaps) {
    const auto brick = texture(L"/t/brick.png", 90);
    ModelRegistry::get().put("wsdLog",
                             geometryOf({quadMesh({L"wall", 0, 4, false, true},
                                                  material(L"Brick", [&](auto& b) { b.diffuseMap({brick}, {L""}); })),
                                         quadMesh({L"roof", 4, 2}, material(L"Stone"))}));
    ExportShapes shapes;
    shapes.addModel("wsdLog", L"one", L"Default$Lot", inLayer(L"u1"));
    shapes.addModel("wsdLog", L"two", L"Default$Lot", inLayer(L"u1"));
    DocumentCallbacks on;
    DocumentCallbacks off;
    ASSERT_EQ(shapes.generate(&on, layers({L"u1"}, [](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }),
                              webscenetest::WS_ID),
              gnr::STATUS_OK);
    ASSERT_EQ(shapes.generate(&off, layers({L"u1"}), webscenetest::WS_ID), gnr::STATUS_OK);
    // Without writeLog no statistics are reported. The next line checks that the option does not
    // change the indices the document is closed with.
    EXPECT_TRUE(off.stats.empty());
    EXPECT_EQ(on.document().closedIndices, off.document().closedIndices);
    EXPECT_EQ(on.document().closedIndices, (std::vector<std::uint64_t>{0, 1}));
    ASSERT_EQ(on.stats.size(), 2u);
    const auto& meshes = on.stats[0];
    EXPECT_EQ(meshes.type, gnr::CT_GEOMETRY);
    EXPECT_EQ(meshes.handle, 1u);
    EXPECT_EQ(meshes.indices, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(meshes.values.at(L"Total Meshes"), (std::vector<std::wstring>{L"4"}));
    EXPECT_EQ(meshes.values.at(L"Total Polygons"), (std::vector<std::wstring>{L"8"}));
    // The arrays follow the usage map (by mesh identity): compared as rows, sorted.
    std::vector<std::wstring> rows;
    // The arrays are parallel: entry i of each describes the same mesh. at() throws if one of them
    // is shorter than Name.
    for (std::size_t i = 0; i < meshes.values.at(L"Name").size(); ++i)
        rows.push_back(meshes.values.at(L"Name").at(i) + L" " + meshes.values.at(L"Instance Occurrences").at(i) + L" " +
                       meshes.values.at(L"Polygons").at(i) + L" " + meshes.values.at(L"Material").at(i));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"mesh_Brick 1 2 Brick(1),", L"mesh_Brick_1 1 2 Brick(1),",
                                               L"mesh_Stone 1 2 Stone(1),", L"mesh_Stone_1 1 2 Stone(1),"}));
    // Two totals and four arrays make six, so a further key in the mesh statistics would fail
    // here.
    EXPECT_EQ(meshes.values.size(), 6u);
    const auto& materials = on.stats[1];
    EXPECT_TRUE(materials.indices.empty());
    EXPECT_EQ(materials.type, gnr::CT_MATERIAL);
    // The material order is pinned, Stone before Brick. Texture_0 has an entry for each material,
    // empty for Stone, which has no map; this keeps the arrays parallel.
    const std::map<std::wstring, std::vector<std::wstring>> materialValues{
        {L"Total Materials", {L"2"}}, {L"Name", {L"Stone", L"Brick"}}, {L"Texture_0", {L"", L"tex_brick"}}};
    EXPECT_EQ(materials.values, materialValues);
}

// The shapes carry the uid u1, but no layerUID option is set, so no layer matches. The second
// shape is still tried after the first is refused, which gives one debug record and one error for
// each, and no entity is opened for an empty document.
TEST_F(WebSceneDocument, WithoutLayersEveryShapeIsRefusedAndNothingOpens) {
    ExportShapes shapes;
    shapes.addLot(objtest::quad(L"a"), inLayer(L"u1"));
    shapes.addLot(objtest::quad(L"b", 10, 20), inLayer(L"u1"));
    DocumentCallbacks out;
    AllLog log;
    EXPECT_EQ(shapes.generate(
                  &out, [](gnr::AttributeMapBuilder&) {}, webscenetest::WS_ID),
              gnr::STATUS_ILLEGAL_GEOMETRY);
    EXPECT_TRUE(out.entities.empty());
    EXPECT_EQ(log.count(gnr::LOG_DEBUG, L"layer of initial shape 0 is unknown"), 1u);
    EXPECT_EQ(log.count(gnr::LOG_DEBUG, L"layer of initial shape 1 is unknown"), 1u);
    EXPECT_EQ(out.errors.size(), 2u);
}

// The blocks share the shapes but have their own callbacks and log, so a status set up for one
// step does not reach the next. Except for the skipped file, the status of the failing callback
// comes back from generate unchanged, with a single error record.
TEST_F(WebSceneDocument, OutputFailures) {
    ExportShapes shapes;
    shapes.addLot(objtest::quad(L"a"), inLayer(L"u1"));
    const auto run = [&](DocumentCallbacks& out, bool skip = false) {
        return shapes.generate(&out,
                               layers({L"u1"},
                                      [skip](gnr::AttributeMapBuilder& b) {
                                          if (skip)
                                              b.setString(L"existingFiles", L"SKIP");
                                      }),
                               webscenetest::WS_ID);
    };
    {
        DocumentCallbacks out;
        // The name counts as present already. Under SKIP this is a success without output: nothing
        // is opened and one warning is logged.
        out.existing.insert(L"base_name.3ws");
        AllLog log;
        EXPECT_EQ(run(out, true), gnr::STATUS_OK);
        EXPECT_TRUE(out.entities.empty());
        EXPECT_EQ(log.count(gnr::LOG_WARNING, L"Indexed Scene Cache Encoder: must not override, skipping write "
                                              L"operation of 'base_name.3ws'."),
                  1u);
    }
    {
        DocumentCallbacks out;
        out.openStatus[L"base_name.3ws"] = gnr::STATUS_FILE_ALREADY_EXISTS;
        AllLog log;
        EXPECT_EQ(run(out), gnr::STATUS_FILE_ALREADY_EXISTS) << "7 without SKIP is a failure";
        EXPECT_EQ(log.count(gnr::LOG_ERROR, L"Indexed Scene Cache Encoder: open callback failed for base_name.3ws"),
                  1u);
    }
    {
        DocumentCallbacks out;
        // A failed write must still be followed by a close, or the entity would stay open. The
        // close carries no shape indices, since no shape made it into the document.
        out.writeStatus[L"base_name.3ws"] = gnr::STATUS_OUT_OF_MEM;
        AllLog log;
        EXPECT_EQ(run(out), gnr::STATUS_OUT_OF_MEM);
        EXPECT_EQ(log.count(gnr::LOG_ERROR, L"Indexed Scene Cache Encoder: write callback failed for base_name.3ws"),
                  1u);
        ASSERT_EQ(out.entities.size(), 1u);
        EXPECT_TRUE(out.entities[0].closed);
        EXPECT_TRUE(out.entities[0].closedIndices.empty());
        EXPECT_TRUE(out.entities[0].bytes.empty());
    }
    {
        DocumentCallbacks out;
        // The write has succeeded by this point, so the close call already carries index 0 when it
        // fails. The indices alone are therefore no proof of success; the status is needed as
        // well.
        out.closeStatus[L"base_name.3ws"] = gnr::STATUS_BUFFER_TO_SMALL;
        AllLog log;
        EXPECT_EQ(run(out), gnr::STATUS_BUFFER_TO_SMALL);
        EXPECT_EQ(log.count(gnr::LOG_ERROR, L"Indexed Scene Cache Encoder: close callback failed for base_name.3ws"),
                  1u);
        EXPECT_EQ(out.entities.at(0).closedIndices, (std::vector<std::uint64_t>{0}));
    }
}

// The texture makes the export fail before the document is opened, so no partial document is left.
// Entities of other encoders are tolerated: the loop compares encoder ids and also passes when
// there are no entities.
TEST_F(WebSceneDocument, UnsupportedTextureOpensNothing) {
    ModelRegistry::get().put("wsdDds", geometryOf({quadMesh({L"q", 0, 1, false, true}, material(L"D", [](auto& b) {
                                                                b.diffuseMap({texture(L"/t/x.dds", 5, false, 4, 4)},
                                                                             {L""});
                                                            }))}));
    ExportShapes shapes;
    shapes.addModel("wsdDds", L"d", L"Default$Lot", inLayer(L"u1"));
    DocumentCallbacks out;
    EXPECT_NE(shapes.generate(&out, layers({L"u1"}), webscenetest::WS_ID), gnr::STATUS_OK);
    for (const auto& e : out.entities)
        EXPECT_NE(e.encoderId, webscenetest::WS_ID) << "the document is not opened";
}

TEST_F(WebSceneDocument, BaseNameLeavingTheFolderIsRefusedByTheFileOutput) {
    gnrtest::TempDir root;
    const fs::path folder = root / "out";
    fs::create_directories(folder);
    ExportShapes shapes;
    shapes.addLot(objtest::quad(L"a"), inLayer(L"u1"));
    const Owned<gnr::FileOutputCallbacks> files = objtest::fileOutput(folder);
    const gnr::Status status = shapes.generate(
        files.get(), layers({L"u1"}, [](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", L"../x"); }),
        webscenetest::WS_ID);
    EXPECT_NE(status, gnr::STATUS_OK);
    EXPECT_FALSE(fs::exists(root / "x.3ws"));
    EXPECT_TRUE(fs::is_empty(folder));
}

// The encoder is created and run by hand through a context, without generate. init stands outside
// the try block and has to accept these callbacks; the refusal comes from finish, as a
// StatusException.
TEST_F(WebSceneDocument, CallbacksThatAreNotOutputCallbacksAreRefused) {
    objtest::Lot lot = objtest::quad(L"lot");
    const auto shape = objtest::makeShape(lot);
    const gnr::InitialShape* list[] = {shape.get()};
    codecstest::RecordingCallbacks plain;
    objtest::ForeignContext context(list, 1, &plain);
    const auto options = objtest::validatedOptions(webscenetest::WS_ID);
    const std::shared_ptr<gnrx::Encoder> encoder =
        gnrx::ExtensionManager::instance()->createEncoder(webscenetest::WS_ID, options.get(), &plain);
    // Checks that the id led to the class under test, and that the pointer is not null before it
    // is used.
    ASSERT_NE(dynamic_cast<WebSceneEncoder*>(encoder.get()), nullptr);
    encoder->init(context);
    try {
        encoder->finish(context);
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

// An encoder of another kind registered under the object encoder's id.
class ForeignEncoder : public gnrx::GeometryEncoder {
public:
    // The class adds nothing to GeometryEncoder, and that is the point: it is a valid geometry
    // encoder but not the object encoder that the web scene encoder needs inside.
    ForeignEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
        : gnrx::GeometryEncoder(id, options, callbacks) {}
};
// The validator is the object encoder's own, and so is the encoder info used at registration. Id
// and options therefore match, and the class of the created encoder is the one difference.
class ForeignFactory
    : public EncoderFactorySingleton<ForeignFactory, ForeignEncoder, WebSceneObjectEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

TEST_F(WebSceneDocument, InnerEncoderOfAnotherKindIsEncoderNotFound) {
    ExportShapes shapes;
    shapes.addLot(objtest::quad(L"a"), inLayer(L"u1"));
    gnrx::ExtensionManager& manager = *gnrx::ExtensionManager::instance();
    // Takes the place of the object encoder's factory, as both carry the same id. Until it is put
    // back, web scene exports in this process would fail.
    manager.addFactory(ForeignFactory::make<&webscene::createWebSceneObjectEncoderInfo>());
    DocumentCallbacks out;
    const gnr::Status status = shapes.generate(&out, layers({L"u1"}), webscenetest::WS_ID);
    // The factory is put back before the status is checked, so later tests find it whatever the
    // checks below say.
    manager.addFactory(webscene::makeObjectEncoderFactory());
    EXPECT_EQ(status, gnr::STATUS_ENCODER_NOT_FOUND);
    EXPECT_TRUE(out.entities.empty());
    DocumentCallbacks again;
    // A second export with fresh callbacks shows that the inner encoder is looked up again for
    // each run and is the right one once more.
    EXPECT_EQ(shapes.generate(&again, layers({L"u1"}), webscenetest::WS_ID), gnr::STATUS_OK) << "restored";
}

} // namespace
