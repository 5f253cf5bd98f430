#pragma once

// The normals and texture-coordinate sets of one USD mesh, read after its faces exist in the mesh
// builder: values, optional index lists and interpolations of the primvars, each face's corners
// in the order its vertex indices were added (reversed for left-handed meshes). Index lists too
// short for their interpolation skip the normals or the UV set concerned.

#include "decoder/USDDecodeContext.h"

#include "gnrx/MeshBuilder.h"

#include "usdl/Gf.h"
#include "usdl/Schemas.h"

#include <vector>

// Normals in decoder world space (inverse transpose of `m`, normalised in single precision), one
// normal index per corner; a singular `m` is the warning "Encountered singular xform for normals,
// ignoring normals at <mesh>".
void readNormals(gnrx::MeshBuilder& builder, const usdl::UsdGeomMesh& mesh, const std::vector<int>& faceVertexCounts,
                 const std::vector<int>& faceVertexIndices, bool leftHanded, const usdl::GfMatrix4d& m,
                 USDDecodeContext& context);

// One UV set per binding, from its primvar's two or three (the first two used) components.
void readUVSets(gnrx::MeshBuilder& builder, USDDecodeContext& context, const usdl::UsdGeomMesh& mesh,
                const std::vector<int>& faceVertexCounts, const std::vector<int>& faceVertexIndices,
                const std::vector<UVSetBinding>& bindings, bool leftHanded);
void readUVSetFloat2(gnrx::MeshBuilder& builder, USDDecodeContext& context, const usdl::UsdGeomMesh& mesh,
                     const UVSetBinding& binding, const std::vector<int>& faceVertexCounts,
                     const std::vector<int>& faceVertexIndices, bool leftHanded);
void readUVSetFloat3(gnrx::MeshBuilder& builder, USDDecodeContext& context, const usdl::UsdGeomMesh& mesh,
                     const UVSetBinding& binding, const std::vector<int>& faceVertexCounts,
                     const std::vector<int>& faceVertexIndices, bool leftHanded);

// The component count of the primvar's vector type (2 for float2 and texCoord2f, 3 for float3
// and texCoord3f); 0 for any other shape or no such primvar.
unsigned getPrimvarTupleSize(const usdl::UsdGeomMesh& mesh, const usdl::TfToken& primvarName);
