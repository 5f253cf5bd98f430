/*
 * Maps builtin URIs to geometries and textures that are made on first request and then cached for
 * the life of the process. A geometry request is classified by its path, and the match selects a
 * fixed slot or a map keyed by the counts in the name; only the keyed ones draw on the vertex
 * budget. A geometry name that matches nothing gets the cube, whereas an unknown texture name
 * throws. Geometries and textures have a mutex each, and making the unknown-asset geometry takes
 * the texture mutex while the geometry mutex is held.
 */
#include "assets/BuiltinAssets.h"

#include "constants/SpherePath.h"
#include "extgeometry/GeometryImpl.h"
#include "shape/DefaultGeometry.h"
#include "texture/TextureImpl.h"

#include "gnrx/URIUtils.h"
#include "util/BuiltinMaterialKeys.h"
#include "util/BuiltinMeshes.h"
#include "util/Geometry.h"
#include "util/MaterialRegistry.h"
#include "util/Matrix.h"
#include "util/SimpleTexture.h"
#include "util/base/StringConversion.h"
#include "util/polygon/PrimitiveMeshes.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

// Limits a single count in a name; being applied to both sphere counts before they are multiplied,
// it also keeps that product small.
constexpr std::uint64_t MAX_COUNT = 1024;
constexpr std::uint64_t MAX_SPHERE_FACES = 65536;
// Shared by all keyed geometries together, not granted to each one.
constexpr std::uint64_t VERTEX_BUDGET = 1048576;
// Counts distinct URI texts, which are the cache keys, not rows of the table below.
constexpr std::size_t MAX_TEXTURE_URIS = 256;
constexpr std::int32_t FORMAT_RGB8 = 3;

// A null last member selects the checkerboard, whose sides must be multiples of 16. Otherwise the
// function must supply at least byteCount(width, height, format) bytes, because that many are
// copied from it.
const BuiltinAssets::BuiltinTexture BUILTIN_TEXTURES[] = {
    {L"default", 128, 128, FORMAT_RGB8, nullptr},
    {L"unknowntexture.png", 256, 256, FORMAT_RGB8, &unknownTexturePicture},
    {L"unknownasset.png", 256, 256, FORMAT_RGB8, &unknownAssetPicture},
    {L"uvtest.png", 256, 256, FORMAT_RGB8, &uvTestPicture},
};

bool isBuiltinScheme(const gnrx::URIPtr& uri) {
    return uri != nullptr && uri->getScheme() == gnrx::URI::SCHEME_BUILTIN;
}

bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

enum class Asset {
    NONE,
    CUBE,
    CUBE_NOTEX,
    SPHERE,
    CYLINDER,
    CONE,
    QUAD_XY,
    QUAD_YZ,
    QUAD_ZX,
    DISK_XY,
    DISK_YZ,
    DISK_ZX,
    UNKNOWN_ASSET,
    DONUT,
    POINT
};

// n is the count of a cylinder, cone or disk; a sphere uses both n and m. For the other assets
// geometryFor ignores them.
struct Match {
    Asset asset = Asset::NONE;
    std::uint64_t n = 0;
    std::uint64_t m = 0;
};

std::uint64_t bounded(std::uint64_t count, const std::wstring& path) {
    if (count > MAX_COUNT) {
        throw std::out_of_range("BuiltinAssets: the count " + std::to_string(count) + " in '" +
                                util::toUTF8FromUTF16(path) + "' is above 1024.");
    }
    return count;
}

// The count after the prefix when the path starts with it and the count is above 2, else 0.
std::uint64_t countAfter(const std::wstring& path, const std::wstring& prefix) {
    if (!startsWith(path, prefix))
        return 0;
    const std::uint64_t n = util::stoull(path.substr(prefix.size()));
    // A count of 2 or less gives 0, which classify reads as no match: cylinder_2 ends as NONE and
    // is served as the cube. A count above 1024, such as cylinder_1025, throws instead.
    return n > 2 ? bounded(n, path) : 0;
}

// The first rule the path matches, in the order of isBuiltinGeometry.
Match classify(const std::wstring& path) {
    Match match;
    if (path == L"cube")
        match.asset = Asset::CUBE;
    else if (path == L"cube:notex")
        match.asset = Asset::CUBE_NOTEX;
    else if (BuiltinAssets::parseSphereName(path, &match.n, &match.m)) {
        // Both counts are bounded before the product is formed, so it is at most 1024 * 1024 and
        // cannot wrap.
        bounded(match.n, path);
        bounded(match.m, path);
        // 256 by 256 gives exactly 65536 and passes; 257 by 256 gives 65792 and throws.
        if (match.n * match.m > MAX_SPHERE_FACES) {
            throw std::out_of_range("BuiltinAssets: the sphere '" + util::toUTF8FromUTF16(path) + "' would have " +
                                    std::to_string(match.n * match.m) + " faces, more than 65536.");
        }
        match.asset = Asset::SPHERE;
    } else if ((match.n = countAfter(path, L"cylinder_")) != 0)
        match.asset = Asset::CYLINDER;
    else if ((match.n = countAfter(path, L"cone_")) != 0)
        match.asset = Asset::CONE;
    else if (path == L"quad_xy")
        match.asset = Asset::QUAD_XY;
    else if (path == L"quad_yz")
        match.asset = Asset::QUAD_YZ;
    else if (path == L"quad_zx")
        match.asset = Asset::QUAD_ZX;
    else if ((match.n = countAfter(path, L"disk_xy_")) != 0)
        match.asset = Asset::DISK_XY;
    else if ((match.n = countAfter(path, L"disk_yz_")) != 0)
        match.asset = Asset::DISK_YZ;
    else if ((match.n = countAfter(path, L"disk_zx_")) != 0)
        match.asset = Asset::DISK_ZX;
    else if (path == L"unknownasset")
        match.asset = Asset::UNKNOWN_ASSET;
    else if (path == L"donut")
        match.asset = Asset::DONUT;
    else if (path == L"point")
        match.asset = Asset::POINT;
    return match;
}

// The mesh name for a fixed asset: the text of its own builtin URI, independent of the URI that
// happened to be requested first.
std::string fixedName(const wchar_t* name) {
    return gnrx::URIUtils::createBuiltinURI(name)->getTextUTF8();
}

util::Matrixf rotation(float x, float z) {
    util::Matrixf r;
    util::Matrixf::fromEulerAngles(r, x, 0.0f, z);
    return r;
}

using Slot = std::shared_ptr<gnrx::Geometry>;

// Everything below is guarded by geometryMutex. Lock order: geometry, then texture.
std::mutex geometryMutex;
// Guards the texture cache. Code that holds it must not request a geometry, since unknownAssetMesh
// takes the two mutexes in the opposite order.
std::mutex textureMutex;

// The slots and maps own their geometries and nothing is evicted, so countedVertices only grows.
// It covers the maps alone; the single slots are not counted.
struct GeometryCaches {
    Slot cube, cubeNoTex, quadXY, quadYZ, quadZX, donut, point, unknownAsset;
    std::map<std::uint64_t, Slot> cylinders, cones, disksXY, disksYZ, disksZX;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Slot> spheres;
    util::Matrixf rotateX, rotateZ;
    std::uint64_t countedVertices = 0;
};

// Made on the first request, whatever it asks for; never destroyed.
GeometryCaches& caches() {
    static GeometryCaches* const instance = [] {
        auto* made = new GeometryCaches;
        // These turn the quads and disks for the XY (rotateX) and YZ (rotateZ) planes; the ZX
        // variants use the mesh as it is made.
        made->rotateX = rotation(90, 0);
        made->rotateZ = rotation(0, -90);
        // The cube is the default shape's geometry, so a default shape maps to this asset.
        made->cube = std::make_shared<GeometryImpl>(gnrx::URIUtils::createBuiltinURI(L"cube"), defaultShapeGeometry());
        return made;
    }();
    return *instance;
}

// Refuses a new counted geometry beyond the vertex budget; the caller adds it once made.
void reserveVertices(GeometryCaches& c, std::uint64_t vertices, const std::wstring& path) {
    std::uint64_t limit = VERTEX_BUDGET;
    // The hook receives the current total; a non-zero answer replaces the limit and 0 keeps it.
    if (testseams::builtinVertexLimit) {
        if (const std::uint64_t lowered = testseams::builtinVertexLimit(c.countedVertices))
            limit = lowered;
    }
    // Reaching the limit exactly is allowed: with 1046528 vertices counted, a new cylinder_1024
    // adds 2048, arrives at 1048576 and passes, and any further keyed geometry is refused.
    if (c.countedVertices + vertices > limit) {
        throw std::length_error("BuiltinAssets: '" + util::toUTF8FromUTF16(path) +
                                "' would take the built-in geometries above " + std::to_string(limit) + " vertices.");
    }
}

// Returns the cached geometry for the key or makes, stores and counts a new one. The lookup
// precedes the budget check, so geometries already made stay available once the budget is used up.
// Paths that parse to the same counts share one geometry, which carries the URI of the first
// request.
template <typename Key, typename Make>
Slot counted(GeometryCaches& c, std::map<Key, Slot>& cache, const Key& key, std::uint64_t vertices,
             const gnrx::URIPtr& uri, Make make) {
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    reserveVertices(c, vertices, uri->getPath());
    Slot made = BuiltinAssets::makeGeometry(uri, make(uri->getTextUTF8()));
    cache.emplace(key, made);
    // Added last, so a refusal or an exception while making the mesh leaves the total unchanged.
    c.countedVertices += vertices;
    return made;
}

// Fills the slot once. If making the mesh throws, the slot stays null and the next request tries
// again.
template <typename Make> Slot fixed(Slot& slot, const gnrx::URIPtr& uri, Make make) {
    if (slot == nullptr)
        slot = BuiltinAssets::makeGeometry(uri, make());
    return slot;
}

// Runs with geometryMutex held and takes textureMutex inside getBuiltinTexture, which is the
// permitted order.
std::unique_ptr<util::Mesh> unknownAssetMesh() {
    const util::CubeMesh cube(fixedName(L"unknownasset"));
    util::Material material;
    const gnrx::URIPtr pictureURI = gnrx::URIUtils::createBuiltinURI(L"unknownasset.png");
    BuiltinAssets::setDiffuseTexture(material, BuiltinAssets::getBuiltinTexture(pictureURI), pictureURI->getText());
    return std::make_unique<util::Mesh>(cube, material);
}

// The caller must hold geometryMutex. The lambdas capture locals by reference, which is valid
// because counted and fixed call them before returning and do not keep them.
Slot geometryFor(GeometryCaches& c, const Match& match, const gnrx::URIPtr& uri) {
    const std::uint64_t n = match.n;
    switch (match.asset) {
    case Asset::NONE:
    // An unmatched name shares the cube, so the geometry returned carries the cube's URI, not the
    // requested one.
    case Asset::CUBE:
        return c.cube;
    case Asset::CUBE_NOTEX:
        return fixed(c.cubeNoTex, uri, [] { return std::make_unique<util::CubeMeshNoTex>(fixedName(L"cube:notex")); });
    case Asset::SPHERE:
        // The vertex figure passed here is what the budget charges, so it has to follow the mesh:
        // n = 8 and m = 4 give 8 * 3 + 2 = 26.
        return counted(c, c.spheres, std::make_pair(n, match.m), n * (match.m - 1) + 2, uri, [&](std::string name) {
            return std::make_unique<util::SphereMesh>(name, std::make_pair(n, match.m));
        });
    case Asset::CYLINDER:
        // Two vertices are charged per count, so cylinder_8 costs 16; the cone below costs n + 1,
        // so cone_8 costs 9.
        return counted(c, c.cylinders, n, 2 * n, uri,
                       [&](std::string name) { return std::make_unique<util::CylinderMesh>(name, n); });
    case Asset::CONE:
        return counted(c, c.cones, n, n + 1, uri,
                       [&](std::string name) { return std::make_unique<util::ConeMesh>(name, n); });
    case Asset::QUAD_XY:
        return fixed(c.quadXY, uri,
                     [&] { return std::make_unique<util::Mesh>(util::QuadMesh(fixedName(L"quad_xy")), c.rotateX); });
    case Asset::QUAD_YZ:
        return fixed(c.quadYZ, uri,
                     [&] { return std::make_unique<util::Mesh>(util::QuadMesh(fixedName(L"quad_yz")), c.rotateZ); });
    case Asset::QUAD_ZX:
        return fixed(c.quadZX, uri, [] { return std::make_unique<util::QuadMesh>(fixedName(L"quad_zx")); });
    case Asset::DISK_XY:
    case Asset::DISK_YZ:
    case Asset::DISK_ZX: {
        // Null for the ZX disk, which needs no turn. The choice of cache below must follow the
        // same cases, since the three maps use the same key n.
        const util::Matrixf* turn = match.asset == Asset::DISK_XY   ? &c.rotateX
                                    : match.asset == Asset::DISK_YZ ? &c.rotateZ
                                                                    : nullptr;
        auto& cache = match.asset == Asset::DISK_XY ? c.disksXY : match.asset == Asset::DISK_YZ ? c.disksYZ : c.disksZX;
        return counted(c, cache, n, n, uri, [&](std::string name) {
            auto disk = std::make_unique<util::DiskMesh>(name, n);
            if (turn != nullptr)
                disk->transform(*turn);
            return disk;
        });
    }
    case Asset::UNKNOWN_ASSET:
        return fixed(c.unknownAsset, uri, unknownAssetMesh);
    case Asset::DONUT:
        return fixed(c.donut, uri, [] {
            // DonutMesh takes no name argument, so the shared name is filled before the mesh is
            // made, and only while it is still empty.
            if (util::DonutMesh::sharedName().empty())
                util::DonutMesh::sharedName() = fixedName(L"donut");
            return std::make_unique<util::DonutMesh>();
        });
    case Asset::POINT:
        return fixed(c.point, uri, [] { return std::make_unique<util::PointMesh>(fixedName(L"point")); });
    }
    // Each enumerator returns above; this serves a value outside the enumeration.
    return c.cube;
}

std::size_t bytesPerPixel(std::int32_t format) {
    return util::SimpleTexture::byteCount(1, 1, format);
}

} // namespace

// Returns a pointer into the static table, valid for the whole process, or null. The path must
// equal the name exactly, including case.
const BuiltinAssets::BuiltinTexture* BuiltinAssets::findBuiltinTexture(const gnrx::URIPtr& uri) {
    if (!isBuiltinScheme(uri))
        return nullptr;
    for (const BuiltinTexture& entry : BUILTIN_TEXTURES) {
        if (uri->getPath() == entry.name)
            return &entry;
    }
    return nullptr;
}

// Does no locking of its own; getBuiltinTexture uses the returned cache while holding
// textureMutex.
BuiltinAssets::TextureCache& BuiltinAssets::getTextureCache() {
    static TextureCache* const cache = new TextureCache;
    return *cache;
}

std::shared_ptr<gnrx::Texture> BuiltinAssets::getBuiltinTexture(const gnrx::URIPtr& uri) {
    const std::lock_guard<std::mutex> lock(textureMutex);
    const std::wstring text = uri == nullptr ? std::wstring() : uri->getText();
    TextureCache& cache = getTextureCache();
    // A hit needs no check of the URI, because an entry is stored only after findBuiltinTexture
    // has accepted it.
    const auto found = cache.find(text);
    if (found != cache.end())
        return found->second;
    const BuiltinTexture* entry = findBuiltinTexture(uri);
    if (entry == nullptr)
        throw std::runtime_error("BuiltinAssets::getBuiltinTexture: illegal URI '" + util::toASCIINarrow(text) + "'.");
    // Checked only for a new text, so textures already cached are still served when the cache is
    // full.
    if (cache.size() >= MAX_TEXTURE_URIS)
        throw std::length_error("BuiltinAssets: more than 256 built-in texture URIs.");
    std::unique_ptr<std::uint8_t[]> pixels;
    if (entry->pixels == nullptr) {
        pixels = makeCheckerboard(entry->width, entry->height, entry->format);
    } else {
        const std::size_t size = util::SimpleTexture::byteCount(entry->width, entry->height, entry->format);
        pixels = std::make_unique<std::uint8_t[]>(size);
        std::memcpy(pixels.get(), entry->pixels(), size);
    }
    auto core =
        std::make_shared<util::SimpleTexture>(text, entry->width, entry->height, entry->format, std::move(pixels));
    std::shared_ptr<gnrx::Texture> texture = std::make_shared<TextureImpl>(uri, std::move(core));
    cache.emplace(text, texture);
    return texture;
}

// Builds tiles of 16 by 16 pixels, each made of four 8 by 8 squares. Sides that are multiples of
// 16 hold whole tiles, so the pattern continues without a seam when the texture repeats.
std::unique_ptr<std::uint8_t[]> BuiltinAssets::makeCheckerboard(std::uint32_t width, std::uint32_t height,
                                                                std::int32_t format) {
    if (width % 16 != 0 || height % 16 != 0)
        throw std::invalid_argument("BuiltinAssets::makeCheckerboard: width and height must be multiples of 16");
    const std::size_t size = util::SimpleTexture::byteCount(width, height, format);
    const std::size_t pixelBytes = bytesPerPixel(format);
    auto pixels = std::make_unique<std::uint8_t[]>(size);
    for (std::uint32_t y = 0; y < height; ++y) {
        const bool firstHalf = y % 16 < 8;
        for (std::uint32_t x = 0; x < width; ++x) {
            // Dark where x and y lie in the same half of their tile: (0, 0) and (8, 8) are dark,
            // (8, 0) and (0, 8) are light.
            const bool dark = (x % 16 < 8) == firstHalf;
            // The cast makes the offset arithmetic run in size_t. At width 128 and 3 bytes per
            // pixel, x = 2 and y = 1 give (128 + 2) * 3 = 390. Every byte of the pixel gets the
            // same value.
            std::memset(pixels.get() + (static_cast<std::size_t>(y) * width + x) * pixelBytes, dark ? 0 : 255,
                        pixelBytes);
        }
    }
    return pixels;
}

const gnrx::URIPtr& BuiltinAssets::getUnknownTextureURI() {
    static const gnrx::URIPtr uri = gnrx::URIUtils::createBuiltinURI(L"unknowntexture.png");
    return uri;
}

// Names the geometry; its picture is the separate texture "unknownasset.png", which
// findBuiltinTexture knows.
const gnrx::URIPtr& BuiltinAssets::getUnknownAssetURI() {
    static const gnrx::URIPtr uri = gnrx::URIUtils::createBuiltinURI(L"unknownasset");
    return uri;
}

bool BuiltinAssets::parseSphereName(const std::wstring& name, std::uint64_t* n, std::uint64_t* m) {
    return constants::parseSpherePath(name, n, m);
}

// Not a plain yes or no: a name with too large a count, such as cylinder_2000, makes classify
// throw std::out_of_range.
bool BuiltinAssets::isBuiltinGeometry(const gnrx::URIPtr& uri) {
    if (!isBuiltinScheme(uri))
        return false;
    if (testseams::builtinGeometry && testseams::builtinGeometry(uri->getPath()) != nullptr)
        return true;
    return classify(uri->getPath()).asset != Asset::NONE;
}

std::shared_ptr<gnrx::Geometry> BuiltinAssets::getBuiltinGeometry(const gnrx::URIPtr& uri) {
    // The hook is asked before the mutex is taken, so it may itself request a built-in geometry
    // without blocking on the non-recursive lock. What it returns is not cached here.
    if (isBuiltinScheme(uri) && testseams::builtinGeometry) {
        if (std::shared_ptr<gnrx::Geometry> registered = testseams::builtinGeometry(uri->getPath()))
            return registered;
    }
    const std::lock_guard<std::mutex> lock(geometryMutex);
    GeometryCaches& c = caches();
    // A null URI or one of another scheme also gets the cube, so the path is read only from a
    // builtin URI.
    if (!isBuiltinScheme(uri))
        return c.cube;
    return geometryFor(c, classify(uri->getPath()), uri);
}

std::shared_ptr<gnrx::Geometry> BuiltinAssets::makeGeometry(const gnrx::URIPtr& uri, std::unique_ptr<util::Mesh> mesh) {
    // The name is copied out first because the mesh is moved in the next statement and argument
    // evaluation order is not fixed. The mesh must not be null.
    std::string name = mesh->name;
    util::GeometryPtr core(new util::Geometry(std::move(name), std::move(mesh)));
    return std::make_shared<GeometryImpl>(uri, core);
}

void BuiltinAssets::setDiffuseTexture(util::Material& material, const std::shared_ptr<gnrx::Texture>& texture,
                                      const std::wstring& uriText) {
    // The cast also gives null for a null texture, so that case throws the same exception.
    const auto* impl = dynamic_cast<const TextureImpl*>(texture.get());
    if (impl == nullptr)
        throw std::invalid_argument("BuiltinAssets::setDiffuseTexture: not a texture of this runtime");
    // The material is addressed by shader key, so the diffuse map's row is translated through the
    // key index before the core texture and its URI text are set at index 0.
    const std::uint64_t key =
        util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(util::BuiltinMaterialKeys::DIFFUSE_MAP)];
    material.setValue(key, 0, impl->getCoreTexture(), uriText);
}

} // namespace core
