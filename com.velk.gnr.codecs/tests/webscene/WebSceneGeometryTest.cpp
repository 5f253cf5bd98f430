// Web scene geometry JSON: face groups, index lists and vertex attributes byte for byte, the
// base64 forms, status 48 for faces that are not triangles, the usage map, and an independent
// reader in Python (json, base64, struct) over a mesh of a few thousand triangles.

#include "WebSceneTestSupport.h"

#include "common/JsonWriter.h"
#include "webscene/WebSceneGeometry.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using webscenetest::PYTHON_GEOMETRY_READER;
using webscenetest::PYTHON_STRICT_JSON;
using webscenetest::runPython;
using webscenetest::writeText;

// One polygon of a test mesh. The index lists run parallel, corner by corner, and an empty normals
// or uvs list means that the face carries none of that kind.
struct Face {
    std::vector<std::uint32_t> vertices;
    std::uint32_t material = 0;
    std::vector<std::uint32_t> normals;
    std::vector<std::uint32_t> uvs; // in uvSet
};

// Describes a mesh as flat arrays: three doubles per vertex and per normal, two per UV pair. The
// tests fill it by position, so the order of the members is part of its use.
struct MeshSpec {
    std::vector<double> vertices;
    std::vector<double> normals;
    std::vector<double> uvs;
    // The set that receives uvs. A value of 1 leaves set 0 without coordinates, which one case
    // below relies on.
    std::uint32_t uvSet = 0;
    std::vector<Face> faces;
    // How many materials the mesh gets. The material index of a face has to stay below this
    // number.
    std::size_t materials = 1;
};

// Turns a spec into a shared mesh, through the builder when there are faces and through the
// payload otherwise. The payload branch does not look at uvSet, so a spec without faces has to use
// set 0.
std::shared_ptr<gnrx::Mesh> makeMesh(const MeshSpec& spec) {
    if (spec.faces.empty()) {
        // The builder refuses a mesh without faces; the payload takes one.
        auto payload = std::make_unique<gnrx::Mesh::Payload>();
        payload->name = L"empty";
        // The payload holds its coordinates as consecutive arrays, vertices first, then normals,
        // with the UV arrays appended after them.
        payload->coords = {spec.vertices, spec.normals};
        if (!spec.uvs.empty())
            payload->coords.insert(payload->coords.end(), {spec.uvs, {0, 0, 1, 1}});
        return gnrx::Mesh::Payload::build(std::move(payload), {});
    }
    gnrx::MeshBuilder builder;
    builder.setName(L"mesh");
    // The materials are named m0, m1 and so on, so that a change of material index between faces
    // is a change to a different material.
    for (std::size_t m = 0; m < spec.materials; ++m)
        builder.addMaterial(webscenetest::plainMaterial(L"m" + std::to_wstring(m)));
    builder.addVertexCoords(spec.vertices);
    builder.addNormalCoords(spec.normals);
    if (!spec.uvs.empty())
        builder.addUVCoords(spec.uvSet, spec.uvs);
    for (const Face& face : spec.faces) {
        // The UV lists are addressed by set number, so the vector has to reach up to uvSet. For
        // set 1 it holds two lists and list 0 stays empty; without UV coordinates it holds none.
        std::vector<std::vector<std::uint32_t>> uvLists(spec.uvs.empty() ? 0 : spec.uvSet + 1);
        if (!uvLists.empty())
            uvLists[spec.uvSet] = face.uvs;
        builder.addFace(face.vertices, {}, face.material, face.normals, uvLists);
    }
    return builder.createSharedAndReset();
}

// Writes one mesh and returns the bare JSON. The false before the null usage map leaves out the
// key "g" and lets faces with more than three corners through; the tests that pass true get the
// key and, for a quad, an exception.
std::string geometryText(const std::shared_ptr<gnrx::Mesh>& mesh, bool base64) {
    JsonWriter writer;
    writeWebSceneGeometry(mesh, "g", base64, writer, false, nullptr);
    return writer.getString();
}

const std::vector<double> TRIANGLE = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// One normal shared by the three corners, which is why the expected normal indices read 0,0,0
// while positions and UVs read 0,1,2.
const std::vector<double> UP = {0, 0, 1};
const std::vector<double> UVS = {0, 0, 1, 0, 0, 1};
// The expected text of the coordinates above. Whole numbers keep a decimal part, so 1 is written
// as 1.0.
const char* const TRIANGLE_DATA = R"("position":{"data":[0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0,0.0],"size":3})";
const char* const UP_DATA = R"("normal":{"data":[0.0,0.0,1.0],"size":3})";
const char* const UV_DATA = R"("uv0":{"data":[0.0,0.0,1.0,0.0,0.0,1.0],"size":2})";

// A face over the corners 0, 1, 2 of TRIANGLE. Switching normals or uvs off gives an empty index
// list, while the mesh may still hold the coordinates.
Face tri(std::uint32_t material, bool normals = true, bool uvs = true) {
    return Face{{0, 1, 2},
                material,
                normals ? std::vector<std::uint32_t>{0, 0, 0} : std::vector<std::uint32_t>{},
                uvs ? std::vector<std::uint32_t>{0, 1, 2} : std::vector<std::uint32_t>{}};
}

// A face of as many corners as there are vertices in the list, without normals and UVs. The tests
// use it with three, four and five corners.
Face quad(std::vector<std::uint32_t> vertices, std::uint32_t material) {
    return Face{std::move(vertices), material, {}, {}};
}

// Puts the fixed envelope around face groups and attributes that are already JSON text. Empty
// faces give "faces":[].
std::string geometry(const std::string& faces, const std::string& attributes) {
    return R"({"type":"standard","params":{"faces":[)" + faces + R"(],"vertexAttr":{)" + attributes + "}}}";
}

std::string group(const std::string& indices) {
    return R"({"type":"triangle","indices":{)" + indices + "}}";
}

// The indices of a group that holds one complete tri().
const std::string ONE = R"("position":[0,1,2],"normal":[0,0,0],"uv0":[0,1,2])";

struct GeometryCase {
    const char* name;
    MeshSpec mesh;
    std::string text;
};

// Compares whole texts, so member order, commas and number format count too. Groups follow runs of
// equal material and are not merged by material: 0 0 1 0 gives a first group with six indices and
// two more with three each. Missing normals leave an empty "normal" list, whereas missing UVs
// leave out "uv0" altogether.
TEST(WebSceneGeometry, GroupsListsAndAttributesByteForByte) {
    const std::string all = std::string(TRIANGLE_DATA) + "," + UP_DATA + "," + UV_DATA;
    const std::vector<GeometryCase> cases = {
        {"material runs 0 0 1 0 make three groups", MeshSpec{TRIANGLE, UP, UVS, 0, {tri(0), tri(0), tri(1), tri(0)}, 2},
         geometry(group(R"("position":[0,1,2,0,1,2],"normal":[0,0,0,0,0,0],"uv0":[0,1,2,0,1,2])") + "," + group(ONE) +
                      "," + group(ONE),
                  all)},
        {"no normals", MeshSpec{TRIANGLE, {}, UVS, 0, {tri(0, false)}, 1},
         geometry(group(R"("position":[0,1,2],"normal":[],"uv0":[0,1,2])"),
                  std::string(TRIANGLE_DATA) + R"(,"normal":{"data":[],"size":3},)" + UV_DATA)},
        {"no UV set", MeshSpec{TRIANGLE, UP, {}, 0, {tri(0, true, false)}, 1},
         geometry(group(R"("position":[0,1,2],"normal":[0,0,0])"), std::string(TRIANGLE_DATA) + "," + UP_DATA)},
        {"UV set 0 empty, set 1 used", MeshSpec{TRIANGLE, UP, UVS, 1, {tri(0)}, 1},
         geometry(group(R"("position":[0,1,2],"normal":[0,0,0])"), std::string(TRIANGLE_DATA) + "," + UP_DATA)},
        {"a group without UV indices", MeshSpec{TRIANGLE, UP, UVS, 0, {tri(0), tri(1, true, false)}, 2},
         geometry(group(ONE) + "," + group(R"("position":[0,1,2],"normal":[0,0,0])"), all)},
        {"no faces", MeshSpec{TRIANGLE, UP, UVS, 0, {}, 1}, geometry("", all)},
        {"a quad and a pentagon add up to 9 indices",
         MeshSpec{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 2, 0},
                  {},
                  {},
                  0,
                  {quad({0, 1, 2, 3}, 0), quad({0, 1, 4, 2, 3}, 0)},
                  1},
         geometry(group(R"("position":[0,1,2,3,0,1,4,2,3],"normal":[])"),
                  R"("position":{"data":[0.0,0.0,0.0,1.0,0.0,0.0,1.0,1.0,0.0,0.0,1.0,0.0,0.5,2.0,0.0],"size":3},)"
                  R"("normal":{"data":[],"size":3})")},
    };
    // The trace names the case in a failure, since the compared texts look much alike.
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<gnrx::Mesh> mesh = makeMesh(c.mesh);
        EXPECT_EQ(geometryText(mesh, false), c.text);
    }

    // In base64 an empty list is the empty string, in the groups and in the attributes.
    const std::string noNormals =
        geometryText(makeMesh(MeshSpec{TRIANGLE, {}, {}, 0, {tri(0, false, false)}, 1}), true);
    // Indices are packed as 32-bit little-endian integers: 0, 1, 2 make 12 bytes and so 16
    // characters. The nine position floats make 36 bytes and 48 characters.
    EXPECT_EQ(noNormals, geometry(group(R"("position":"AAAAAAEAAAACAAAA","normal":"")"),
                                  R"("position":{"data":"AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA","size":3},)"
                                  R"("normal":{"data":"","size":3})"));
}

// The triangle and the quad have different materials and so fall into different groups. The first
// group is therefore complete before the quad in the second one raises the exception.
TEST(WebSceneGeometry, FacesThatAreNotTrianglesRaiseIllegalGeometry) {
    const MeshSpec withQuad{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},        {}, {}, 0,
                            {quad({0, 1, 2}, 0), quad({0, 1, 2, 3}, 1)}, 2};
    // Declared outside the try block, because the text written up to the exception is examined
    // afterwards.
    JsonWriter writer;
    try {
        writeWebSceneGeometry(makeMesh(withQuad), "g", false, writer, true, nullptr);
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_GEOMETRY);
        EXPECT_STREQ(e.what(), "Illegal geometry.");
    }
    // What was written before stays: the key, the first group and the start of the second.
    EXPECT_EQ(std::string(writer.getString()), R"("g"{"type":"standard","params":{"faces":[)" +
                                                   group(R"("position":[0,1,2],"normal":[])") +
                                                   R"(,{"type":"triangle","indices":{)");
}

// The writer fills in the name and face count of a usage entry and must leave the counts that
// others put there. One mesh has an entry beforehand, the other gets its entry from the write.
TEST(WebSceneGeometry, UsageMapGetsNameAndFaceCountAndKeepsUseCounts) {
    const std::shared_ptr<gnrx::Mesh> mesh = makeMesh(MeshSpec{TRIANGLE, UP, UVS, 0, {tri(0), tri(1)}, 2});
    const std::shared_ptr<gnrx::Mesh> other = makeMesh(MeshSpec{TRIANGLE, UP, UVS, 0, {tri(0)}, 1});
    GeometryUsageMap usage;
    usage[mesh].objectUses = 3;
    usage[mesh].materialUses[L"p_m0"] = 2;
    JsonWriter writer;
    // Two keyed geometries go into one object here, so the writer needs an open object to place
    // the colons and the comma between them.
    writer.StartObject();
    writeWebSceneGeometry(mesh, "first", true, writer, true, &usage);
    writeWebSceneGeometry(other, "second", true, writer, true, &usage);
    writer.EndObject();
    // Has to come before the lookups of the second mesh below, because operator[] would itself
    // insert a missing entry and hide that the writer had not made one.
    ASSERT_EQ(usage.size(), 2u);
    EXPECT_EQ(std::wstring(usage[mesh].meshName), L"mesh");
    EXPECT_EQ(usage[mesh].meshName, mesh->getName().c_str());
    EXPECT_EQ(usage[mesh].faceCount, 2);
    EXPECT_EQ(usage[mesh].objectUses, 3);
    EXPECT_EQ(usage[mesh].materialUses, (std::map<std::wstring, int>{{L"p_m0", 2}}));
    EXPECT_EQ(usage[other].faceCount, 1);
    EXPECT_EQ(usage[other].objectUses, 0);
    EXPECT_TRUE(usage[other].materialUses.empty());
    const std::string text = writer.getString();
    // Searching backwards from position 0 can match at the start of the text and nowhere else, so
    // this tests a prefix.
    EXPECT_EQ(text.rfind(R"({"first":{"type":"standard")", 0), 0u) << text;
    EXPECT_NE(text.find(R"(},"second":{"type":"standard")"), std::string::npos) << text;
}

TEST(WebSceneGeometry, Base64Vectors) {
    EXPECT_EQ(encodeFloatsBase64(TRIANGLE), "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA");
    EXPECT_EQ(encodeFloatsBase64({}), "");
    // 0.1 narrows to the float 0x3DCCCCCD, little-endian CD CC CC 3D.
    EXPECT_EQ(encodeFloatsBase64({0.1}), "zczMPQ==");
    // Narrowing rounds to nearest: 1 + 2^-24 + 2^-30 lies above the halfway point, 0x3F800001.
    EXPECT_EQ(encodeFloatsBase64({1.0 + std::ldexp(1.0, -24) + std::ldexp(1.0, -30)}), "AQCAPw==");
    // The same 0.1 now goes through the whole geometry writer: base64 carries the narrowed float,
    // while the plain form prints the double as 0.1.
    const std::shared_ptr<gnrx::Mesh> mesh =
        makeMesh(MeshSpec{{0.1, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {}, 0, {tri(0, false, false)}, 1});
    EXPECT_NE(geometryText(mesh, true).find(R"("position":{"data":"zczMPQAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA")"),
              std::string::npos);
    EXPECT_NE(geometryText(mesh, false).find(R"("position":{"data":[0.1,0.0,0.0,1.0,)"), std::string::npos);
}

// A mesh of 3,000 triangles with random coordinates, normals and UVs in six runs of two
// materials, read by Python from the layout alone, in both forms.
TEST(WebSceneGeometry, PythonReaderAgreesWithTheMeshInBothForms) {
    // 3000 / 500 gives six runs, each with 500 * 3 = 1500 corner indices. These are the group
    // count and group size that the script is told to expect.
    constexpr std::uint32_t TRIANGLES = 3000, RUN = 500;
    // A fixed seed makes a failing run repeatable with the same library.
    std::mt19937 random(108);
    std::uniform_real_distribution<double> coordinate(-250.0, 250.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    MeshSpec spec;
    spec.materials = 2;
    for (std::uint32_t i = 0; i < TRIANGLES * 3; ++i) {
        for (int k = 0; k < 3; ++k)
            spec.vertices.push_back(coordinate(random));
        // An angle and a height z give a normal of length one, because the other two components
        // are scaled by sqrt(1 - z * z).
        const double a = unit(random) * 6.283185307179586, z = unit(random) * 2 - 1, r = std::sqrt(1 - z * z);
        spec.normals.insert(spec.normals.end(), {r * std::cos(a), r * std::sin(a), z});
        spec.uvs.insert(spec.uvs.end(), {unit(random), unit(random)});
    }
    // 7919 shares no factor with 3000, so each triangle is taken exactly once: t = 1 gives 7919 %
    // 3000 = 1919 and base 5757. The largest product, 2999 * 7919, fits well into 32 bits.
    for (std::uint32_t t = 0; t < TRIANGLES; ++t) {
        // Indices shuffled a little so the lists are not the identity.
        const std::uint32_t base = (t * 7919u) % TRIANGLES * 3;
        const std::vector<std::uint32_t> corners = {base, base + 1, base + 2};
        // The material alternates with each run: triangles 0 to 499 have material 0, 500 to 999
        // material 1, 1000 to 1499 material 0 again. Normals and UVs use the same indices as the
        // positions.
        spec.faces.push_back(Face{corners, (t / RUN) % 2, corners, corners});
    }
    const std::shared_ptr<gnrx::Mesh> mesh = makeMesh(spec);
    ASSERT_EQ(mesh->getFaceCount(), TRIANGLES);

    double minimum[3], maximum[3], sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        // The start values lie at the opposite ends of the range, so the first coordinate replaces
        // both. The upper bound starts at -max() because min() of a double is the smallest
        // positive normal value.
        minimum[k] = std::numeric_limits<double>::max();
        maximum[k] = -std::numeric_limits<double>::max();
    }
    const std::vector<double>& coords = mesh->getVertexCoords();
    for (std::size_t i = 0; i < coords.size(); ++i) {
        minimum[i % 3] = std::min(minimum[i % 3], coords[i]);
        maximum[i % 3] = std::max(maximum[i % 3], coords[i]);
        sum += coords[i];
    }
    gnrtest::TempDir dir;
    writeText(dir / "plain.json", geometryText(mesh, false));
    writeText(dir / "base64.json", geometryText(mesh, true));
    char facts[512];
    // The script reads these twelve fields by position: five counts, three minima, three maxima,
    // the sum. %a writes hexadecimal floats, which float.fromhex restores without rounding.
    std::snprintf(facts, sizeof facts, "%zu %zu %zu %u %u %a %a %a %a %a %a %a\n", coords.size() / 3,
                  mesh->getVertexNormalsCoords().size() / 3, mesh->getUVCoords(0).size() / 2, TRIANGLES / RUN, RUN * 3,
                  minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2], sum);
    writeText(dir / "facts.txt", facts);

    // The plain form has to match the extremes exactly, while base64 is given room for the
    // narrowing to 32-bit floats. At the end the plain values, narrowed in Python, must equal the
    // base64 values one by one.
    const std::string script = std::string(PYTHON_STRICT_JSON) + PYTHON_GEOMETRY_READER + R"PY(
import sys, os, struct
folder = sys.argv[1]
f = open(os.path.join(folder, 'facts.txt')).read().split()
vertices, normals, uvs, groups, per_group = (int(x) for x in f[:5])
lo = [float.fromhex(x) for x in f[5:8]]
hi = [float.fromhex(x) for x in f[8:11]]
total = float.fromhex(f[11])
def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]
read = {}
for form in ('plain', 'base64'):
    g = read_geometry(strict_loads(open(os.path.join(folder, form + '.json'), 'rb').read().decode('utf-8')))
    assert len(g['groups']) == groups, (form, len(g['groups']))
    pos, size = g['attrs']['position']
    assert size == 3 and len(pos) == 3 * vertices, (form, len(pos))
    nor, size = g['attrs']['normal']
    assert size == 3 and len(nor) == 3 * normals
    uv, size = g['attrs']['uv0']
    assert size == 2 and len(uv) == 2 * uvs
    for group in g['groups']:
        for name, count in (('position', vertices), ('normal', normals), ('uv0', uvs)):
            assert len(group[name]) == per_group, (form, name, len(group[name]))
            assert all(i < count for i in group[name]), (form, name)
    tol = 1e-6 if form == 'base64' else 0.0
    for k in range(3):
        axis = pos[k::3]
        assert abs(min(axis) - lo[k]) <= tol * 250 and abs(max(axis) - hi[k]) <= tol * 250, (form, k)
    s = sum(float(x) for x in pos)
    assert abs(s - total) <= (len(pos) * 250 * 2 ** -24 if form == 'base64' else 1e-6), (form, s, total)
    read[form] = g
plain, b64 = read['plain'], read['base64']
assert plain['groups'] == b64['groups']
for name in ('position', 'normal', 'uv0'):
    assert [f32(float(x)) for x in plain['attrs'][name][0]] == b64['attrs'][name][0], name
print('ok')
)PY";
    writeText(dir / "read.py", script);
    const webscenetest::PythonRun run = runPython(dir / "read.py", {dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The exact output shows that the script got as far as its last line, which the exit code
    // alone would not.
    EXPECT_EQ(run.output, "ok\n");
}

} // namespace
