#pragma once

// Converts one FBX surface material into a runtime material: colours times their factors,
// shininess, reflectivity and opacity, and the file textures of the diffuse, specular and
// transparency properties as texture arrays. A texture named like an embedded medium is
// addressed below the FBX file's key; others relative to it, with the bare file name beside the
// file as fallback.

#include "fbxrec/Scene.h"

#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/ResolveMap.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gnr {
class Cache;
}

class FBXMaterialConverter {
public:
    FBXMaterialConverter(const fbxrec::SurfaceMaterial& material, gnr::Cache* cache, const gnrx::ResolveMap* resolveMap,
                         const std::wstring& fbxKey, const std::set<std::string>& embeddedNames,
                         std::vector<std::wstring>& messages);

    // The material, or null when a step failed (reported as a message and a warning).
    std::shared_ptr<gnrx::Material> convert();

private:
    using Setter = void (gnrx::MaterialBuilder::*)(const std::vector<std::shared_ptr<gnrx::Texture>>&,
                                                   const std::vector<std::wstring>&);

    // The colour times its factor, and the file textures of the property (none without one).
    fbxrec::Vec3 readColour(const char* colourName, const char* factorName,
                            std::vector<const fbxrec::FileTexture*>* textures) const;
    void setTextures(const std::vector<const fbxrec::FileTexture*>& textures, Setter setter);
    std::shared_ptr<gnrx::Texture> resolve(const fbxrec::FileTexture& texture, std::wstring& key);
    void addWarnings(const std::wstring& warnings);
    std::string description() const;

    const fbxrec::SurfaceMaterial& mMaterial;
    std::shared_ptr<gnrx::MaterialBuilder> mBuilder;
    gnr::Cache* mCache;
    const gnrx::ResolveMap* mResolveMap;
    const std::wstring& mFbxKey;
    const std::set<std::string>& mEmbeddedNames;
    std::vector<std::wstring>& mMessages;
};
