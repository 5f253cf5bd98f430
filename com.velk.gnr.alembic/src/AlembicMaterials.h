#pragma once

// What a mesh object carries of its material: the material's values as the "material" compound of
// the mesh's user properties, and a child material object with the "abcPreview" surface shader.

#include "AlembicEncoderState.h"

#include "abcw/Archive.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/Material.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace alembic {

// The arrays writeTextures visits first, in this order; the material's other texture keys follow
// in its shader's key order.
inline const std::vector<std::wstring> TEXTURE_ARRAY_KEYS{L"bumpMap", L"diffuseMap", L"normalMap", L"opacityMap",
                                                          L"specularMap"};

// Weights of the specular colour's channels in the preview shader's "specular".
inline constexpr double SPECULAR_WEIGHTS[3] = {0.212617, 0.71516, 0.072169};

// Copies every key of a string, float, bool, int or array of those type.
void collectShaderAttributes(gnr::AttributeMapBuilder& builder, const gnrx::Material& material,
                             const std::vector<std::wstring>& keys);

// The "material" compound: the shader's values, the written names of its textures (a string, or a
// string array for a texture array; empty for a missing or invalid texture) and "shader". The map
// is built once per distinct material.
// Returns the material's cache entry.
const CachedMaterial& writeMaterialProperties(abcw::Compound& userProperties,
                                              const std::shared_ptr<gnrx::Material>& material,
                                              const AlembicEncoderState::TextureNames& textureNames,
                                              AlembicEncoderState::MaterialAttributes& cache);

// The UV source name of a texture key for a mesh with these UV sets; empty for none.
std::string uvSourceOf(const std::wstring& key, const std::set<std::uint32_t>& uvSets);

// A material object named after the material (not legalized) under the mesh object, with the
// preview shader's parameters.
void writeMaterialObject(abcw::Object& meshObject, const std::set<std::uint32_t>& uvSets,
                         const gnrx::Material& material, const AlembicEncoderState::TextureNames& textureNames);
void writeMaterialObject(abcw::Object& meshObject, const std::set<std::uint32_t>& uvSets,
                         const PreviewMaterial& material);
// The material's preview values with the written names of its textures.
PreviewMaterial previewOf(const gnrx::Material& material, const AlembicEncoderState::TextureNames& textureNames);

} // namespace alembic
