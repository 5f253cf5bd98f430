#pragma once

#include "util/Material.h"
#include "util/Mesh.h"
#include "util/Texture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gnr {
class SimpleOutputCallbacks;
}

namespace core {

using TexturePtr = std::shared_ptr<const util::Texture>;

// One place of a texture in an atlas: the atlas texture (empty until the atlas image exists),
// the pixel where the copied region starts, the part of the source texture the region holds in
// its normalised coordinates, and the size of the image the region was copied from (the
// texture or its scaled copy).
struct AtlasPlacement {
    TexturePtr atlas;
    std::int32_t x = 0;
    std::int32_t y = 0;
    float ulo = 0.0f;
    float vlo = 0.0f;
    float uhi = 0.0f;
    float vhi = 0.0f;
    std::uint32_t sourceWidth = 0;
    std::uint32_t sourceHeight = 0;
};

// A texture that needs a new place and the part of it (normalised, inside [0, 1]) the meshes use.
struct AtlasRequest {
    TexturePtr texture;
    float ulo = 0.0f;
    float vlo = 0.0f;
    float uhi = 1.0f;
    float vhi = 1.0f;
};

// Texture regions of one UV set of a mesh copy: regions (ulo, vlo, uhi, vhi in atlas
// coordinates) and one region index per face.
struct AtlasRegions {
    std::vector<std::array<double, 4>> regions;
    std::vector<std::uint32_t> faceRegions;
};
// Indexed by UV set.
using TextureRegionTable = std::vector<AtlasRegions>;

// The batch handed over by mesh merging: meshes and their materials, one material per mesh; the
// position in the lists (the instance index) keys every output.
struct AtlasBatch {
    std::vector<std::shared_ptr<const util::Mesh>> meshes;
    std::vector<util::Material> materials;
};

// What a batch's atlas step changed, keyed by instance index. The builder only adds entries.
struct AtlasOutputs {
    std::map<std::size_t, std::shared_ptr<util::Mesh>> meshes;
    std::map<std::size_t, util::Material> materials;
    std::map<std::size_t, TextureRegionTable> regions;
};

// Texture order: the texture descriptor's leading word and digest (bytewise), then height, then
// width, then the texture's address.
struct TextureOrder {
    bool operator()(const TexturePtr& a, const TexturePtr& b) const;
};

// Moves the used parts of the textures of an encoder's meshes into atlas images, reusing the
// places made by earlier batches, and rewrites the meshes' texture coordinates and the
// materials' layers for them. Owned by one encode preparator; not synchronised.
class TextureAtlasBuilder {
public:
    // (instance index, layer index) pairs that may use a texture in an atlas.
    using Pair = std::pair<std::size_t, std::uint32_t>;
    using Groups = std::map<TexturePtr, std::vector<Pair>, TextureOrder>;

    // Atlases of side 2^maxAtlasDim; gnrx::StatusException 30 for a dimension outside 0 to 30
    // (larger sides do not fit the slot coordinates).
    TextureAtlasBuilder(std::int32_t maxAtlasDim, bool wrapBorder, bool repeating);

    // Atlases one batch: collects the layers that may move into an atlas, remaps those that fit
    // earlier places, builds atlases for the rest and remaps them. Refused textures are reported
    // through the callbacks (null: no reports). Returns the number of atlases made.
    std::uint32_t process(const AtlasBatch& batch, AtlasOutputs& outputs, gnr::SimpleOutputCallbacks* callbacks,
                          bool createTextureAtlases, bool forceAtlasing, std::uint32_t maxTexSize);

    // Makes the atlas images of the requests (texture order, not empty), records the placements
    // and sources of the textures placed in written atlases and reports each atlas. Nothing of the
    // builder changes when it throws.
    std::int32_t buildAtlases(const std::vector<AtlasRequest>& requests, gnr::SimpleOutputCallbacks* callbacks,
                              bool createTextureAtlases, bool forceAtlasing, std::uint32_t maxTexSize);

    // The candidate groups of a batch; reasons of refused textures (bits 1 "uv range",
    // 2 "layer trafo", 4 "texture format") go to refusals when given.
    void collectCandidates(const AtlasBatch& batch, Groups& groups, std::map<TexturePtr, std::uint32_t>* refusals,
                           std::uint32_t maxTexSize) const;
    // Remaps the pairs of each group into the first earlier place that contains their UV range;
    // groups with no pair remapped go to pending when given.
    void remapGroups(const AtlasBatch& batch, const Groups& groups, AtlasOutputs& outputs, Groups* pending) const;
    // Rewrites UV set `layer` of the mesh copy of instance i into the place and points layer
    // `layer` of its material copy to the atlas texture.
    void remapUVSet(const AtlasBatch& batch, std::size_t instance, std::uint32_t layer, const AtlasPlacement& place,
                    AtlasOutputs& outputs) const;

    // The shift by a whole number that moves [min, max] best into [0, 1].
    static float getUnitShift(float min, float max);
    // Whether the face-referenced coordinates of the UV set fit [0, 1] after the unit shift
    // (any non-empty set when repeating).
    static bool isUVSetAtlasable(const util::Mesh& mesh, std::size_t uvSet, bool repeating);
    // The part of a texture [0, 1]^2 the UV set uses (set 0 when the set is empty).
    static std::array<float, 4> getNormalizedUVRange(const util::Mesh& mesh, std::size_t uvSet);
    // Whether no face references a coordinate of the set.
    static bool isUVSetEmpty(const util::Mesh& mesh, std::size_t uvSet);

    // A copy of the texture whose larger side is m, scaled by the RAW texture encoder of the
    // extension manager. gnrx::StatusException "Codecs.dll needed for texture atlasing." with the
    // lookup's status when the encoder is missing (34 without a manager); std::runtime_error when
    // the encoder's block is missing or of the wrong size.
    static TexturePtr scaleTexture(const TexturePtr& texture, std::uint32_t m);
    // Copies the used box of the source into the slot of the atlas, centred, with repeated edge
    // pixels around it; the placement (without atlas) and the region's start and size.
    static AtlasPlacement copyRegionIntoAtlas(const util::Texture& source, const std::array<float, 4>& box,
                                              const std::array<std::uint32_t, 4>& slot, std::uint32_t atlasWidth,
                                              std::uint32_t atlasHeight, std::uint32_t atlasChannels,
                                              std::uint8_t* atlasPixels, std::int32_t& x, std::int32_t& y,
                                              std::uint32_t& rw, std::uint32_t& rh);
    // "<width> <height>".
    static std::wstring getSizeText(const util::Texture& texture);
    // Bytes per pixel of a pixel format; std::invalid_argument "invalid pixel format" otherwise.
    static std::uint32_t getChannels(std::int32_t format);
    // Border width of an atlas side: rint(log2(s) + 1).
    static std::uint32_t borderWidth(std::uint32_t side);

    std::uint32_t getWidth() const { return mWidth; }
    std::uint32_t getHeight() const { return mHeight; }
    std::uint32_t getAtlasCount() const { return mAtlasCount; }
    const std::map<TexturePtr, std::vector<AtlasPlacement>>& getPlacements() const { return mPlacements; }
    const std::unordered_map<TexturePtr, TexturePtr>& getSources() const { return mSources; }

private:
    std::uint32_t borderX() const { return mWrapBorder ? borderWidth(mWidth) : 0; }
    std::uint32_t borderY() const { return mWrapBorder ? borderWidth(mHeight) : 0; }

    std::uint32_t mWidth;
    std::uint32_t mHeight;
    bool mWrapBorder;
    bool mRepeating;
    // Keys hold their textures, so no address is reused while a place refers to it.
    std::map<TexturePtr, std::vector<AtlasPlacement>> mPlacements;
    std::uint32_t mAtlasCount = 0;
    std::unordered_map<TexturePtr, TexturePtr> mSources;
};

} // namespace core
