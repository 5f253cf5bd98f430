// Mesh export: one GLB file per mesh, one glTF mesh and one node "LOD<k>" per level, one
// primitive per material id, corners unwelded. Positions are written as given (centimetres, z up);
// normals are normalised in the file only; UV channels are packed into TEXCOORD_0.. in ascending
// channel order, their channel numbers in the primitive's extras.
#include "SdkState.h"
#include "datasmith/DatasmithExport.h"

#include "util/base/StringConversion.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using Vec3 = std::array<float, 3>;

// Turns a mesh and its levels of detail into the bytes of one GLB file and the element that
// describes it. ExportToUObject runs addLevel for each level, which regroups the faces by material
// and passes the vertex data to a shared GlbBuilder. The builder collects binary data, views and
// accessors, and its finish joins them with the JSON document. The whole file is built in memory
// before it is opened, and failures go to the pending errors instead of being thrown to the
// caller.
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_BYTE = 5121;
constexpr int ARRAY_BUFFER = 34962;

// Normalised cross product of the edges a-b and a-c, so the vertex order decides the side:
// (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
Vec3 faceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The negated test also catches NaN. A triangle without area gets the z axis, so the division
    // never sees zero.
    if (!(length > 0.0) || !std::isfinite(length))
        return {0, 0, 1};
    return {static_cast<float>(nx / length), static_cast<float>(ny / length), static_cast<float>(nz / length)};
}

// The squares are summed in double, because large or tiny float components would overflow or
// vanish in float. A zero or non-finite normal yields the fallback.
Vec3 cornerNormal(const Vec3& n, const Vec3& fallback) {
    const double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    if (!(length > 0.0) || !std::isfinite(length))
        return fallback;
    return {static_cast<float>(n[0] / length), static_cast<float>(n[1] / length), static_cast<float>(n[2] / length)};
}

// Accumulates one binary buffer for all levels. Call finish after the last add, as it writes the
// views and accessors collected so far.
class GlbBuilder {
public:
    // Appends the data as a buffer view with one accessor; returns the accessor index.
    int add(const void* data, size_t bytes, int componentType, const char* type, size_t count, bool normalized = false,
            const nlohmann::json* min = nullptr, const nlohmann::json* max = nullptr) {
        // glTF wants accessor data aligned to its component size. Padding goes in before the
        // offset is taken, so it belongs to no view: after a block ending at byte 6, the next
        // would start at 8.
        while (mBin.size() % 4)
            mBin.push_back(0);
        const size_t offset = mBin.size();
        mBin.resize(offset + bytes);
        std::memcpy(mBin.data() + offset, data, bytes);
        mViews.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}, {"target", ARRAY_BUFFER}});
        // Each call adds exactly one view and one accessor, so both have the same index.
        nlohmann::json accessor = {
            {"bufferView", mViews.size() - 1}, {"componentType", componentType}, {"count", count}, {"type", type}};
        if (normalized)
            accessor["normalized"] = true;
        if (min)
            accessor["min"] = *min;
        if (max)
            accessor["max"] = *max;
        mAccessors.push_back(std::move(accessor));
        return static_cast<int>(mAccessors.size() - 1);
    }

    std::string finish(nlohmann::json document) {
        // The buffer is padded before its size goes into the JSON, so that byteLength and the
        // length of the binary chunk agree.
        while (mBin.size() % 4)
            mBin.push_back(0);
        // glTF does not allow empty arrays, so a document without geometry leaves these keys out
        // and the file has no binary chunk.
        if (!mBin.empty()) {
            document["buffers"] = nlohmann::json::array({{{"byteLength", mBin.size()}}});
            document["bufferViews"] = mViews;
            document["accessors"] = mAccessors;
        }
        std::string json = document.dump();
        // GLB chunks end on four bytes. The JSON is filled with spaces, which a parser skips,
        // where the binary data takes zeros.
        while (json.size() % 4)
            json.push_back(' ');
        std::string out;
        auto put32 = [&out](uint32_t v) {
            // Writes the lowest byte first whatever the host's byte order, as GLB is
            // little-endian.
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        // The file header takes 12 bytes and each chunk header 8. With 200 bytes of JSON and 72 of
        // binary data the total is 12 + 8 + 200 + 8 + 72 = 300.
        const uint32_t total =
            12 + 8 + static_cast<uint32_t>(json.size()) + (mBin.empty() ? 0 : 8 + static_cast<uint32_t>(mBin.size()));
        put32(0x46546C67);
        put32(2);
        put32(total);
        // A chunk's length comes before its type and counts the padded content without the chunk's
        // own header.
        put32(static_cast<uint32_t>(json.size()));
        put32(0x4E4F534A);
        out += json;
        if (!mBin.empty()) {
            put32(static_cast<uint32_t>(mBin.size()));
            put32(0x004E4942);
            out.append(reinterpret_cast<const char*>(mBin.data()), mBin.size());
        }
        return out;
    }

private:
    std::vector<uint8_t> mBin;
    nlohmann::json mViews = nlohmann::json::array();
    nlohmann::json mAccessors = nlohmann::json::array();
};

// One level as a glTF mesh; false when it has no faces (its node then carries no mesh).
bool addLevel(GlbBuilder& glb, const FDatasmithMesh& level, const std::string& name, nlohmann::json& meshes) {
    if (level.faces().empty())
        return false;
    // Channels without UVs are skipped, since texture coordinate sets must be numbered without
    // gaps. With channels 0 and 2 filled, channel 2 becomes TEXCOORD_1, and channelMap keeps the
    // 2.
    std::vector<int> channels;
    for (size_t c = 0; c < level.uvChannels().size(); ++c)
        if (!level.uvChannels()[c].uvs.empty())
            channels.push_back(static_cast<int>(c));
    // One coloured corner is enough to write colours for the whole level; the other corners then
    // get the opaque white from SetFacesCount.
    bool colored = false;
    for (bool set : level.colorSet())
        colored = colored || set;

    // The ordered map writes primitives by ascending material id, so equal input gives equal
    // output. Within a primitive the faces keep their order.
    std::map<int32_t, std::vector<size_t>> byMaterial;
    for (size_t f = 0; f < level.faces().size(); ++f)
        byMaterial[level.faces()[f].materialId].push_back(f);

    nlohmann::json primitives = nlohmann::json::array();
    for (const auto& [materialId, faces] : byMaterial) {
        const size_t corners = faces.size() * 3;
        std::vector<float> positions(corners * 3), normals(corners * 3);
        std::vector<std::vector<float>> uvs(channels.size(), std::vector<float>(corners * 2));
        std::vector<uint8_t> colors(colored ? corners * 4 : 0);
        // Starting from infinities lets the first corner set both bounds. std::fmin and std::fmax
        // skip a NaN coordinate, so it does not spoil them.
        std::array<float, 3> lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        // Counts output corners within this primitive, while 3 * f + i addresses the mesh's own
        // corners. If a material has faces 0 and 2, corner 1 of face 2 is read from entry 7 and
        // written to entry 4.
        size_t corner = 0;
        for (size_t f : faces) {
            const auto& v = level.faces()[f].vertices;
            const Vec3 fallback = faceNormal(level.vertices()[v[0]], level.vertices()[v[1]], level.vertices()[v[2]]);
            for (int i = 0; i < 3; ++i, ++corner) {
                const Vec3& p = level.vertices()[v[i]];
                for (int a = 0; a < 3; ++a) {
                    positions[3 * corner + a] = p[a];
                    lo[a] = std::fmin(lo[a], p[a]);
                    hi[a] = std::fmax(hi[a], p[a]);
                }
                const Vec3 n = cornerNormal(level.normals()[3 * f + i], fallback);
                std::copy(n.begin(), n.end(), normals.begin() + static_cast<std::ptrdiff_t>(3 * corner));
                for (size_t k = 0; k < channels.size(); ++k) {
                    const auto& channel = level.uvChannels()[channels[k]];
                    const int32_t index = channel.faceUVs[f][i];
                    // A corner whose UV was never set holds -1 and is written as (0, 0), because
                    // an attribute needs a value for each corner.
                    const std::array<float, 2> uv = index >= 0 ? channel.uvs[index] : std::array<float, 2>{0, 0};
                    uvs[k][2 * corner] = uv[0];
                    uvs[k][2 * corner + 1] = uv[1];
                }
                if (colored) {
                    const FColor& c = level.colors()[3 * f + i];
                    uint8_t* out = &colors[4 * corner];
                    out[0] = c.R;
                    out[1] = c.G;
                    out[2] = c.B;
                    out[3] = c.A;
                }
            }
        }
        // glTF requires the bounds on position accessors, so only POSITION passes them.
        const nlohmann::json min = lo, max = hi;
        nlohmann::json attributes;
        attributes["POSITION"] =
            glb.add(positions.data(), positions.size() * 4, FLOAT, "VEC3", corners, false, &min, &max);
        attributes["NORMAL"] = glb.add(normals.data(), normals.size() * 4, FLOAT, "VEC3", corners);
        nlohmann::json channelMap = nlohmann::json::object();
        for (size_t k = 0; k < channels.size(); ++k) {
            const std::string key = "TEXCOORD_" + std::to_string(k);
            // All attributes of a primitive must have the same count, hence corners in each call;
            // the byte size is four per float.
            attributes[key] = glb.add(uvs[k].data(), uvs[k].size() * 4, FLOAT, "VEC2", corners);
            channelMap[key] = channels[k];
        }
        // Normalized makes readers map the bytes 0..255 to 0..1.
        if (colored)
            attributes["COLOR_0"] = glb.add(colors.data(), colors.size(), UNSIGNED_BYTE, "VEC4", corners, true);
        primitives.push_back({{"attributes", attributes},
                              {"mode", 4},
                              {"extras", {{"materialId", materialId}, {"uvChannels", channelMap}}}});
    }
    meshes.push_back({{"name", name}, {"primitives", primitives}});
    return true;
}

} // namespace

TSharedPtr<IDatasmithMeshElement> FDatasmithMeshExporter::ExportToUObject(const TCHAR* assetsPath,
                                                                          const TCHAR* meshName, FDatasmithMesh& mesh,
                                                                          FDatasmithMesh* /*collisionMesh*/,
                                                                          EDSExportLightmapUV lightmapUV) {
    // Comes first, so a call from a wrong thread throws before it records an error or touches the
    // disk.
    datasmith::detail::requireSdkThread("ExportToUObject");
    const std::wstring name = meshName ? meshName : L"";
    // Tested before the path is opened, so a file from an earlier export stays as it is.
    if (!mesh.valid()) {
        datasmith::detail::addPendingError(L"mesh \"" + name +
                                           L"\" was given an index out of range and is not written");
        return nullptr;
    }
    // Only the file name is sanitised; the element and the glTF mesh names keep the name as given.
    const std::wstring fileName = FDatasmithUtils::SanitizeFileName(FString(name)).str() + L".glb";
    const std::filesystem::path path =
        std::filesystem::path(util::toOSNarrow(assetsPath ? assetsPath : L"")) / util::toOSNarrow(fileName);

    // The pointers refer into mesh, which must not change until the levels are written.
    std::vector<const FDatasmithMesh*> levels{&mesh};
    for (const FDatasmithMesh& lod : mesh.lods())
        levels.push_back(&lod);
    GlbBuilder glb;
    nlohmann::json meshes = nlohmann::json::array(), nodes = nlohmann::json::array(),
                   sceneNodes = nlohmann::json::array();
    std::vector<IDatasmithMeshElement::Level> counts;
    const std::string utf8Name = util::toOSNarrow(name);
    for (size_t k = 0; k < levels.size(); ++k) {
        nlohmann::json node = {{"name", "LOD" + std::to_string(k)},
                               {"extras", {{"faces", levels[k]->GetFacesCount()}}}};
        // Every level gets a node, even without faces, so node k is always level k. The mesh index
        // can lag behind: if level 1 of three is empty, nodes 0 and 2 carry meshes 0 and 1.
        if (addLevel(glb, *levels[k], utf8Name + "_LOD" + std::to_string(k), meshes))
            node["mesh"] = meshes.size() - 1;
        nodes.push_back(std::move(node));
        sceneNodes.push_back(k);
        // The same tests as in addLevel, so that the element reports the channels and colours
        // found in the file. A level without faces still lists its filled channels.
        std::vector<int32_t> channels;
        for (size_t c = 0; c < levels[k]->uvChannels().size(); ++c)
            if (!levels[k]->uvChannels()[c].uvs.empty())
                channels.push_back(static_cast<int32_t>(c));
        bool colors = false;
        for (bool set : levels[k]->colorSet())
            colors = colors || set;
        counts.push_back({levels[k]->GetVerticesCount(), levels[k]->GetFacesCount(), std::move(channels), colors});
    }
    nlohmann::json document = {{"asset", {{"version", "2.0"}, {"generator", "gnr datasmith stand-in"}}},
                               {"scene", 0},
                               {"scenes", nlohmann::json::array({{{"nodes", sceneNodes}}})},
                               {"nodes", nodes}};
    if (!meshes.empty())
        document["meshes"] = meshes;
    const std::string bytes = glb.finish(std::move(document));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Stream errors persist, so this one test covers opening, writing and the final flush in
    // close. It must come after close, as buffered data may fail only there.
    if (!out) {
        std::error_code ignored;
        // The error_code overload does not throw, so a failed removal cannot hide the write error
        // reported next.
        std::filesystem::remove(path, ignored);
        datasmith::detail::addPendingError(L"cannot write mesh file " + util::fromOSNarrow(path.string()));
        return nullptr;
    }
    // The element holds the path and the counts per level, base first, but none of the geometry.
    return std::make_shared<IDatasmithMeshElement>(name.c_str(), util::fromOSNarrow(path.string()), lightmapUV,
                                                   std::move(counts));
}
