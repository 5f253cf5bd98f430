/*
 * Turns instance geometry into the bytes of one shape-buffer record: multipatch, polygon, polyline
 * or points. The writers walk the meshes with forEachMesh and convert a position (x, y, z) to (x,
 * -z, y) with the scale applied. The multipatch takes two passes: countMultiPatch gives the sizes,
 * then MultiPatchFiller writes into a record of that size, so both passes must take the same
 * faces. The other writers gather points in a PolyBuilder and lay out the bytes afterwards.
 * Without anything to write, bytes and statistics are both empty; too large a count throws.
 */
#include "shapebuffer/ShapeBufferWriters.h"

#include "shapebuffer/LittleEndian.h"
#include "shapebuffer/MultiPatchRecord.h"
#include "shapebuffer/ShapeBufferLayouts.h"
#include "shapebuffer/TextureEncoderCache.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/Geometry.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace shapebuffer {

namespace {

using MeshPtr = std::shared_ptr<gnrx::Mesh>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;
namespace mpr = common::mpr;

// Counts are stored as signed 32-bit values, so 2147483647 is the largest one that can be written.
constexpr std::uint64_t MAX_COUNT = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
constexpr std::uint32_t NOT_BEGUN = 0x7fffffffu;

// Key of the material's blind data that makeBlock tests for the culling property.
const std::wstring& cullFaceKey() {
    static const std::wstring key = L"/enc/cullFaceOverride";
    return key;
}

// Has to run before the counts are cast to 32 bits, where a larger value would turn negative. The
// message names the point count even when the part count is the one exceeded.
void checkCount(std::uint64_t points, std::uint64_t parts) {
    if (points > MAX_COUNT || parts > MAX_COUNT)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED,
                                    "Shape buffer record too large: " + std::to_string(points) + " points");
}

// Such triangles share one part per mesh in a multipatch. A triangle with a hole is written as
// rings instead, since its hole needs a part of its own.
bool isPlainTriangle(const gnrx::Mesh& mesh, std::uint32_t f) {
    return mesh.getFaceVertexCount(f) == 3 && mesh.getFaceEncirclingFace(f) < 0 && mesh.getFaceHolesCount(f) == 0;
}

// The loops that write rings skip a hole and reach it through the hole list of its outer face, so
// that it directly follows that face's ring.
bool isHole(const gnrx::Mesh& mesh, std::uint32_t f) {
    return mesh.getFaceEncirclingFace(f) >= 0;
}

// Only UV set 0 is written. A true result is also what allows emit to read mUVs, which is null for
// a mesh without UV sets.
bool hasUVs(const gnrx::Mesh& mesh, std::uint32_t f) {
    return mesh.getUVSetsCount() > 0 && !mesh.getUVCoords(0).empty() && mesh.getFaceUVCount(f, 0) != 0;
}

// Rounding comes before clamping, so 255.4 gives 255 and -3 gives 0. In the default rounding mode
// ties go to the even number: 0.5 * 255 = 127.5 gives 128.
std::uint8_t toByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// Expects a value already scaled to 0 to 100; the upper limit here is that of the byte, not 100.
std::uint8_t percent(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0f, 255.0f));
}

// The texture name of the statistics: the URI's texture-name query value, else the file name.
std::wstring textureName(const gnrx::Texture& texture) {
    // A texture without a URI yields an empty name.
    const gnrx::URIPtr uri = texture.getURI();
    if (!uri)
        return std::wstring();
    std::wstring name = uri->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME);
    if (!name.empty())
        return name;
    const std::wstring path = uri->getPath();
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Only the first diffuse texture counts: if it is null or invalid the result is null, even when
// later entries are usable.
std::shared_ptr<gnrx::Texture> diffuseTexture(const gnrx::Material* material) {
    if (material == nullptr)
        return {};
    const auto& textures = material->diffuseMap();
    if (textures.empty() || !textures.front() || !textures.front()->isValid())
        return {};
    return textures.front();
}

// Collects the values of one statistics entry through chained calls; appendTo ends the chain by
// making the attribute map and adding it to the list under the given content type.
class StatisticsBuilder {
public:
    StatisticsBuilder() : mBuilder(gnr::AttributeMapBuilder::create()) {}
    StatisticsBuilder& set(const wchar_t* key, std::int32_t value) {
        mBuilder->setInt(key, value);
        return *this;
    }
    StatisticsBuilder& set(const wchar_t* key, const std::vector<std::int32_t>& values) {
        mBuilder->setIntArray(key, values.data(), values.size());
        return *this;
    }
    StatisticsBuilder& set(const wchar_t* key, const std::vector<std::wstring>& values) {
        // The pointers borrow from the strings in values, which must stay unchanged until
        // setStringArray returns.
        std::vector<const wchar_t*> pointers;
        pointers.reserve(values.size());
        for (const std::wstring& v : values)
            pointers.push_back(v.c_str());
        mBuilder->setStringArray(key, pointers.data(), pointers.size());
        return *this;
    }
    void appendTo(std::vector<StatisticsEntry>& list, gnr::ContentType type) {
        list.push_back({type, gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>(mBuilder->createAttributeMap())});
    }

private:
    gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> mBuilder;
};

// Per mesh: its name and a count of the faces a writer takes.
struct MeshCounts {
    std::vector<std::wstring> names;
    std::vector<std::int32_t> counts;
    std::int64_t total = 0;

    // Both lists grow together, so one index means the same mesh in each. The count per mesh is
    // capped for the 32-bit attribute, while the total keeps the full sum and is capped only in
    // appendTo.
    void add(const gnrx::Mesh& mesh, std::uint64_t count) {
        names.push_back(mesh.getName());
        counts.push_back(static_cast<std::int32_t>(std::min<std::uint64_t>(count, MAX_COUNT)));
        total += static_cast<std::int64_t>(count);
    }
    void appendTo(std::vector<StatisticsEntry>& list, const wchar_t* totalKey, const wchar_t* countKey) const {
        StatisticsBuilder()
            .set(L"Total Meshes", static_cast<std::int32_t>(names.size()))
            .set(totalKey, static_cast<std::int32_t>(std::min<std::int64_t>(total, MAX_COUNT)))
            .set(L"Name", names)
            .set(countKey, counts)
            .appendTo(list, gnr::CT_GEOMETRY);
    }
};

// The index passed on is the mesh's place in its geometry with null meshes counted, because the
// material list is indexed the same way. For the meshes A, null, C the visitor gets 0 and 2.
template <class F> void forEachMesh(std::span<const InstanceGeometry> instances, F&& visit) {
    for (const InstanceGeometry& instance : instances) {
        if (instance.geometry == nullptr)
            continue;
        const auto& meshes = instance.geometry->getMeshes();
        for (std::size_t k = 0; k < meshes.size(); ++k)
            if (meshes[k])
                visit(*meshes[k], instance, k);
    }
}

// The box and Z range of written points.
struct Extent {
    // The minima start at the largest double and the maxima at its negative, so the first point
    // sets both. numeric_limits::min would not do for a maximum: it is the smallest positive
    // normal double and would win over negative coordinates.
    double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max(), maxY = -std::numeric_limits<double>::max();
    double minZ = std::numeric_limits<double>::max(), maxZ = -std::numeric_limits<double>::max();

    void add(double x, double y, double z) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
};

// ---- multipatch ----

struct TakenMesh {
    // Borrowed pointers: the instances passed to the writer keep both objects alive. The material
    // is null when the instance has none for this mesh.
    const gnrx::Mesh* mesh;
    const gnrx::Material* material;
};

// Pairs are UV pairs; they stay below the points when some parts have no UVs.
struct MultiPatchCounts {
    std::uint64_t parts = 0, points = 0, pairs = 0;
};

// Each test here has its twin in MultiPatchFiller; a face counted differently would make the
// filler run past the arrays or leave a gap. A mesh of two plain triangles and one quad, all with
// UVs, gives 2 parts, 6 + 5 = 11 points and 11 pairs.
MultiPatchCounts countMultiPatch(const std::vector<TakenMesh>& meshes) {
    MultiPatchCounts c;
    for (const TakenMesh& taken : meshes) {
        const gnrx::Mesh& mesh = *taken.mesh;
        const auto faces = static_cast<std::uint32_t>(mesh.getFaceCount());
        std::uint64_t triangles = 0;
        bool trianglePairs = false;
        for (std::uint32_t f = 0; f < faces; ++f) {
            if (!isPlainTriangle(mesh, f))
                continue;
            // The first plain triangle decides for the whole part, which has a pair for each of
            // its points or none at all.
            if (triangles == 0)
                trianglePairs = hasUVs(mesh, f);
            ++triangles;
        }
        if (triangles > 0) {
            ++c.parts;
            c.points += 3 * triangles;
            if (trianglePairs)
                c.pairs += 3 * triangles;
        }
        const auto ring = [&](std::uint32_t f) {
            const std::uint32_t vertices = mesh.getFaceVertexCount(f);
            const std::uint64_t n = vertices == 0 ? 0 : vertices + 1u; // a closing point when not empty
            // A face without vertices still takes a part, as it does in ringPart.
            ++c.parts;
            c.points += n;
            if (hasUVs(mesh, f))
                c.pairs += n;
        };
        for (std::uint32_t f = 0; f < faces; ++f) {
            if (isPlainTriangle(mesh, f) || isHole(mesh, f))
                continue;
            ring(f);
            const std::uint32_t* holes = mesh.getFaceHolesIndices(f);
            for (std::uint32_t h = 0; h < mesh.getFaceHolesCount(f); ++h)
                ring(holes[h]);
        }
    }
    return c;
}

// Fills a record whose arrays were sized by countMultiPatch. The part, point and pair positions
// run on across meshes, so fillMesh is called once per taken mesh in block order, and finish after
// the last one, when the extent is complete.
class MultiPatchFiller {
public:
    MultiPatchFiller(mpr::MultiPatchRecord& record, double scale) : mRecord(record), mScale(scale) {}

    void fillMesh(const gnrx::Mesh& mesh, std::uint32_t materialIndex) {
        mMesh = &mesh;
        mVertices = mesh.getVertexCoords().data();
        mNormals = &mesh.getVertexNormalsCoords();
        mUVs = mesh.getUVSetsCount() > 0 ? &mesh.getUVCoords(0) : nullptr;
        const auto faces = static_cast<std::uint32_t>(mesh.getFaceCount());
        // The upper 16 bits of a part descriptor hold the index of the material block, the lower
        // bits the part type: block 3 contributes 0x30000.
        const std::uint32_t material = materialIndex << 16;

        bool begun = false;
        bool pairs = false;
        for (std::uint32_t f = 0; f < faces; ++f) {
            if (!isPlainTriangle(mesh, f))
                continue;
            // A triangle without UVs in a part with pairs gets the pair 0, 0; one with UVs in a
            // part without pairs loses them. This keeps pairs and points of a part in step.
            const bool facePairs = hasUVs(mesh, f);
            if (!begun) {
                begun = true;
                pairs = facePairs;
                beginPart(material | mpr::PART_TRIANGLES);
            }
            // Going from the last corner to the first reverses the winding. The axis change in
            // emit is a pure rotation and does not affect it.
            const std::uint32_t order[3] = {2, 1, 0};
            for (std::uint32_t c : order)
                emit(f, c, pairs, facePairs);
        }
        // The part index moves on only after the part is filled; a mesh without plain triangles
        // has begun none.
        if (begun)
            ++mPart;

        for (std::uint32_t f = 0; f < faces; ++f) {
            if (isPlainTriangle(mesh, f) || isHole(mesh, f))
                continue;
            ringPart(f, material | mpr::PART_OUTER_RING);
            const std::uint32_t* holes = mesh.getFaceHolesIndices(f);
            for (std::uint32_t h = 0; h < mesh.getFaceHolesCount(f); ++h)
                ringPart(holes[h], material | mpr::PART_INNER_RING);
        }
    }

    void finish() {
        mRecord.box[0] = mExtent.minX;
        mRecord.box[1] = mExtent.minY;
        mRecord.box[2] = mExtent.maxX;
        mRecord.box[3] = mExtent.maxY;
        mRecord.minZ = mExtent.minZ;
        mRecord.maxZ = mExtent.maxZ;
    }

private:
    // Notes where the part starts, so it has to run before the part's first emit. The start among
    // the pairs is kept separately because it falls behind the point position once a part has no
    // pairs.
    void beginPart(std::uint32_t descriptor) {
        mRecord.parts[mPart] = static_cast<std::int32_t>(mPoint);
        mRecord.partDesc[mPart] = static_cast<std::int32_t>(descriptor);
        if (!mRecord.texParts.empty())
            mRecord.texParts[mPart] = static_cast<std::int32_t>(mPair);
    }

    // A ring of the face: its corners rotated left by two and emitted last to first (the second
    // vertex first, then the first, the last, ... the third), the first emitted once more.
    void ringPart(std::uint32_t f, std::uint32_t descriptor) {
        beginPart(descriptor);
        const std::uint32_t n = mMesh->getFaceVertexCount(f);
        const bool pairs = hasUVs(*mMesh, f);
        if (n > 0) {
            // For n = 4 the loop gives the corners 1, 0, 3, 2 and the call after it repeats corner
            // 1: five points, as countMultiPatch assumes.
            const auto corner = [n](std::uint32_t k) { return (k + 2) % n; };
            for (std::uint32_t k = n; k-- > 0;)
                emit(f, corner(k), pairs, pairs);
            emit(f, corner(n - 1), pairs, pairs);
        }
        ++mPart;
    }

    // Appends one corner of face f. The flag pairs belongs to the part and decides whether a pair
    // is stored; facePairs belongs to the face and decides whether its UVs are read.
    void emit(std::uint32_t f, std::uint32_t c, bool pairs, bool facePairs) {
        const std::uint32_t v = mMesh->getFaceVertexIndices(f)[c];
        double x = mVertices[3 * v], y = mVertices[3 * v + 1], z = mVertices[3 * v + 2];
        if (mScale != 1.0) {
            x *= mScale;
            y *= mScale;
            z *= mScale;
        }
        // The position (1, 2, 3) becomes (1, -3, 2). The extent takes the converted values, as the
        // box is stored in the same axes.
        const double X = x, Y = -z, Z = y;
        mRecord.points[2 * mPoint] = X;
        mRecord.points[2 * mPoint + 1] = Y;
        mRecord.pointsZ[mPoint] = Z;
        mExtent.add(X, Y, Z);

        float* normal = &mRecord.normals[3 * mPoint];
        // A corner without a normal index leaves the record's initial value in place. Normals are
        // turned like positions but not scaled, and numeric_cast throws for a value outside the
        // range of float.
        if (c < mMesh->getFaceVertexNormalCount(f)) {
            const std::uint32_t ni = mMesh->getFaceVertexNormalIndices(f)[c];
            const double* n = mNormals->data() + 3 * ni;
            normal[0] = boost::numeric_cast<float>(n[0]);
            normal[1] = boost::numeric_cast<float>(-n[2]);
            normal[2] = boost::numeric_cast<float>(n[1]);
        }
        ++mPoint;

        if (!pairs)
            return;
        float* pair = &mRecord.texCoords[2 * mPair];
        if (facePairs && c < mMesh->getFaceUVCount(f, 0)) {
            const std::uint32_t ti = mMesh->getFaceUVIndices(f, 0)[c];
            pair[0] = boost::numeric_cast<float>((*mUVs)[2 * ti]);
            pair[1] = boost::numeric_cast<float>((*mUVs)[2 * ti + 1]);
        } else {
            pair[0] = 0.0f;
            pair[1] = 0.0f;
        }
        ++mPair;
    }

    mpr::MultiPatchRecord& mRecord;
    double mScale;
    const gnrx::Mesh* mMesh = nullptr;
    const double* mVertices = nullptr;
    const std::vector<double>* mNormals = nullptr;
    const std::vector<double>* mUVs = nullptr;
    std::size_t mPart = 0;
    std::uint64_t mPoint = 0;
    std::uint64_t mPair = 0;
    Extent mExtent;
};

// Builds the material block of one mesh. The texture name is handed out even when the texture
// itself is left out, so the statistics still show it; without a usable diffuse texture it is not
// touched.
std::unique_ptr<mpr::MaterialBlock> makeBlock(const gnrx::Material* material, TextureEncoderCache* textures,
                                              std::wstring& textureNameOut) {
    auto block = std::make_unique<mpr::MaterialBlock>();
    // A mesh without a material still needs a block, because its part descriptors refer to one by
    // index.
    if (material == nullptr) {
        block->properties.push_back(std::make_unique<mpr::MaterialPropertyColor>());
        block->properties.push_back(std::make_unique<mpr::MaterialPropertyShininess>(0));
        return block;
    }
    block->properties.push_back(std::make_unique<mpr::MaterialPropertyColor>(
        toByte(material->color_r() * 255.0), toByte(material->color_g() * 255.0), toByte(material->color_b() * 255.0)));

    if (const std::shared_ptr<gnrx::Texture> texture = diffuseTexture(material)) {
        textureNameOut = textureName(*texture);
        const std::uint32_t width = texture->getWidth(), height = texture->getHeight();
        // Width and height are stored in 16 bits, where 65536 would become 0.
        if (width > 0xffffu || height > 0xffffu) {
            gnrx::LogFormatter(gnr::LOG_WARNING,
                               "Texture %1% of %2%x%3% pixels is too large for a shape buffer, left out.") %
                textureNameOut % width % height;
        } else if (textures != nullptr) {
            const EncodedTexture encoded = textures->encodeTexture(texture);
            // When encoding yields nothing, the block is still written with its other properties.
            if (!encoded.empty()) {
                auto property = std::make_unique<mpr::MaterialPropertyTexture>();
                // Every format other than RGBA8 is recorded with the pixel size of RGB8.
                const bool rgba = texture->getFormat() == gnrx::Texture::RGBA8;
                property->bpp = gnrx::Texture::getBytesPerPixel(rgba ? gnrx::Texture::RGBA8 : gnrx::Texture::RGB8);
                property->width = static_cast<std::uint16_t>(width);
                property->height = static_cast<std::uint16_t>(height);
                property->size = encoded.size;
                property->tcType = mpr::TC_JPEG;
                property->texBuf = encoded.data;
                block->properties.push_back(std::move(property));
            }
        }
    }

    const double opacity = material->opacity();
    if (opacity < 1.0) {
        // An opacity of 0.25 gives a transparency of 75. An opaque material gets no transparency
        // property at all.
        const float transparency = static_cast<float>(std::clamp(1.0 - opacity, 0.0, 1.0)) * 100.0f;
        block->properties.push_back(std::make_unique<mpr::MaterialPropertyTransparency>(percent(transparency)));
    }
    // Maps 0 to 128 onto percent: 32 gives 25, and anything above 128 gives 100.
    const float shininess = static_cast<float>(std::clamp(material->shininess(), 0.0, 128.0)) / 128.0f * 100.0f;
    block->properties.push_back(std::make_unique<mpr::MaterialPropertyShininess>(percent(shininess)));
    // The pointer itself serves as the flag: only the value 1 turns culling on, and it is not
    // dereferenced.
    if (material->hasKey(cullFaceKey()) && material->getBlindData(cullFaceKey()) == reinterpret_cast<void*>(1))
        block->properties.push_back(std::make_unique<mpr::MaterialPropertyCullBackFaces>());
    return block;
}

// ---- polygon, polyline, points ----

struct PolyBuilder {
    // Start of each part counted in points, not in doubles: a ring that follows one of five points
    // starts at 5.
    std::vector<std::int32_t> parts;
    std::vector<double> xyz; // X, Y, Z per point, converted
    Extent extent;

    // Takes three doubles in model axes and makes the same axis change as MultiPatchFiller::emit.
    void point(const double* v, double s) {
        const double X = v[0] * s, Y = -v[2] * s, Z = v[1] * s;
        xyz.insert(xyz.end(), {X, Y, Z});
        extent.add(X, Y, Z);
    }
    std::uint64_t pointCount() const { return xyz.size() / 3; }
    // The cap only keeps the cast in range; polyBytes rejects so large a point count before any
    // start is written.
    void beginPart() { parts.push_back(static_cast<std::int32_t>(std::min<std::uint64_t>(pointCount(), MAX_COUNT))); }
};

// Each put returns the offset behind what it wrote, so the position is handed on from call to
// call.
std::uint64_t putBox(std::vector<std::uint8_t>& out, std::uint64_t p, const Extent& e) {
    p = mpr::le::putF64(out, p, e.minX);
    p = mpr::le::putF64(out, p, e.minY);
    p = mpr::le::putF64(out, p, e.maxX);
    return mpr::le::putF64(out, p, e.maxY);
}

// Z is stored apart from X and Y: first the pairs, then the Z range, then the Z values. That is 24
// bytes per point plus 16.
std::uint64_t putPoints(std::vector<std::uint8_t>& out, std::uint64_t p, const PolyBuilder& b) {
    const std::uint64_t n = b.pointCount();
    for (std::uint64_t i = 0; i < n; ++i) {
        p = mpr::le::putF64(out, p, b.xyz[3 * i]);
        p = mpr::le::putF64(out, p, b.xyz[3 * i + 1]);
    }
    p = mpr::le::putF64(out, p, b.extent.minZ);
    p = mpr::le::putF64(out, p, b.extent.maxZ);
    for (std::uint64_t i = 0; i < n; ++i)
        p = mpr::le::putF64(out, p, b.xyz[3 * i + 2]);
    return p;
}

// Without a part there is no record, which the callers recognise by the empty bytes. A single quad
// ring has 1 part and 5 points and takes 60 + 4 + 120 = 184 bytes.
std::vector<std::uint8_t> polyBytes(std::int32_t shapeType, const PolyBuilder& b) {
    if (b.parts.empty())
        return {};
    const std::uint64_t n = b.pointCount();
    checkCount(n, b.parts.size());
    std::vector<std::uint8_t> out(layout::polySize(b.parts.size(), n));
    std::uint64_t p = mpr::le::putU32(out, 0, static_cast<std::uint32_t>(shapeType));
    p = putBox(out, p, b.extent);
    p = mpr::le::putU32(out, p, static_cast<std::uint32_t>(b.parts.size()));
    p = mpr::le::putU32(out, p, static_cast<std::uint32_t>(n));
    for (std::int32_t part : b.parts)
        p = mpr::le::putU32(out, p, static_cast<std::uint32_t>(part));
    putPoints(out, p, b);
    return out;
}

} // namespace

// Block k belongs to taken mesh k: fillMesh puts k into the part descriptors and the blocks are
// appended in the same order. A material used by two meshes is therefore stored twice.
WrittenRecord writeMultiPatch(std::span<const InstanceGeometry> instances, const WriterSettings& settings) {
    WrittenRecord result;
    std::vector<TakenMesh> meshes;
    MeshCounts geometryStats;
    std::vector<std::wstring> meshMaterialNames;
    forEachMesh(instances, [&](const gnrx::Mesh& mesh, const InstanceGeometry& instance, std::size_t k) {
        // The first face decides for the whole mesh: with two vertices or fewer the mesh counts as
        // points or lines, which collectPrimitives gathers.
        if (mesh.getFaceCount() == 0 || mesh.getFaceVertexCount(0) <= 2)
            return;
        // The material list may be missing or shorter than the mesh list; makeBlock then writes
        // its default block.
        const gnrx::Material* material =
            instance.materials != nullptr && k < instance.materials->size() ? (*instance.materials)[k].get() : nullptr;
        meshes.push_back({&mesh, material});
        if (settings.writeLog) {
            geometryStats.add(mesh, mesh.getFaceCount());
            meshMaterialNames.push_back(material != nullptr ? material->name() : std::wstring());
        }
    });
    if (settings.writeLog) {
        StatisticsBuilder()
            .set(L"Total Meshes", static_cast<std::int32_t>(geometryStats.names.size()))
            .set(L"Total Polygons", static_cast<std::int32_t>(std::min<std::int64_t>(geometryStats.total, MAX_COUNT)))
            .set(L"Name", geometryStats.names)
            .set(L"Polygons", geometryStats.counts)
            .set(L"Material", meshMaterialNames)
            .appendTo(result.statistics, gnr::CT_GEOMETRY);
    }

    const MultiPatchCounts counts = countMultiPatch(meshes);
    // This is the case when no mesh was taken, for example. The geometry entry added above is
    // dropped so that an empty record reports nothing.
    if (counts.parts == 0) {
        result.statistics.clear();
        return result;
    }
    checkCount(std::max(counts.points, counts.pairs), counts.parts);
    const auto points = static_cast<std::int32_t>(counts.points);
    mpr::MultiPatchRecord record(static_cast<std::int32_t>(counts.parts), points, points,
                                 static_cast<std::int32_t>(counts.pairs), 2, static_cast<std::int32_t>(meshes.size()),
                                 static_cast<std::int32_t>(mpr::TC_JPEG));
    MultiPatchFiller filler(record, settings.scale);
    for (std::size_t k = 0; k < meshes.size(); ++k)
        filler.fillMesh(*meshes[k].mesh, static_cast<std::uint32_t>(k));
    filler.finish();

    std::vector<std::wstring> materialNames, textureNames;
    record.blocks.reserve(meshes.size());
    for (const TakenMesh& taken : meshes) {
        std::wstring texture;
        record.blocks.push_back(makeBlock(taken.material, settings.textures, texture));
        if (settings.writeLog) {
            materialNames.push_back(taken.material != nullptr ? taken.material->name() : std::wstring());
            textureNames.push_back(std::move(texture));
        }
    }
    record.shapeType = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.shapeType) | mpr::FLAG_MATERIALS);
    // The offsets are set once all blocks are in the record, and the byte size is asked for only
    // after that.
    record.setMaterialOffsets();
    if (settings.writeLog)
        StatisticsBuilder()
            .set(L"Total Materials", static_cast<std::int32_t>(materialNames.size()))
            .set(L"Name", materialNames)
            .set(L"Texture", textureNames)
            .appendTo(result.statistics, gnr::CT_MATERIAL);

    result.bytes.resize(record.getByteSize());
    record.write(result.bytes, 0);
    return result;
}

// Writes each ring as a part of its own, holes directly after their outer ring. Unlike in the
// multipatch, a part carries no type that tells the two apart.
WrittenRecord writePolygon(std::span<const InstanceGeometry> instances, const WriterSettings& settings) {
    WrittenRecord result;
    PolyBuilder b;
    MeshCounts stats;
    forEachMesh(instances, [&](const gnrx::Mesh& mesh, const InstanceGeometry&, std::size_t) {
        const double* v = mesh.getVertexCoords().data();
        const auto ring = [&](std::uint32_t f) {
            const std::uint32_t n = mesh.getFaceVertexCount(f);
            // Fewer than three vertices enclose no area, so no part is begun and meshes of lines
            // or points add nothing.
            if (n <= 2)
                return;
            const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
            b.beginPart();
            // There is no rotation as in ringPart: a quad gives the corners 3, 2, 1, 0 and then 3
            // again to close the ring.
            for (std::uint32_t k = n; k-- > 0;)
                b.point(v + 3 * vi[k], settings.scale);
            b.point(v + 3 * vi[n - 1], settings.scale);
        };
        const auto faces = static_cast<std::uint32_t>(mesh.getFaceCount());
        for (std::uint32_t f = 0; f < faces; ++f) {
            if (isHole(mesh, f))
                continue;
            ring(f);
            const std::uint32_t* holes = mesh.getFaceHolesIndices(f);
            for (std::uint32_t h = 0; h < mesh.getFaceHolesCount(f); ++h)
                ring(holes[h]);
        }
        if (settings.writeLog)
            stats.add(mesh, faces);
    });
    result.bytes = polyBytes(layout::SHAPE_POLYGON_Z, b);
    if (settings.writeLog && !result.bytes.empty())
        stats.appendTo(result.statistics, L"Total Polygons", L"Polygons");
    return result;
}

// Collects the faces of exactly `corners` vertices (2: lines, each a part of its own; 1: points)
// of every mesh into `b`, counting them per mesh when the log is written.
MeshCounts collectPrimitives(std::span<const InstanceGeometry> instances, const WriterSettings& settings,
                             std::uint32_t corners, PolyBuilder& b) {
    MeshCounts stats;
    forEachMesh(instances, [&](const gnrx::Mesh& mesh, const InstanceGeometry&, std::size_t) {
        const double* v = mesh.getVertexCoords().data();
        const auto faces = static_cast<std::uint32_t>(mesh.getFaceCount());
        std::uint64_t found = 0;
        for (std::uint32_t f = 0; f < faces; ++f) {
            // The test is made per face, so a mixed mesh can add to both the polyline and the
            // point record.
            if (mesh.getFaceVertexCount(f) != corners)
                continue;
            const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
            if (corners > 1)
                b.beginPart();
            for (std::uint32_t k = 0; k < corners; ++k)
                b.point(v + 3 * vi[k], settings.scale);
            ++found;
        }
        // A mesh without a matching face is listed too, with a count of 0.
        if (settings.writeLog)
            stats.add(mesh, found);
    });
    return stats;
}

// Lines that meet are not joined. A single line has 1 part and 2 points and takes 60 + 4 + 48 =
// 112 bytes.
WrittenRecord writePolyline(std::span<const InstanceGeometry> instances, const WriterSettings& settings) {
    WrittenRecord result;
    PolyBuilder b;
    const MeshCounts stats = collectPrimitives(instances, settings, 2, b);
    result.bytes = polyBytes(layout::SHAPE_POLYLINE_Z, b);
    if (settings.writeLog && !result.bytes.empty())
        stats.appendTo(result.statistics, L"Total Polylines", L"Polylines");
    return result;
}

WrittenRecord writePoints(std::span<const InstanceGeometry> instances, const WriterSettings& settings) {
    WrittenRecord result;
    PolyBuilder b;
    const MeshCounts stats = collectPrimitives(instances, settings, 1, b);
    // Points begin no parts, so the point count shows whether there is anything to write.
    const std::uint64_t n = b.pointCount();
    if (n == 0)
        return result;
    checkCount(n, 0);
    // A single point is stored without a box in 28 bytes, while three points make a multipoint of
    // 56 + 72 = 128 bytes.
    if (n == 1) {
        result.bytes.resize(layout::POINT_SIZE);
        std::uint64_t p = mpr::le::putU32(result.bytes, 0, layout::SHAPE_POINT);
        for (int i = 0; i < 3; ++i)
            p = mpr::le::putF64(result.bytes, p, b.xyz[i]);
    } else {
        result.bytes.resize(layout::multipointSize(n));
        std::uint64_t p = mpr::le::putU32(result.bytes, 0, layout::SHAPE_MULTIPOINT);
        p = putBox(result.bytes, p, b.extent);
        p = mpr::le::putU32(result.bytes, p, static_cast<std::uint32_t>(n));
        putPoints(result.bytes, p, b);
    }
    if (settings.writeLog)
        stats.appendTo(result.statistics, L"Total Points", L"Points");
    return result;
}

} // namespace shapebuffer
