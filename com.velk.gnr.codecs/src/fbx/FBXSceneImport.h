#pragma once

// Turns an imported FBX scene (already in metres, Y up) into one runtime geometry: one mesh
// built per distinct FBX mesh, one transformed copy per node that places it, with that node's
// materials. What goes wrong without being fatal becomes a message.

#include "fbxrec/Scene.h"

#include "gnrx/Content.h"
#include "gnrx/Material.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URI.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gnr {
class Cache;
}

class FBXSceneImporter {
public:
    FBXSceneImporter(const std::wstring& key, const gnrx::ResolveMap* resolveMap, gnr::Cache* cache,
                     std::set<std::string> embeddedNames);

    // Walks the scene from its root. False when an exception ended the walk (its text is a
    // message; what was built stays).
    bool processScene(const fbxrec::Scene& scene);
    // Appends one geometry with a mesh per placed FBX mesh.
    void compile(std::vector<std::shared_ptr<gnrx::Content>>& results);

    const std::vector<std::wstring>& messages() const { return mMessages; }

    // Nodes nested deeper than this end the walk with an exception.
    static constexpr int MAX_NODE_DEPTH = 1024;

private:
    struct MeshRecord {
        std::shared_ptr<gnrx::MeshBuilder> builder;
        std::int32_t materialSlotCount = 0;
        bool appendDefaultMaterial = false;
        // Untransformed coordinates, handed to the builder before the placements are made.
        std::vector<double> vertices;
        std::vector<double> normals;
    };
    struct MeshInstance {
        std::uint64_t meshId = 0;
        std::array<double, 16> transform{};
        std::map<std::int32_t, std::uint64_t> materialIds;
    };
    // Runtime UV sets fed by each FBX UV set.
    using UVSetMapping = std::vector<std::set<std::uint32_t>>;

    bool handleNode(const fbxrec::Node& node, const fbxrec::Matrix4& global, int depth);
    bool handleMeshNode(const fbxrec::Node& node, const fbxrec::Mesh& mesh, const fbxrec::Matrix4& global);
    MeshRecord buildMesh(const fbxrec::Node& node, const fbxrec::Mesh& mesh);
    UVSetMapping mapUVSets(const fbxrec::Mesh& mesh, const fbxrec::Node& node) const;
    void message(std::wstring text) { mMessages.push_back(std::move(text)); }

    std::map<std::uint64_t, MeshRecord> mMeshes;
    std::vector<MeshInstance> mInstances;
    std::map<std::uint64_t, std::shared_ptr<gnrx::Material>> mMaterials;
    std::shared_ptr<gnrx::Material> mDefaultMaterial;
    std::wstring mKey;
    gnrx::URIPtr mURI;
    const gnrx::ResolveMap* mResolveMap;
    gnr::Cache* mCache;
    std::vector<std::wstring> mMessages;
    std::set<std::string> mEmbeddedNames;
};
