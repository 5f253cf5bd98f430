#pragma once

// The USD geometry decoder (".usd", ".usda", ".usdc", ".usdz") and its factory: the meshes and
// cubes of the composed stage in world space (Z-up turned to Y-up, lengths in metres), each prim
// of an instance with its own transform, as one geometry.

#include "decoder/USDDecodeContext.h"

#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"

#include "usdl/Gf.h"
#include "usdl/Stage.h"

#include <memory>
#include <string>
#include <vector>

class USDDecoder : public gnrx::GeometryDecoder {
public:
    USDDecoder() = default;
    ~USDDecoder() override = default;

    // Appends one geometry whose URI is the key's in the given map; text and crate layers are
    // told apart by their content. std::runtime_error for a stage that does not open, or "No
    // decodable geometry contained in this file."; the mesh builder's errors for a mesh it
    // rejects. What cannot be used is a warning.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

// Geometry, the four extensions (compared in lower case), the icon; embedded resources on.
class USDDecoderFactory : public gnrx::DecoderFactory {
public:
    USDDecoderFactory();
    ~USDDecoderFactory() override;

    gnrx::Extension* create() const override; // a new USDDecoder
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override; // CT_GEOMETRY
};

// The stage's meshes in visiting order; the resolver's temporary files of the decode are cleared
// on every path out.
void readStageMeshes(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, gnr::Cache* cache,
                     const gnrx::ResolveMap* resolveMap, const std::wstring& key, USDDecodeContext& context);
// True when the prim's descendants are not to be visited (a point instancer).
bool readPrim(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, const usdl::UsdPrim& prim,
              const usdl::UsdStageRefPtr& stage, USDDecodeContext& context);
void readMesh(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, const usdl::UsdPrim& prim,
              const usdl::UsdStageRefPtr& stage, USDDecodeContext& context);
void readCube(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, const usdl::UsdPrim& prim,
              const usdl::UsdStageRefPtr& stage, USDDecodeContext& context);
// The mesh material at index 0, one new index per material-bind subset; the UV-set bindings of
// the materials, the first binding of a UV set winning. Subset faces outside the mesh's faces
// are dropped.
std::vector<UVSetBinding> bindMaterials(gnrx::MeshBuilder& builder, const usdl::UsdGeomMesh& mesh,
                                        std::size_t faceCount, USDDecodeContext& context);
// The axis-aligned cube of the edge length, centred at the origin, one normal per face.
std::shared_ptr<gnrx::Mesh> createCubeMesh(double size);
// Local to decoder world: the world transform, then -90 degrees about X for upAxis "Z", then
// every element times metersPerUnit (row vectors, translation in the last row).
usdl::GfMatrix4d getDecodeTransform(const usdl::UsdPrim& prim, const usdl::UsdStageRefPtr& stage,
                                    USDDecodeContext& context);

namespace usd {

gnrx::ExtensionFactory* makeDecoderFactory();

} // namespace usd
