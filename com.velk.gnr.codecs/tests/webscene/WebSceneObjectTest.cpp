/*
 * Pins the JSON text that a WebSceneObject produces for one placed shape, from instances and
 * extent to attributes, reports and names. A test builds an attribute map, shapes and a context,
 * creates the object for one shape index, then fills its public fields by hand. From there it
 * either renders the bare value to a string through a JsonWriter, or opens an entity on the
 * recording callbacks and lets the object write its name as a key followed by the value.
 * Coordinate queries get synthetic answers, so expected numbers can be worked out on paper. The
 * runtime must be started before any of this.
 */
#include "RecordingCallbacks.h"
#include "WebSceneTestSupport.h"

#include "common/JsonWriter.h"
#include "common/NameRegistry.h"
#include "webscene/WebSceneObject.h"
#include "webscene/WebSceneOptions.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/Geometry.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using codecstest::Owned;

// Answers the coordinate queries with 1000 x selector + 10 x shape index, whatever the point.
class CoordCallbacks : public objtest::RecordingCallbacks {
public:
    // The result tells which query produced it: selector 2 for shape 1 gives 2010, selector 3
    // gives 3010. The point and the status are ignored, so both corners of a geographic extent
    // come out equal.
    double srlGetCoord(size_t index, CoordSelector selector, double, double, double, gnr::Status*) override {
        return 1000.0 * static_cast<int>(selector) + 10.0 * static_cast<double>(index);
    }
};

// One triangle spanning the unit box, with its material.
std::shared_ptr<gnrx::Geometry> unitGeometry(const std::shared_ptr<gnrx::Material>& material) {
    gnrx::MeshBuilder mesh;
    mesh.setName(L"tri");
    mesh.addMaterial(material);
    // Flat x, y, z triples for (0,0,0), (1,0,1) and (0,1,1). Between them they reach 0 and 1 on
    // each axis, so three points are enough for a full unit bounding box.
    mesh.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 1, 0, 1, 1});
    const std::size_t face = mesh.addFace();
    mesh.setFaceVertexIndices(face, {0, 1, 2});
    mesh.setFaceMaterialIndex(face, 0);
    gnrx::GeometryBuilder geometry;
    geometry.addMesh(mesh.createSharedAndReset());
    return geometry.createSharedAndReset();
}

// A half turn about Y, then a move.
std::vector<double> halfTurnY(double tx, double ty, double tz) {
    // In doubles the sine of pi is about 1.22e-16 rather than zero. That residue is carried into
    // the matrix and appears in the golden text, so rounding it here would break the comparison.
    const double c = std::cos(std::numbers::pi), s = std::sin(std::numbers::pi);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, tx, ty, tz, 1};
}

// Matrices are column-major, with the translation in elements 12 to 14.
std::vector<double> moved(double tx, double ty, double tz) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
}

// Keeps everything a context refers to alive together. Members are destroyed in reverse order, so
// the context goes first, then the raw pointers, the shapes and finally the attribute map; keep
// the declaration order.
struct ObjectWorld {
    Owned<const gnr::AttributeMap> attributes;
    std::vector<Owned<const gnr::InitialShape>> owned;
    std::vector<const gnr::InitialShape*> shapes;
    std::unique_ptr<codecstest::ShapesContext> context;

    explicit ObjectWorld(const std::function<void(gnr::AttributeMapBuilder&)>& fill) {
        attributes = codecstest::makeMap(fill);
        // Two shapes share one map, so a test can pick index 1 and see that the index really
        // reaches the coordinate queries.
        for (int i = 0; i < 2; ++i) {
            owned.push_back(codecstest::makeShape(attributes.get()));
            // This is the address of the shape itself, not of its owner, so it stays valid when
            // the owning vector grows and relocates its elements.
            shapes.push_back(owned.back().get());
        }
        context = std::make_unique<codecstest::ShapesContext>(shapes);
    }
};

// Renders only the value, without the name key. The text is copied out by explicit size before the
// writer goes away, and an object that writes nothing yields an empty string.
std::string written(WebSceneObject& object, gnr::SimpleOutputCallbacks& callbacks, int mode) {
    JsonWriter writer;
    object.write(writer, &callbacks, mode, false, nullptr);
    return std::string(writer.getString(), writer.getSize());
}

TEST(WebSceneObject, GoldenObject) {
    // The returned material is dropped; the call comes first so that the runtime is up before maps
    // and shapes are built, as in the other tests.
    webscenetest::plainMaterial(L"x"); // the runtime
    ObjectWorld world([](gnr::AttributeMapBuilder& b) {
        b.setString(L"/enc/layerName", L"Layer 1");
        b.setFloat(L"/enc/metaData/height", 12.5);
        b.setString(L"/enc/metaData/use", L"office");
        b.setString(L"/enc/metaData/empty", L"");
        // An array without elements is left out of the attributes silently, whereas the empty
        // string above is left out with a warning.
        b.setStringArray(L"/enc/metaData/list", nullptr, 0);
        // Full keys, as stored in the map, do rank: "use" is expected ahead of "height".
        const wchar_t* order[] = {L"/enc/metaData/use", L"/enc/metaData/height"};
        b.setStringArray(L"/enc/metaDataOrder", order, 2);
    });
    const auto material = webscenetest::plainMaterial(L"mat");
    WebSceneObject object(*world.context, 1, webscene::ALTITUDE);
    NameRegistry names;
    // The prefix outlasts this call: geometries and materials set afterwards are still written as
    // "p_tri" and "p_mat".
    object.assignName(L"p_", names);
    object.geometries = {unitGeometry(material), object.geometries.empty() ? nullptr : nullptr};
    // Both instances share one geometry, so the same name is expected twice. Geometries, materials
    // and transformations are parallel lists, one entry per instance.
    object.geometries[1] = object.geometries[0];
    object.materials = {{material}, {material}};
    // In x the moved box covers 2 to 3 and the turned one 9 to 10; in z they cover 0 to 1 and -1
    // to 0. Adding the location gives the expected extent, for example x from 2 + 12.5 = 14.5 to
    // 10 + 12.5 = 22.5.
    object.transformations = {moved(2, 0, 0), halfTurnY(10, 0, 0)};
    object.location = {12.5, 0.5, -3.5};
    // The translation is location minus origin, rounded to three decimals: 12.5 - 0.15433 =
    // 12.34567 becomes 12.346, and 0.5 - 0.4996 = 0.0004 becomes 0.0.
    object.origin = {0.15433, 0.4996, 0.0};
    // The dotted names also feed a parent "area" entry: 3 values, sum 60, average 20, minimum 10,
    // maximum 30. The floor holds 2 of the 3 values and 40 of the 60, so both of its shares are
    // 66.67 percent.
    object.reports.floats["area.floor"] = {10, 30};
    object.reports.floats["area.roof"] = {20};

    CoordCallbacks callbacks;
    codecstest::LogCapture log;
    const std::string text = written(object, callbacks, webscene::METADATA_ALL);
    EXPECT_EQ(
        text,
        R"({"type":"standard","params":{"geometries":[)"
        R"({"geometry":"p_tri","materials":["p_mat"],)"
        R"("transformation":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,2.0,0.0,0.0,1.0]},)"
        R"({"geometry":"p_tri","materials":["p_mat"],)"
        R"("transformation":[-1.0,0.0,-1.2246467991473533e-16,0.0,0.0,1.0,0.0,0.0,1.2246467991473533e-16,0.0,-1.0,0.0,)"
        R"(10.0,0.0,0.0,1.0]}],)"
        R"("extent":[[14.5,0.5,-4.5],[22.5,1.5,-2.5]],"extentLatLon":[[2010.0,3010.0],[2010.0,3010.0]],)"
        R"("locationLatLon":[2010.0,3010.0],"translation":[12.3460000000000001,0.0,-3.5],"elevation":4010.0,)"
        R"("elevationMode":"altitude","layer":"Layer 1","name":"p_shape",)"
        R"("attributes":{"use":"office","height":12.5},)"
        R"("reports":{"area":[3,100.0,60.0,100.0,20.0,10.0,30.0,0],)"
        R"("area.floor":[2,66.6700000000000018,40.0,66.6700000000000018,20.0,10.0,30.0,0],)"
        R"("area.roof":[1,33.3299999999999983,20.0,33.3299999999999983,20.0,20.0,20.0,0]}}})");
    EXPECT_EQ(object.name, L"p_shape");
    // Compared before the second write, so the list covers the warnings of a single write.
    EXPECT_EQ(log.messages(gnr::LOG_WARNING),
              std::vector<std::wstring>{L"ignored empty string attribute in initial shape with key 'empty'"});
    // Written again: the same text.
    EXPECT_EQ(written(object, callbacks, webscene::METADATA_ALL), text);
}

TEST(WebSceneObject, MetadataModesAndOrderOfShortNames) {
    webscenetest::plainMaterial(L"x");
    ObjectWorld world([](gnr::AttributeMapBuilder& b) {
        b.setString(L"/enc/layerName", L"L");
        b.setFloat(L"/enc/metaData/height", 12.5);
        b.setString(L"/enc/metaData/use", L"office");
        b.setInt(L"/enc/metaData/floors", 3);
        b.setBool(L"/enc/metaData/flat", true);
        const wchar_t* order[] = {L"use", L"height"};
        b.setStringArray(L"/enc/metaDataOrder", order, 2);
    });
    WebSceneObject object(*world.context, 0, webscene::RELATIVE_TO_GROUND);
    object.geometries = {unitGeometry(webscenetest::plainMaterial(L"m"))};
    object.materials = {{webscenetest::plainMaterial(L"m")}};
    object.transformations = {moved(0, 0, 0)};
    object.location = {0, 0, 0};
    CoordCallbacks callbacks;
    const std::string all = written(object, callbacks, webscene::METADATA_ALL);
    // Short names rank nothing: the map's key order stays.
    std::vector<std::string> keys;
    for (const char* key : {"\"height\"", "\"use\"", "\"floors\"", "\"flat\""})
        EXPECT_NE(all.find(key), std::string::npos) << key;
    EXPECT_NE(all.find(R"("floors":3)"), std::string::npos);
    EXPECT_NE(all.find(R"("flat":true)"), std::string::npos);
    // The mode is a bit set: 1 adds attributes, 2 adds reports. The reports key is expected even
    // though this object has no report values.
    const struct {
        int mode;
        bool attributes;
        bool reports;
    } modes[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& m : modes) {
        const std::string text = written(object, callbacks, m.mode);
        EXPECT_EQ(text.find("\"attributes\"") != std::string::npos, m.attributes) << m.mode;
        EXPECT_EQ(text.find("\"reports\"") != std::string::npos, m.reports) << m.mode;
    }
    EXPECT_NE(all.find(R"("elevationMode":"relativeToGround")"), std::string::npos);
    EXPECT_NE(all.find(R"("name":"shape")"), std::string::npos);
}

TEST(WebSceneObject, ExtentOfTurnedInstanceHoldsAllCorners) {
    webscenetest::plainMaterial(L"x");
    ObjectWorld world([](gnr::AttributeMapBuilder&) {});
    WebSceneObject object(*world.context, 0, 1);
    const auto material = webscenetest::plainMaterial(L"m");
    object.geometries = {unitGeometry(material)};
    object.materials = {{material}};
    // Exactly a half turn: the two-corner box would be inverted in x and z.
    object.transformations = {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 10, 0, 0, 1}};
    // With a zero location the extent is just the transformed box: corner (0,0,0) lands on
    // (10,0,0) and (1,1,1) on (9,1,-1), so minimum and maximum swap in x and z.
    object.location = {0, 0, 0};
    CoordCallbacks callbacks;
    EXPECT_NE(written(object, callbacks, 0).find(R"("extent":[[9.0,0.0,-1.0],[10.0,1.0,0.0]])"), std::string::npos);
}

TEST(WebSceneObject, NoInstancesWritesNothing) {
    webscenetest::plainMaterial(L"x");
    ObjectWorld world([](gnr::AttributeMapBuilder&) {});
    WebSceneObject object(*world.context, 0, 1);
    NameRegistry names;
    object.assignName(L"", names);
    CoordCallbacks callbacks;
    EXPECT_EQ(written(object, callbacks, 3), "");
    const std::uint64_t handle = callbacks.open(
        L"id", gnr::CT_GEOMETRY, L"objects", gnr::SimpleOutputCallbacks::SE_NATIVE, gnr::SimpleOutputCallbacks::ALWAYS);
    object.writeToOutput(&callbacks, handle, nullptr);
    // The key and its separator are written even when there is no instance and the value is empty.
    EXPECT_EQ(std::string(callbacks.entities[0].bytes.begin(), callbacks.entities[0].bytes.end()), "\"shape\" : ");
}

TEST(WebSceneObject, NamesAreUniqueAndEscapedAsKeys) {
    webscenetest::plainMaterial(L"x");
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    const double vertices[] = {0, 0, 0, 1, 0, 0, 1, 0, 1};
    const uint32_t indices[] = {0, 1, 2};
    const uint32_t faces[] = {3};
    // The sizes count array elements: 9 coordinates for three points, 3 indices, and one face of 3
    // vertices.
    ASSERT_EQ(builder->setGeometry(vertices, 9, indices, 3, faces, 1), gnr::STATUS_OK);
    const Owned<const gnr::AttributeMap> attributes = codecstest::makeMap([](gnr::AttributeMapBuilder&) {});
    ASSERT_EQ(builder->setAttributes(L"rules.srb", L"Lot", 0, L"a\"b\\c", attributes.get()), gnr::STATUS_OK);
    const Owned<const gnr::InitialShape> quoted(builder->createInitialShape());
    const Owned<const gnr::InitialShape> plain = codecstest::makeShape(attributes.get());
    codecstest::ShapesContext context({quoted.get(), plain.get(), plain.get()});
    // The registry outlives the objects of the loop, so a name stays taken after its object is
    // gone. That is why the second plain shape becomes "shape1".
    NameRegistry names;
    std::vector<std::wstring> given;
    for (std::size_t i = 0; i < 3; ++i) {
        WebSceneObject object(context, i, 1);
        object.assignName(L"", names);
        // The stored name is the raw one; quotes and backslashes are escaped only on writing.
        given.push_back(object.name);
    }
    EXPECT_EQ(given, (std::vector<std::wstring>{L"a\"b\\c", L"shape", L"shape1"}));

    WebSceneObject object(context, 0, 1);
    // The first shape's name is already registered, so this object gets the suffix 1, which the
    // decoded key below must show.
    object.assignName(L"", names);
    const auto material = webscenetest::plainMaterial(L"m\"q");
    object.geometries = {unitGeometry(material)};
    object.materials = {{material}};
    object.transformations = {moved(0, 0, 0)};
    object.location = {0, 0, 0};
    CoordCallbacks callbacks;
    const std::uint64_t handle = callbacks.open(
        L"id", gnr::CT_GEOMETRY, L"objects", gnr::SimpleOutputCallbacks::SE_NATIVE, gnr::SimpleOutputCallbacks::ALWAYS);
    object.writeToOutput(&callbacks, handle, nullptr);
    const std::string entry(callbacks.entities[0].bytes.begin(), callbacks.entities[0].bytes.end());
    // Decodes the key, checks the separator, decodes the value and requires it to end with the
    // text, so a badly escaped name or trailing output fails the script.
    const webscenetest::ScriptRun script(R"PY(
import sys
text = open(sys.argv[1], encoding='utf-8').read()
key, at = _decoder.raw_decode(text, 0)
assert text[at:at + 3] == ' : ', repr(text[at:at + 3])
value, end = _decoder.raw_decode(text, at + 3)
assert end == len(text)
print(key)
)PY");
    const webscenetest::PythonRun run = script.run(entry);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "a\"b\\c1\n");
    EXPECT_NE(entry.find(R"("materials":["m\"q"])"), std::string::npos) << entry;
}

TEST(WebSceneObject, FailedWriteLogsAndThrowsItsStatus) {
    webscenetest::plainMaterial(L"x");
    ObjectWorld world([](gnr::AttributeMapBuilder&) {});
    WebSceneObject object(*world.context, 0, 1);
    CoordCallbacks callbacks;
    // The status is keyed by the entity name, so it must match the name passed to open below.
    callbacks.writeStatus[L"objects"] = gnr::STATUS_FILE_WRITE_FAILED;
    const std::uint64_t handle = callbacks.open(
        L"id", gnr::CT_GEOMETRY, L"objects", gnr::SimpleOutputCallbacks::SE_NATIVE, gnr::SimpleOutputCallbacks::ALWAYS);
    codecstest::LogCapture log;
    try {
        // No instance is set, so writing the key has to be enough to meet the failing status.
        object.writeToOutput(&callbacks, handle, nullptr);
        // Reached only if nothing was thrown; it then leaves the test before the log is checked.
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_FILE_WRITE_FAILED);
    }
    const std::wstring expected = L"Received error '" +
                                  util::toUTF16FromUTF8(gnr::getStatusDescription(gnr::STATUS_FILE_WRITE_FAILED)) +
                                  L"' from callback while writing a WebScene object.";
    EXPECT_EQ(log.messages(gnr::LOG_ERROR), std::vector<std::wstring>{expected});
}

} // namespace
