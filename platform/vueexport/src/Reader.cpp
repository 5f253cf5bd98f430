/*
 * Turns the container's JSON text into a plain vxp::File and refuses input whose parts do not fit
 * together. readFile loads the bytes and hands them to readText, which parses them and checks
 * format and version before it reads further. Meshes are read ahead of the object's materials and
 * nodes, because nodes refer to them by number, and sub-mesh material numbers are checked last,
 * once both lists are complete. Small helpers fetch a member and check its JSON type before
 * converting it, and they report a mismatch through fail() as a ReadError.
 */
#include "vueexport/Reader.h"

#include "Container.h"

#include "util/base/Base64.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace vxp {

namespace {

using Json = nlohmann::json;

// Being noreturn lets number() end in a call to it without a return value.
[[noreturn]] void fail(const std::string& what) {
    throw ReadError("vxp container: " + what);
}

// A value that is no object is reported as a missing member. The reference points into the parsed
// document, so it is valid only while that document lives.
const Json& member(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key))
        fail(std::string("missing \"") + key + "\"");
    return object.at(key);
}

std::string text(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_string())
        fail(std::string("\"") + key + "\" is no string");
    return value.get<std::string>();
}

// Integers are accepted as well, since the writer's shortest form of 1.0f is plain 1. Of the
// strings, only the three spellings that appendFloat writes are taken; any other falls through to
// the failure.
float number(const Json& value, const char* key) {
    if (value.is_number())
        return value.get<float>();
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        if (s == "NaN")
            return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity")
            return std::numeric_limits<float>::infinity();
        if (s == "-Infinity")
            return -std::numeric_limits<float>::infinity();
    }
    fail(std::string("\"") + key + "\" is no number");
}

// Looks the member up first, while the overload above takes the value itself. The unnamed int only
// tells the two signatures apart, and callers pass 0.
float number(const Json& object, const char* key, int) {
    return number(member(object, key), key);
}

// Reads into 64 bits and compares with T's limits before narrowing, so for a uint32_t both -1 and
// 4294967296 fail instead of wrapping. A number written as 3.0 is refused too, as JSON parsing
// makes it a float.
template <class T> T integer(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_number_integer())
        fail(std::string("\"") + key + "\" is no integer");
    const auto v = value.get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        fail(std::string("\"") + key + "\" out of range");
    return static_cast<T>(v);
}

const Json& array(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_array())
        fail(std::string("\"") + key + "\" is no array");
    return value;
}

// `count` is in elements, not bytes: the positions of three vertices need 9 floats, so exactly 36
// bytes. The length is compared before the result is allocated, so a huge count with little data
// fails without a huge allocation. Counts come from 32-bit fields times at most 3, so the
// multiplication cannot overflow 64 bits.
template <class T> std::vector<T> values(const Json& object, const char* key, std::uint64_t count) {
    const Json& value = member(object, key);
    if (!value.is_string())
        fail(std::string("\"") + key + "\" is no base64 text");
    std::vector<std::uint8_t> bytes;
    if (!util::decodeBase64Strict(value.get_ref<const std::string&>(), bytes))
        fail(std::string("\"") + key + "\" is no base64");
    if (bytes.size() != count * sizeof(T))
        fail(std::string("\"") + key + "\" holds " + std::to_string(bytes.size()) + " bytes, not " +
             std::to_string(count * sizeof(T)));
    std::vector<T> result(count);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (count > 0)
        std::memcpy(result.data(), bytes.data(), bytes.size());
    return result;
}

std::array<float, 3> colour(const Json& object, const char* key) {
    const Json& value = array(object, key);
    if (value.size() != 3)
        fail(std::string("\"") + key + "\" is no colour");
    return {number(value[0], key), number(value[1], key), number(value[2], key)};
}

Mesh readMesh(const Json& m) {
    Mesh mesh;
    mesh.vertexCount = integer<std::uint32_t>(m, "vertexCount");
    mesh.faceCount = integer<std::uint32_t>(m, "faceCount");
    mesh.flags = integer<std::int32_t>(m, "flags");
    // Widened so that the products below cannot wrap: 2000000000 vertices need 6000000000 position
    // floats, more than 32 bits can hold.
    const std::uint64_t n = mesh.vertexCount;
    const std::uint64_t f = mesh.faceCount;
    mesh.positions = values<float>(m, "positions", 3 * n);
    mesh.normals = values<float>(m, "normals", 3 * n);
    // The key must be present even for a mesh without UVs, where its value is null; an empty
    // string means UVs for zero vertices.
    mesh.hasUVCoords = !member(m, "uvCoords").is_null();
    if (mesh.hasUVCoords)
        mesh.uvCoords = values<float>(m, "uvCoords", 2 * n);
    mesh.indices = values<std::uint32_t>(m, "indices", 3 * f);
    for (const Json& s : array(m, "subMeshes")) {
        SubMesh sub;
        sub.firstIndex = integer<std::uint32_t>(s, "firstIndex");
        sub.indexCount = integer<std::uint32_t>(s, "indexCount");
        sub.firstVertex = integer<std::uint32_t>(s, "firstVertex");
        sub.vertexCount = integer<std::uint32_t>(s, "vertexCount");
        sub.material = integer<std::int32_t>(s, "material");
        // Adding in 64 bits matters: a first index of 4294967295 with a count of 2 would wrap to 1
        // in 32 bits and pass. A range may end exactly at the limit, so with 2 faces, first 3 and
        // count 3 give 6 and are accepted. The material number has to wait, as the materials are
        // not read yet.
        if (std::uint64_t{sub.firstIndex} + sub.indexCount > 3 * f ||
            std::uint64_t{sub.firstVertex} + sub.vertexCount > n)
            fail("sub-mesh range beyond its mesh");
        mesh.subMeshes.push_back(sub);
    }
    return mesh;
}

} // namespace

File readFile(const std::filesystem::path& path) {
    // Binary mode keeps the platform from translating line ends, so the parser gets the file's
    // exact bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot open " + path.string());
    // An empty file ends up as empty text, which the parser in readText then refuses.
    std::ostringstream content;
    content << in.rdbuf();
    if (!in.good() && !in.eof())
        fail("cannot read " + path.string());
    return readText(content.str());
}

File readText(std::string_view content) {
    Json root;
    // Parser exceptions become ReadError here, so a caller has one type to catch for malformed
    // text as well as for wrong content.
    try {
        root = Json::parse(content);
    } catch (const Json::exception& e) {
        fail(std::string("no JSON: ") + e.what());
    }
    File file;
    file.format = text(root, "format");
    file.version = integer<int>(root, "version");
    // Comes before the other members are read, so a container of another version is reported as
    // such and not as a missing or mistyped field.
    if (file.format != vueexport::CONTAINER_FORMAT || file.version != vueexport::CONTAINER_VERSION)
        fail("format " + file.format + " version " + std::to_string(file.version) + " is not this kit's");
    file.unitToMeters = number(root, "unitToMeters", 0);
    const Json& keep = member(root, "keepYZ");
    if (!keep.is_boolean())
        fail("\"keepYZ\" is no bool");
    file.keepYZ = keep.get<bool>();

    // The writer puts "meshes" last, but members are looked up by name, so they can be read first;
    // the node check below needs their count.
    for (const Json& m : array(root, "meshes"))
        file.meshes.push_back(readMesh(m));

    const Json& object = member(root, "object");
    file.objectName = text(object, "name");
    for (const Json& m : array(object, "materials")) {
        Material material;
        material.name = text(m, "name");
        material.diffuse = colour(m, "diffuse");
        material.specular = colour(m, "specular");
        material.specularShine = number(m, "specularShine", 0);
        material.specularStrength = number(m, "specularStrength", 0);
        material.opacity = number(m, "opacity", 0);
        material.ior = number(m, "ior", 0);
        for (const Json& l : array(m, "layers")) {
            Layer layer;
            layer.type = integer<std::int32_t>(l, "type");
            layer.texture = text(l, "texture");
            layer.strength = number(l, "strength", 0);
            layer.uOffset = number(l, "uOffset", 0);
            layer.vOffset = number(l, "vOffset", 0);
            layer.uTiling = number(l, "uTiling", 0);
            layer.vTiling = number(l, "vTiling", 0);
            material.layers.push_back(std::move(layer));
        }
        file.materials.push_back(std::move(material));
    }
    for (const Json& n : array(object, "nodes")) {
        Node node;
        node.name = text(n, "name");
        // Null leaves the optional empty, meaning a node without a mesh. With two meshes the
        // numbers 0 and 1 are accepted, and several nodes may share one.
        if (!member(n, "mesh").is_null()) {
            const auto mesh = integer<std::uint32_t>(n, "mesh");
            if (mesh >= file.meshes.size())
                fail("node mesh beyond the meshes");
            node.mesh = mesh;
        }
        file.nodes.push_back(std::move(node));
    }
    // The reading side of materialsValid, though it covers each mesh in the file, whether or not a
    // node uses it. Without materials, any sub-mesh is refused.
    for (const Mesh& mesh : file.meshes)
        for (const SubMesh& s : mesh.subMeshes)
            if (s.material < 0 || static_cast<std::size_t>(s.material) >= file.materials.size())
                fail("sub-mesh material beyond the materials");
    return file;
}

} // namespace vxp
