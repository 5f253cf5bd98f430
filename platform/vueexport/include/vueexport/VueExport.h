#pragma once

// The object-writing kit: objects, nodes, meshes, materials and material layers made by handle,
// written by VXPWrite as one JSON container of the kit's own (docs/container.md). These files are
// not Vue object files.
//
// Every handle belongs to the thread that made it: each thread has a store of its own, and
// VXPFreeAll frees the calling thread's store only. A null pointer, or a handle that is unknown,
// freed, of another kind or made on another thread, gives VXP_ERROR_HANDLE (or a null result) and
// changes nothing. Wide texts are wchar_t code points, stored as UTF-8.

#include <stdbool.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VXPObject_* VXPObjectHandle;
typedef struct VXPNode_* VXPNodeHandle;
typedef struct VXPMesh_* VXPMeshHandle;
typedef struct VXPMaterial_* VXPMaterialHandle;
typedef struct VXPMaterialLayer_* VXPMaterialLayerHandle;

typedef int32_t VXPResult;
enum {
    VXP_OK = 0,
    // A null or stale handle, one of another kind or thread, a null text.
    VXP_ERROR_HANDLE = -1,
    // A sub-mesh range beyond the mesh's indices or vertices.
    VXP_ERROR_RANGE = -2,
    // VXPWrite: a sub-mesh's material number not below the object's material count.
    VXP_ERROR_MATERIAL = -3,
    // VXPWrite: the file could not be written (no file is left behind).
    VXP_ERROR_WRITE = -4,
    // Out of memory.
    VXP_ERROR_MEMORY = -5
};

// Material layer types; any other value is kept as given.
enum {
    VXP_LAYER_GENERIC = 0, // a texture the kit gives no role
    VXP_LAYER_COLOR = 2,   // diffuse colour
    VXP_LAYER_ALPHA = 4,   // opacity
    VXP_LAYER_BUMP = 5     // bump
};

// Objects: the root of a file; its materials are numbered in order of addition, from 0.
VXPObjectHandle VXPObjectCreateUTF16(const wchar_t* name);
// The unit factor and the axis flag of the objects the calling thread writes next (1.0 and false
// after VXPFreeAll).
VXPResult VXPSetInternalUnitToMetersFactor(float factor);
VXPResult VXPKeepYZAtImport(bool keep);
VXPResult VXPObjectAddMaterial(VXPObjectHandle object, VXPMaterialHandle material);

// Nodes: children of an object, each with at most one mesh.
VXPNodeHandle VXPNodeCreateUTF16(const wchar_t* name);
VXPResult VXPNodeSetMesh(VXPNodeHandle node, VXPMeshHandle mesh);
VXPResult VXPNodeAddChild(VXPObjectHandle parent, VXPNodeHandle node);

// Meshes of n vertices and f triangles: 3n positions, 3n normals, 2n UVs when asked for and 3f
// indices, zero-filled and owned by the kit; `flags` is stored as given. Null on a failed
// allocation.
VXPMeshHandle VXPMeshCreate(uint32_t vertexCount, uint32_t faceCount, bool withUVCoords, int32_t flags);
float* VXPMeshGetPositions(VXPMeshHandle mesh);
float* VXPMeshGetNormals(VXPMeshHandle mesh);
// Null for a mesh made without UV coordinates.
float* VXPMeshGetUVCoords(VXPMeshHandle mesh);
uint32_t* VXPMeshGetIndices(VXPMeshHandle mesh);
// A range of indices and of vertices drawn with the object's material `material`; both ranges lie
// within the mesh (VXP_ERROR_RANGE otherwise).
VXPResult VXPMeshAddSubMesh(VXPMeshHandle mesh, uint32_t firstIndex, uint32_t indexCount, uint32_t firstVertex,
                            uint32_t vertexCount, int32_t material);

// Materials: diffuse 1, 1, 1; specular 0, 0, 0; shine, strength 0; opacity, IOR 1 until set.
VXPMaterialHandle VXPMaterialCreateUTF16(const wchar_t* name);
VXPResult VXPMaterialSetDiffuse(VXPMaterialHandle material, float red, float green, float blue);
VXPResult VXPMaterialSetSpecular(VXPMaterialHandle material, float red, float green, float blue);
VXPResult VXPMaterialSetSpecularShine(VXPMaterialHandle material, float shine);
VXPResult VXPMaterialSetSpecularStrength(VXPMaterialHandle material, float strength);
VXPResult VXPMaterialSetOpacity(VXPMaterialHandle material, float opacity);
VXPResult VXPMaterialSetIOR(VXPMaterialHandle material, float ior);

// Layers: a texture file name with its type and strength (stored as given); offsets 0 and tilings
// 1 until set. A material lists its layers in order of addition.
VXPMaterialLayerHandle VXPMaterialLayerCreateUTF16(int32_t type, const wchar_t* texture, float strength);
VXPResult VXPMaterialLayerSetUOffset(VXPMaterialLayerHandle layer, float offset);
VXPResult VXPMaterialLayerSetVOffset(VXPMaterialLayerHandle layer, float offset);
VXPResult VXPMaterialLayerSetUTiling(VXPMaterialLayerHandle layer, float tiling);
VXPResult VXPMaterialLayerSetVTiling(VXPMaterialLayerHandle layer, float tiling);
VXPResult VXPMaterialAddMaterialLayer(VXPMaterialHandle material, VXPMaterialLayerHandle layer);

// Writes what the object reaches to `path` (UTF-8) through a temporary file in the same folder,
// renamed on success; on failure neither file is left.
VXPResult VXPWrite(const char* path, VXPObjectHandle object);
// Frees every handle of the calling thread.
void VXPFreeAll(void);

#ifdef __cplusplus
}
#endif
