#pragma once

// Writing one object file through the object-writing kit: the scene of everything the run's
// encode preparator holds (writeVOBScene), its meshes (convertVOBMesh), its materials and texture
// layers (convertVOBMaterial) and its statistics (logVOBStatistics).

#include "VOBEncoderState.h"

#include "vueexport/VueExport.h"

#include "gnr/Callbacks.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

#include <cstdint>
#include <memory>

// The flags of every fetch of the run's preparator: triangles, no instancing, merged per material
// with PER_MATERIAL, the export offset, the normals, merges and tolerances of the settings, and
// one index list for vertices, normals and (with texture coordinates) the first UV set.
gnrx::EncodePreparator::PreparationFlags vobPreparationFlags(const VOBEncoderState& state);

// The flags the file's fetch takes: vobPreparationFlags, or, where the meshes are merged per
// material without texture atlases, the same with separate index lists and without the merges of
// normals and UVs, which convertVOBMesh then does in its own walk over each merged mesh
// (shareVOBIndices); `ownIndexSharing` says which.
gnrx::EncodePreparator::PreparationFlags vobFetchFlags(const VOBEncoderState& state, bool& ownIndexSharing);

// Fetches and writes the preparator's content as one file named after the run's base name and
// `initialShapeName` (START_SHAPE; null gives the running number) or the running number, then
// frees the kit's objects (also when it throws), empties `pendingInitialShapes` and counts the
// file. With SKIP an existing entry at the path is logged and left alone. util::RuntimeErrorST
// when the kit cannot write the file; gnrx::StatusException 27 for callbacks that are not output
// callbacks where they are needed (writeLog, written textures).
void writeVOBScene(gnr::Callbacks* callbacks, VOBEncoderState& state, const wchar_t* initialShapeName);

// One kit mesh of the prepared triangle mesh (with `ownIndexSharing`, of its shared vertices):
// positions and normals as x, -z, y in float, the
// first UV set when texture coordinates are written and the mesh has them, the indices face after
// face and one sub-mesh of everything with `materialNumber`; the statistics entries with writeLog.
// A runtime error naming the mesh when a face is no triangle, an index reaches the vertex count or
// the normals (or UVs) are fewer than the vertices.
// With `ownIndexSharing` a large mesh is shared on the state's worker threads.
VXPMeshHandle convertVOBMesh(VOBEncoderState& state, const std::shared_ptr<gnrx::Mesh>& mesh,
                             std::int32_t materialNumber);

// One kit material of the runtime material: name, colours, shine, strength, opacity and IOR, and
// with texture coordinates a layer per valid texture of the nine texture keys. A texture is named
// once per run: by its path when it is a plain file and textures are not collected, else as
// written by common::writeTexture.
VXPMaterialHandle convertVOBMaterial(gnr::Callbacks* callbacks, VOBEncoderState& state,
                                     const std::shared_ptr<gnrx::Material>& material);

// Hands the geometry and material reports of the file to logStats and empties the lists.
void logVOBStatistics(VOBEncoderState& state, gnr::SimpleOutputCallbacks* callbacks);
