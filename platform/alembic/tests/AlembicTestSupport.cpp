/*
 * Gives the tests their common ground: it loads reference files, writes archives to memory, turns
 * bytes into comparable text and rebuilds two fixed trees through the writer. A test typically
 * passes a build function to writeArchive and compares dumpOf of the result with expected text.
 * The trees' names, values and order of creation are test data, so an edit there changes what such
 * tests see.
 */
#include "AlembicTestSupport.h"

#include "abcw/Schemas.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace abctest {

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read reference file " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> readReference(const std::string& name) {
    return readBytes(std::filesystem::path(GNR_ALEMBIC_TESTDATA) / name);
}

// The file is read in binary mode, so its line ends reach the comparison exactly as stored.
std::string referenceText(const std::string& name) {
    const auto bytes = readReference(name);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> writeArchive(const std::function<void(abcw::Archive&)>& build) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    {
        abcw::Archive archive(out);
        build(archive);
        // Closing here turns a failure into an exception; the destructor has no result to hand
        // back. The archive is gone before the bytes are taken from the stream.
        if (!archive.close())
            throw std::runtime_error("archive did not close");
    }
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

std::string dumpOf(const std::vector<std::uint8_t>& bytes) {
    return abcr::dump(abcr::read(bytes));
}

void keep(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // Only the container checker's CTest entry asks for the archives, in a folder of its own.
    const char* folder = std::getenv("GNR_ALEMBIC_KEEP");
    if (!folder || !*folder)
        return;
    const std::filesystem::path dir(folder);
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / (name + ".abc"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string withVersion(std::string dump, const std::string& version) {
    static const std::string KEY = "_ai_AlembicVersion=";
    // With version "X", "{_ai_AlembicVersion=old;a=1}" becomes "{_ai_AlembicVersion=X;a=1}". The
    // value ends at the first ';' or '}', or at the end of the text if neither follows. The search
    // goes on behind the inserted text, so a version that contained the key itself could not loop
    // forever.
    for (std::size_t at = dump.find(KEY); at != std::string::npos; at = dump.find(KEY, at)) {
        at += KEY.size();
        const std::size_t end = dump.find_first_of(";}", at);
        dump.replace(at, end == std::string::npos ? std::string::npos : end - at, version);
        at += version.size();
    }
    return dump;
}

// One tree that uses every schema: nested transforms, two meshes, points and a material below a
// mesh, with scalar and array attributes beside them.
void buildReference(abcw::Archive& archive) {
    using namespace abcw;
    Object& top = archive.top();
    Compound& app = top.properties().addCompound("Quarnel");
    app.addString("source", "app 1.0");
    app.addString("author", "me");

    // Child bounds are set last, once the children exist.
    Xform root = Xform::create(top, "QuarnelRoot");
    Xform cell = Xform::create(root.object(), "c_0_0");
    Xform parcel = Xform::create(cell.object(), "parcel");
    parcel.setTranslation({1, 2, 3});
    Compound& objectAttributes = parcel.object().properties().addCompound("qnObjectAttributes");
    objectAttributes.addString("qnOID", "id-1");
    Compound& ruleAttributes = parcel.object().properties().addCompound("qnRuleAttributes");
    ruleAttributes.addInt32("qnRandomSeed", 42);
    ruleAttributes.addString("qnRuleFile", "rules/a.cgb");
    ruleAttributes.addDouble("height", 12.5);
    ruleAttributes.addBool("flag", true);
    // The empty string between two others covers an array entry of zero length.
    const std::vector<std::string> names{"a", "", "b"};
    ruleAttributes.addStringArray("names", names);
    const std::vector<std::int32_t> ints{1, -2, 3};
    ruleAttributes.addInt32Array("ints", ints);

    Xform building = Xform::create(parcel.object(), "building");
    PolyMesh brick = PolyMesh::create(building.object(), "mesh_brick");
    // Four points of three floats make one face of four corners. The uvs (8 floats) and normals
    // (12 floats) hold one element per corner, which matches their face-varying scope.
    const std::vector<float> quad{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<std::int32_t> quadIndices{3, 2, 1, 0};
    const std::vector<std::int32_t> quadCounts{4};
    const std::vector<float> uvs{0, 0, 1, 0, 1, 1, 0, 1};
    const std::vector<float> normals{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    brick.set({{0, 0, 0, 1, 1, 0}, quad, quadIndices, quadCounts, uvs, normals});
    addGeomParam(brick.arbGeomParams(), "uv1", uvs, 2, "vector", GeoScope::FACE_VARYING);
    const std::vector<double> diffuse{1, 0.5, 0.25};
    brick.userProperties().addCompound("material").addDoubleArray("diffuseColor", diffuse);
    const bool flags[] = {true, false};
    brick.userProperties().addCompound("reports").addBoolArray("flags", flags);
    Material material = Material::create(brick.object(), "brick");
    Compound& params = material.shaderParams("abcPreview", "surface");
    params.addUint16("version", 4);
    const std::vector<double> white{1, 1, 1};
    params.addDoubleArray("baseColor", white);
    params.addString("baseColorMap", "wall.png");
    material.setShader("abcPreview", "surface", "QuarnelPBRShader");

    Points trees = Points::create(parcel.object(), "trees");
    const std::vector<float> treePositions{5, 0, 5, 6, 0, 6};
    const std::vector<std::uint64_t> ids{0, 1};
    trees.set({5, 0, 5, 6, 0, 6}, treePositions, ids);

    Xform roof = Xform::create(parcel.object(), "roof");
    PolyMesh tiles = PolyMesh::create(roof.object(), "mesh_tiles");
    const std::vector<float> triangle{0, 2, 0, 1, 2, 0, 0, 3, 0};
    const std::vector<std::int32_t> triangleIndices{2, 1, 0};
    const std::vector<std::int32_t> triangleCounts{3};
    const std::vector<float> triangleNormals{0, 0, 1, 0, 0, 1, 0, 0, 1};
    // The empty braces stand for the uvs, so this mesh gets no uv property, while its nine normal
    // floats give one normal for each of the three corners.
    tiles.set({{0, 2, 0, 1, 3, 0}, triangle, triangleIndices, triangleCounts, {}, triangleNormals});

    Xform instance = Xform::create(parcel.object(), "tree_inst");
    // The 10 at index 12 is the only difference from the identity matrix, and it is enough for
    // isNotConstantIdentity to be written.
    instance.setMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});

    building.setChildBounds({0, 0, 0, 1, 1, 0});
    parcel.setChildBounds({0, 0, 0, 1, 1, 1});
    cell.setChildBounds({0, 0, 0, 10, 1, 1});
    root.setChildBounds({0, 0, 0, 10, 1, 1});
}

// The edge cases: an identity matrix and a zero translation, which both leave out
// isNotConstantIdentity, a transform without any op, and a single point whose bounds have equal
// minimum and maximum. The handles are temporaries; the nodes stay in the archive.
void buildReference2(abcw::Archive& archive) {
    using namespace abcw;
    Object& top = archive.top();
    Xform::create(top, "identity_matrix").setMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Xform::create(top, "zero_translation").setTranslation({0, 0, 0});
    Xform::create(top, "no_sample");
    const std::vector<float> position{1, 2, 3};
    const std::vector<std::uint64_t> ids{0};
    Points::create(top, "pts_empty_widths").set({1, 2, 3, 1, 2, 3}, position, ids);
}

} // namespace abctest
