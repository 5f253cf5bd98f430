/*
 * Builds small nodes, lets their mesh write its geometry buffer into a recording writer, and reads
 * the values back at the offsets of the mesh's layout. The buffer holds a header of two counts,
 * then one block per vertex attribute, then the feature ids and face ranges. Texture regions come
 * from the node's material, so its texture has to be made before the buffer is written with them.
 * The JSON descriptions are compared as text, and a Python reader that computes the offsets by
 * itself checks buffer, description and source triangles against each other.
 */
#include "NodeContentSupport.h"

#include "scenelayer/BinaryTexture.h"
#include "scenelayer/FeatureData.h"
#include "scenelayer/GZipWriter.h"

#include "common/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace {

using namespace nodetest;

// Runs the body on a fresh writer and returns its text. Functions that write only members need a
// body that opens and closes the object around them.
std::string jsonOf(const std::function<void(JsonWriter&)>& body) {
    JsonWriter json;
    body(json);
    return std::string(json.getString(), json.getSize());
}

// The buffer the node writes, with its regions (the node's atlas).
struct Written {
    // Logging is on, because the mesh adds statistics to its member only then.
    RecordingWriter writer{true};
    std::vector<std::uint8_t> bytes;
    // Points into the writer's recorded member, so it holds only while this struct lives and
    // nothing more is written through the writer.
    const i3s::StatisticsList* statistics = nullptr;
};

// Writes the node's buffer and keeps its bytes and statistics. A failed ASSERT returns from this
// helper only, not from the calling test.
void writeBuffer(Node& n, Written& w) {
    // The region map belongs to the texture, so the texture must exist before the next line reads
    // it.
    n.material->ensureTexture();
    n.mesh->writeGeometryBuffer(w.writer, n.material->texture->getRegionMap());
    ASSERT_EQ(w.writer.members.size(), 1u);
    const auto& m = w.writer.members[0];
    EXPECT_EQ(m.path, L"nodes/0/geometries/0.bin");
    EXPECT_TRUE(m.compress);
    EXPECT_FALSE(m.text);
    w.bytes = m.bytes;
    w.statistics = &m.statistics;
}

TEST(GeometryBufferTest, OneTriangleLayoutAndPositions) {
    Scene s;
    Node n = makeNode(s.store, {{1, 1, {triangle()}, {makeMaterial()}}});
    Written w;
    writeBuffer(n, w);
    // Three vertices and one feature: 8 bytes of header, 36 of positions, 36 of normals, 24 of
    // UVs, 12 of colours, 24 of regions, 8 of feature id and 8 of face range make 156.
    ASSERT_EQ(w.bytes.size(), 156u);
    EXPECT_EQ(readAt<std::uint32_t>(w.bytes, 0), 3u);
    EXPECT_EQ(readAt<std::uint32_t>(w.bytes, 4), 1u);
    const i3s::GeometryBufferLayout& l = n.mesh->getLayout();
    const std::uint64_t offsets[] = {l.positionOffset, l.normalOffset,    l.uv0Offset,      l.colorOffset,
                                     l.regionOffset,   l.featureIdOffset, l.faceRangeOffset};
    const std::uint64_t expected[] = {8, 44, 80, 104, 116, 140, 148};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(offsets[i], expected[i]) << i;
    EXPECT_EQ(readAt<std::uint64_t>(w.bytes, 140), 1u);
    // Face ranges include both ends, so a single face is 0 to 0.
    EXPECT_EQ(readAt<std::uint32_t>(w.bytes, 148), 0u);
    EXPECT_EQ(readAt<std::uint32_t>(w.bytes, 152), 0u);

    // Converted points minus the converted box centre; normals converted.
    const auto& c = n.node->getOBB().getCenter();
    // The box centre is in scene coordinates and goes through the same conversion as the points.
    // The subtraction then happens in doubles, before the cast to float, which keeps precision
    // when the converted coordinates are large.
    util::Vector3d origin;
    s.coordinates.transformPoint(origin, {c[0], c[1], c[2]});
    const double scene[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    for (int v = 0; v < 3; ++v) {
        util::Vector3d p;
        s.coordinates.transformPoint(p, {scene[v][0], scene[v][1], scene[v][2]});
        EXPECT_FLOAT_EQ(readAt<float>(w.bytes, 8 + 12 * v), static_cast<float>(p.x - origin.x));
        EXPECT_FLOAT_EQ(readAt<float>(w.bytes, 12 + 12 * v), static_cast<float>(p.y - origin.y));
        EXPECT_FLOAT_EQ(readAt<float>(w.bytes, 16 + 12 * v), static_cast<float>(p.z - origin.z));
        // (0, 1, 0) becomes (0, 0, 1) in the default frame.
        EXPECT_FLOAT_EQ(readAt<float>(w.bytes, 44 + 12 * v), 0.0f);
        EXPECT_FLOAT_EQ(readAt<float>(w.bytes, 48 + 12 * v), 0.0f);
        EXPECT_FLOAT_EQ(readAt<float>(w.bytes, 52 + 12 * v), 1.0f);
    }
    EXPECT_NE(origin.x, 0.0); // the centre really moves the points
}

TEST(GeometryBufferTest, FaceRangesByFeature) {
    Scene s;
    const auto m = makeMaterial();
    // A range is the first and last face of a feature, both included, counted over the whole
    // buffer. With 2, 0 and 5 faces the features get 0 to 1, 2 to 1 and 2 to 6: an empty feature
    // ends one before it starts. When the empty feature comes first, its end of 0 - 1 wraps to
    // 4294967295 in 32 bits.
    struct Case {
        std::vector<std::size_t> faces;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    } cases[] = {
        {{2, 0, 5}, {{0, 1}, {2, 1}, {2, 6}}},
        {{0, 3}, {{0, 4294967295u}, {0, 2}}},
    };
    for (const Case& c : cases) {
        // A count of 0 becomes a part with a null mesh. Its feature still gets an id and a range
        // in the buffer.
        std::vector<Part> parts;
        for (std::size_t i = 0; i < c.faces.size(); ++i)
            parts.push_back({i + 1, i + 1, {c.faces[i] == 0 ? nullptr : triangles(c.faces[i], 10.0 * i)}, {m}});
        Node n = makeNode(s.store, parts);
        Written w;
        writeBuffer(n, w);
        const i3s::GeometryBufferLayout& l = n.mesh->getLayout();
        ASSERT_EQ(w.bytes.size(), l.getTotalSize());
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            // Ids take 8 bytes each, and so does each range, as two 32-bit numbers. The index i is
            // the feature's place in the buffer, while its id is i + 1.
            EXPECT_EQ(readAt<std::uint64_t>(w.bytes, l.featureIdOffset + 8 * i), i + 1);
            EXPECT_EQ(readAt<std::uint32_t>(w.bytes, l.faceRangeOffset + 8 * i), c.ranges[i].first) << i;
            EXPECT_EQ(readAt<std::uint32_t>(w.bytes, l.faceRangeOffset + 8 * i + 4), c.ranges[i].second) << i;
            // This lookup takes the feature id, not the index; the list checked after the loop is
            // in buffer order.
            EXPECT_EQ(n.mesh->getFeatureFaceRange(i + 1), c.ranges[i]);
        }
        EXPECT_EQ(n.mesh->getFeatureFaceRanges(), c.ranges);
    }
}

TEST(GeometryBufferTest, UVsRegionsAndColours) {
    Scene s;
    const auto plain = makeMaterial(colored({0.999, 1.5, -0.2}, 0.5));
    // Mesh 1 without UVs; mesh 2 with UVs on its first face and four UV indices on its second.
    const auto noUVs = triangle();
    const auto mixed = rawMesh({0, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, -1}, {{0, 1, 2}, {1, 3, 2}},
                               {0.1, 0.2, 0.9, 0.2, 0.1, 0.8, 0.9, 0.8}, {{0, 1, 2}, {1, 3, 2, 0}});
    Node n = makeNode(s.store, {{1, 1, {noUVs, mixed}, {plain, plain}}});
    Written w;
    writeBuffer(n, w);
    const i3s::GeometryBufferLayout& l = n.mesh->getLayout();
    ASSERT_EQ(l.faceCount, 3u);
    const auto& regions = n.material->texture->getRegionMap();
    // All pairs use the same material and share one region.
    ASSERT_EQ(regions.size(), 1u);
    const auto& r = regions.begin()->second;
    // Minimums are rounded up and maximums down, so the 16-bit region never reaches beyond the
    // exact one: 0.25 is 16383.75 and becomes 16384, 0.75 is 49151.25 and becomes 49151. The v
    // bounds are mirrored, so the lower one comes from vMax.
    const std::uint16_t region[4] = {static_cast<std::uint16_t>(std::ceil(r.uMin * 65535)),
                                     static_cast<std::uint16_t>(std::ceil((1 - r.vMax) * 65535)),
                                     static_cast<std::uint16_t>(std::floor(r.uMax * 65535)),
                                     static_cast<std::uint16_t>(std::floor((1 - r.vMin) * 65535))};
    // Vertices are not shared between faces, so three faces give nine. Vertices 0 to 2 are the
    // mesh without UVs, 3 to 5 the first face of the mixed mesh, and 6 to 8 its second face, whose
    // four UV indices do not match its three vertices.
    for (std::uint64_t v = 0; v < 9; ++v) {
        const float u0 = readAt<float>(w.bytes, l.uv0Offset + 8 * v);
        const float v0 = readAt<float>(w.bytes, l.uv0Offset + 8 * v + 4);
        if (v >= 3 && v < 6) { // the face with three UV indices
            const double su[3] = {0.1, 0.9, 0.1};
            const double sv[3] = {0.2, 0.2, 0.8};
            EXPECT_FLOAT_EQ(u0, static_cast<float>((su[v - 3] - r.offsetU) * r.scaleU));
            // The v coordinate changes sign after offset and scale, in keeping with the mirrored
            // region bounds.
            EXPECT_FLOAT_EQ(v0, static_cast<float>(-((sv[v - 3] - r.offsetV) * r.scaleV)));
        } else {
            // Faces without usable UVs get the centre, 0.5 and 0.5, exactly.
            EXPECT_EQ(u0, 0.5f) << v;
            EXPECT_EQ(v0, 0.5f) << v;
        }
        // The region is written for all nine vertices, also for those without usable UVs.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(readAt<std::uint16_t>(w.bytes, l.regionOffset + 8 * v + 2 * k), region[k]) << v << " " << k;
        // Diffuse 0.999 truncates to 254, 1.5 clamps to 255, -0.2 to 0; opacity 0.5 rounds to 128.
        const std::uint8_t expected[4] = {254, 255, 0, 128};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(w.bytes[l.colorOffset + 4 * v + k], expected[k]) << v << " " << k;
    }
}

TEST(GeometryBufferTest, PairsWithoutRegionWriteCentreAndEmptyRegion) {
    Scene s;
    // The mesh does have UVs; only the missing region makes the writer fall back to 0.5.
    const auto mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 0, -1}, {{0, 1, 2}}, {0.1, 0.2, 0.9, 0.2, 0.1, 0.8}, {{0, 1, 2}});
    Node n = makeNode(s.store, {{1, 1, {mesh}, {makeMaterial()}}});
    RecordingWriter writer;
    const i3s::RegionMap none;
    n.mesh->writeGeometryBuffer(writer, none);
    const auto& bytes = writer.members.at(0).bytes;
    const i3s::GeometryBufferLayout& l = n.mesh->getLayout();
    for (std::uint64_t v = 0; v < 3; ++v) {
        EXPECT_EQ(readAt<float>(bytes, l.uv0Offset + 8 * v), 0.5f);
        EXPECT_EQ(readAt<float>(bytes, l.uv0Offset + 8 * v + 4), 0.5f);
        // Reads the four 16-bit region values as one number, which is zero only if all of them
        // are.
        EXPECT_EQ(readAt<std::uint64_t>(bytes, l.regionOffset + 8 * v), 0u);
    }
    // With no region there is no scale to average, and the result is 0 rather than a division by
    // zero.
    EXPECT_EQ(n.mesh->meanTextureScale(none, {256, 256}), 0.0);
}

TEST(GeometryBufferTest, FacesThatAreNotTrianglesAreRefused) {
    Scene s;
    // The first face is a valid triangle, so the message must name face 1, counted from zero.
    const auto quad = makeMesh({0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0, -1}, {{0, 1, 2}, {0, 1, 2, 3}});
    Node n = makeNode(s.store, {{1, 1, {quad}, {makeMaterial()}}});
    RecordingWriter writer;
    try {
        n.mesh->writeGeometryBuffer(writer, i3s::RegionMap());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Geometry buffer: face 1 has 4 vertices and 4 normal indices; only triangles with "
                               "normals are written.");
    }
    // The faces are checked before anything reaches the writer, so a refused mesh leaves no
    // partial member.
    EXPECT_TRUE(writer.members.empty());
}

TEST(GeometryBufferTest, StatisticsWithWriteLog) {
    Scene s;
    // Feature 1 has a mesh of two triangles and a null mesh, feature 2 a single triangle. That
    // makes 3 polygons but only 2 meshes, as the null one is not counted. The initial shapes are
    // given as 7, 3 and reported in ascending order.
    Node n = makeNode(
        s.store,
        {{1, 1, {triangles(2), nullptr}, {makeMaterial(), makeMaterial()}}, {2, 2, {triangle(5)}, {makeMaterial()}}},
        {7, 3});
    Written w;
    writeBuffer(n, w);
    ASSERT_EQ(w.statistics->size(), 1u);
    const i3s::OutputStatistics& st = w.statistics->front();
    EXPECT_TRUE(st.indices.empty());
    EXPECT_EQ(st.contentType, gnr::CT_GEOMETRY);
    EXPECT_EQ(stringOf(*st.statistics, L"Path"), L"nodes/0/geometries/0.bin");
    EXPECT_EQ(stringOf(*st.statistics, L"Initial Shapes"), L"3, 7");
    EXPECT_EQ(st.statistics->getInt(L"Total Polygons"), 3);
    EXPECT_EQ(st.statistics->getInt(L"Total Meshes"), 2);

    // A copy has no initial shapes; without the log there are no statistics.
    i3s::I3sMesh copy(*n.mesh);
    RecordingWriter logged(true);
    copy.writeGeometryBuffer(logged, i3s::RegionMap());
    EXPECT_FALSE(logged.members.at(0).statistics.front().statistics->hasKey(L"Initial Shapes"));
    RecordingWriter quiet(false);
    copy.writeGeometryBuffer(quiet, i3s::RegionMap());
    EXPECT_TRUE(quiet.members.at(0).statistics.empty());
}

TEST(GeometryBufferTest, JsonDescriptions) {
    Scene s;
    Node n = makeNode(s.store, {{1, 1, {triangle()}, {makeMaterial()}}});
    // The offsets are those of the one-triangle layout, so a change to the layout has to show up
    // here as well.
    EXPECT_EQ(jsonOf([&](JsonWriter& j) {
                  j.StartObject();
                  n.mesh->writeGeometryParams(j);
                  j.EndObject();
              }),
              R"({"type":"triangles","topology":"PerAttributeArray","vertexAttributes":{)"
              R"("position":{"byteOffset":8,"count":3,"valueType":"Float32","valuesPerElement":3},)"
              R"("normal":{"byteOffset":44,"count":3,"valueType":"Float32","valuesPerElement":3},)"
              R"("uv0":{"byteOffset":80,"count":3,"valueType":"Float32","valuesPerElement":2},)"
              R"("color":{"byteOffset":104,"count":3,"valueType":"UInt8","valuesPerElement":4},)"
              R"("region":{"byteOffset":116,"count":3,"valueType":"UInt16","valuesPerElement":4}},)"
              R"("featureAttributes":{"id":{"byteOffset":140,"count":1,"valueType":"UInt64","valuesPerElement":1},)"
              R"("faceRange":{"byteOffset":148,"count":1,"valueType":"UInt32","valuesPerElement":2}}})");
    // The schema writes its own object and holds for every node, so it lists types and order but
    // no offsets or counts.
    EXPECT_EQ(jsonOf([](JsonWriter& j) { i3s::writeDefaultGeometrySchema(j); }),
              R"({"geometryType":"triangles","topology":"PerAttributeArray","header":[)"
              R"({"property":"vertexCount","type":"UInt32"},{"property":"featureCount","type":"UInt32"}],)"
              R"("ordering":["position","normal","uv0","color","region"],"vertexAttributes":{)"
              R"("position":{"valueType":"Float32","valuesPerElement":3},)"
              R"("normal":{"valueType":"Float32","valuesPerElement":3},)"
              R"("uv0":{"valueType":"Float32","valuesPerElement":2},)"
              R"("color":{"valueType":"UInt8","valuesPerElement":4},)"
              R"("region":{"valueType":"UInt16","valuesPerElement":4}},)"
              R"("featureAttributeOrder":["id","faceRange"],"featureAttributes":{)"
              R"("id":{"valueType":"UInt64","valuesPerElement":1},)"
              R"("faceRange":{"valueType":"UInt32","valuesPerElement":2}}})");
    // The same attributes go by other names here: region becomes uvRegion and id becomes
    // featureId.
    EXPECT_EQ(jsonOf([](JsonWriter& j) {
                  j.StartObject();
                  for (const auto& row : i3s::vertexAttributes())
                      i3s::writeGeometryBufferAttribute(j, row, "per-vertex");
                  for (const auto& row : i3s::featureAttributes())
                      i3s::writeGeometryBufferAttribute(j, row, "per-feature");
                  j.EndObject();
              }),
              R"({"position":{"type":"Float32","component":3,"binding":"per-vertex"},)"
              R"("normal":{"type":"Float32","component":3,"binding":"per-vertex"},)"
              R"("uv0":{"type":"Float32","component":2,"binding":"per-vertex"},)"
              R"("color":{"type":"UInt8","component":4,"binding":"per-vertex"},)"
              R"("uvRegion":{"type":"UInt16","component":4,"binding":"per-vertex"},)"
              R"("featureId":{"type":"UInt64","component":1,"binding":"per-feature"},)"
              R"("faceRange":{"type":"UInt32","component":2,"binding":"per-feature"}})");
}

// An independent reader written from the layout table gunzips the member the gzip writer stored
// and checks it against the node's "params" and the source triangles.
TEST(GeometryBufferTest, PythonReaderAgreesWithParamsAndSource) {
    sltest::ScopedTempDir dir;
    Scene s;
    // The script expects the colour 127, 63, 255, 191. Diffuse 0.5 is 127.5 and truncates to 127,
    // 0.25 is 63.75 and truncates to 63, and opacity 0.75 is 191.25 and rounds to 191.
    const auto m = makeMaterial(colored({0.5, 0.25, 1.0}, 0.75));
    // The ids 4 and 9 differ from the features' places in the buffer, so a mix-up of the two would
    // fail. Two and three faces give the ranges 0 to 1 and 2 to 4.
    Node n = makeNode(s.store, {{4, 1, {triangles(2)}, {m}}, {9, 2, {triangles(3, 20.0)}, {m}}});
    n.material->ensureTexture();
    auto recording = std::make_unique<RecordingWriter>();
    // Taken before the move, since the gzip writer then owns the recorder; it stays valid as long
    // as gz lives.
    RecordingWriter* inner = recording.get();
    i3s::GZipWriter gz(std::move(recording));
    n.mesh->writeGeometryBuffer(gz, n.material->texture->getRegionMap());
    ASSERT_EQ(inner->members.size(), 1u);
    EXPECT_EQ(inner->members[0].path, L"nodes/0/geometries/0.bin.gz");
    sltest::writeFile(dir.path / "0.bin.gz", inner->members[0].bytes);

    const std::string params = jsonOf([&](JsonWriter& j) {
        j.StartObject();
        n.mesh->writeGeometryParams(j);
        j.EndObject();
    });
    // Expected positions: every converted source vertex minus the converted box centre.
    const auto& c = n.node->getOBB().getCenter();
    util::Vector3d origin;
    s.coordinates.transformPoint(origin, {c[0], c[1], c[2]});
    std::string expected = "[";
    // Walks features, groups and pairs in the order in which the buffer holds their faces; the
    // script compares vertex by vertex and depends on it.
    for (const auto& [feature, groups] : n.mesh->features)
        for (const auto& [group, pairs] : groups)
            for (const auto& pair : pairs) {
                const auto& v = pair.mesh->getVertexCoords();
                for (std::uint32_t f = 0; f < pair.mesh->getFaceCount(); ++f)
                    for (int k = 0; k < 3; ++k) {
                        const std::uint32_t i = pair.mesh->getFaceVertexIndices(f)[k];
                        util::Vector3d p;
                        s.coordinates.transformPoint(p, {v[3 * i], v[3 * i + 1], v[3 * i + 2]});
                        // std::to_string prints six decimals, which is why the script allows a
                        // difference of 1e-4.
                        expected += (expected.size() > 1 ? "," : "") + std::string("[") +
                                    std::to_string(p.x - origin.x) + "," + std::to_string(p.y - origin.y) + "," +
                                    std::to_string(p.z - origin.z) + "]";
                    }
            }
    expected += "]";
    sltest::writeFile(dir.path / "params.json", std::vector<std::uint8_t>(params.begin(), params.end()));
    sltest::writeFile(dir.path / "expected.json", std::vector<std::uint8_t>(expected.begin(), expected.end()));
    // N is the number of triangles, each taking 36 + 36 + 24 + 12 + 24 = 132 bytes of vertex data.
    // Here V is 15 and N is 5, so the ids start at 8 + 660 = 668, the ranges at 684, and the
    // buffer ends at 700. The '<' formats read little-endian values without padding.
    const std::string script = R"(
import gzip, json, struct, sys
d = sys.argv[1]
buf = gzip.open(d + '/0.bin.gz').read()
params = json.load(open(d + '/params.json'))
expected = json.load(open(d + '/expected.json'))
V, F = struct.unpack_from('<II', buf, 0)
N = V // 3
va, fa = params['vertexAttributes'], params['featureAttributes']
table = [('position', 8, 36), ('normal', 8 + 36 * N, 36), ('uv0', 8 + 72 * N, 24), ('color', 8 + 96 * N, 12),
         ('region', 8 + 108 * N, 24)]
for name, offset, per_face in table:
    assert va[name]['byteOffset'] == offset, name
    assert va[name]['count'] == V, name
fid = 8 + 132 * N
assert fa['id']['byteOffset'] == fid and fa['faceRange']['byteOffset'] == fid + 8 * F
assert fa['id']['count'] == F == 2
assert len(buf) == 8 + 132 * N + 16 * F, len(buf)
pos = struct.unpack_from('<%df' % (3 * V), buf, 8)
assert len(expected) == V
for i, p in enumerate(expected):
    for k in range(3):
        assert abs(pos[3 * i + k] - p[k]) < 1e-4, (i, k, pos[3 * i + k], p[k])
colors = struct.unpack_from('<%dB' % (4 * V), buf, 8 + 96 * N)
assert colors[:4] == (127, 63, 255, 191), colors[:4]
ids = struct.unpack_from('<%dQ' % F, buf, fid)
ranges = struct.unpack_from('<%dI' % (2 * F), buf, fid + 8 * F)
assert ids == (4, 9), ids
assert ranges == (0, 1, 2, 4), ranges
print('ok')
)";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before it runs.
    std::ofstream(dir.path / "read.py") << script;
    std::string out;
    // A failed assert ends Python with a nonzero status, so 0 means that the script ran to its
    // end.
    EXPECT_EQ(sltest::run("python3 '" + (dir.path / "read.py").string() + "' '" + dir.path.string() + "'", out), 0)
        << out;
}

} // namespace
