#pragma once

#include "gnrx/Geometry.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "util/Material.h"
#include "util/Mesh.h"
#include "util/base/TestSeam.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace core {

// The assets that "builtin" URIs name, made by the runtime on first request instead of read
// through an adaptor, and kept for the life of the process: primitive geometries, the
// placeholder geometry "unknownasset" and four textures.
//
// Counts in geometry names are bounded: above 1024, or a sphere above 65536 faces, is refused
// with std::out_of_range; a new counted geometry that would take the made ones above 1048576
// vertices, or a texture beyond 256 distinct URI texts, with std::length_error. Nothing is
// cached then.
class BuiltinAssets {
public:
    // A row of the built-in texture table; pixels() is null for the generated checkerboard.
    struct BuiltinTexture {
        const wchar_t* name;
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t format;
        const std::uint8_t* (*pixels)();
    };
    using TextureCache = std::map<std::wstring, std::shared_ptr<gnrx::Texture>>;

    // The table row named by the path of a "builtin" URI, else null.
    static const BuiltinTexture* findBuiltinTexture(const gnrx::URIPtr& uri);
    // One texture per URI text. std::runtime_error "BuiltinAssets::getBuiltinTexture: illegal
    // URI '<text>'." for another scheme or a path not in the table.
    static std::shared_ptr<gnrx::Texture> getBuiltinTexture(const gnrx::URIPtr& uri);
    // The made textures by URI text; guarded by the texture mutex of getBuiltinTexture.
    static TextureCache& getTextureCache();
    // Bands of 16 rows: 8 rows of 8 black then 8 white pixels, 8 rows the other way round.
    // std::invalid_argument unless width and height are multiples of 16.
    static std::unique_ptr<std::uint8_t[]> makeCheckerboard(std::uint32_t width, std::uint32_t height,
                                                            std::int32_t format);
    // "builtin:unknowntexture.png" and "builtin:unknownasset", made once.
    static const gnrx::URIPtr& getUnknownTextureURI();
    static const gnrx::URIPtr& getUnknownAssetURI();
    // "sphere_" N "_" M with N at least 3 and M at least 2; the counts go to the non-null outputs.
    static bool parseSphereName(const std::wstring& name, std::uint64_t* n = nullptr, std::uint64_t* m = nullptr);
    // The scheme is exactly "builtin" and the path names a built-in geometry (or a test's).
    static bool isBuiltinGeometry(const gnrx::URIPtr& uri);
    // The shared geometry of that asset; the cube for any other URI.
    static std::shared_ptr<gnrx::Geometry> getBuiltinGeometry(const gnrx::URIPtr& uri);
    // An extension geometry keeping the URI over a core geometry of the one mesh, named like it.
    static std::shared_ptr<gnrx::Geometry> makeGeometry(const gnrx::URIPtr& uri, std::unique_ptr<util::Mesh> mesh);
    // Layer 0 of the built-in shader's "diffuseMap" key: the texture's core texture and the text.
    static void setDiffuseTexture(util::Material& material, const std::shared_ptr<gnrx::Texture>& texture,
                                  const std::wstring& uriText);
};

// The stored 256 x 256 RGB8 pictures, rows bottom first (BuiltinPictures.cpp).
const std::uint8_t* unknownTexturePicture();
const std::uint8_t* unknownAssetPicture();
const std::uint8_t* uvTestPicture();

} // namespace core

namespace testseams {
// The geometry a test files under a built-in name (the URI path); null for an unknown name.
GNR_TEST_SEAM std::shared_ptr<gnrx::Geometry> builtinGeometry(const std::wstring& name);
// The vertex budget of the counted built-in geometries, given the vertices they hold; 0 keeps
// the default.
GNR_TEST_SEAM std::uint64_t builtinVertexLimit(std::uint64_t made);
} // namespace testseams
