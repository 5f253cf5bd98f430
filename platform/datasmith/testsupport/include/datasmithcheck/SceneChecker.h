#pragma once

// The scene checker: reads a scene folder written by the stand-in SDK the way an independent
// consumer would. It parses the scene file without network access, validates it against
// udatasmith-standin.xsd, resolves every reference, checks that every file exists, and opens every
// mesh file with assimp (no post-processing) to compare its levels, face counts, UV channels and
// colours with the scene file.

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace datasmithcheck {

struct ActorInfo {
    std::string kind, name, label, displayName;
    bool topLevel = false;
    std::array<float, 3> translation{}, scale{};
    std::array<float, 4> rotation{};
    std::string mesh;                                   // a mesh actor's static mesh
    std::vector<std::pair<std::string, int>> overrides; // material, slot
    std::vector<std::array<float, 10>> instances;       // translation, rotation, scale
    std::vector<std::pair<std::string, int>> children;  // child name, rule
    std::string heightmap, landscapeMaterial;
};

struct MeshLevel {
    int vertices = 0, faces = 0;
    std::vector<int> uvChannels;
    bool colors = false;
};

struct MeshInfo {
    std::string name, file; // file relative to the scene file
    std::vector<MeshLevel> levels;
    std::map<int, std::string> slots;
};

// One expression of a PBR material: its index, kind and what the kind sets.
struct ExpressionInfo {
    int index = 0, kind = 0;
    std::string name, function, generic, texture;
    bool boolValue = false;
    float scalar = 0;
    std::array<float, 4> color{};
    bool hasChannel = false;
    int channel = 0;
};

// A connection from the source's output to the target's input, or (target -1) to the material
// input named materialInput.
struct ConnectionInfo {
    int source = 0, output = 0, target = -1, input = 0;
    std::string materialInput;
};

struct PbrMaterialInfo {
    std::string name, parentLabel;
    bool hasBlendMode = false, hasTwoSided = false, twoSided = false;
    int blendMode = 0;
    std::vector<ExpressionInfo> expressions;
    std::vector<ConnectionInfo> connections;
};

struct PropertyInfo {
    std::string name;
    int type = 0;
    std::string value;
};

struct MasterMaterialInfo {
    std::string name, path;
    int quality = 0, type = 0;
    std::vector<PropertyInfo> properties; // in file order
};

// A binding of a variant: the actor and each capture's category and data (hexadecimal bytes).
struct BindingInfo {
    std::string actor;
    std::vector<std::pair<int, std::string>> captures;
};

struct VariantInfo {
    std::string name;
    std::vector<BindingInfo> bindings;
};

struct VariantSetInfo {
    std::string name;
    std::vector<VariantInfo> variants;
};

struct LevelVariantSetsInfo {
    std::string name;
    std::vector<VariantSetInfo> variantSets;
};

struct SceneReadModel {
    std::string name;
    std::vector<std::pair<std::string, std::string>> texts; // setter, value
    std::map<std::string, ActorInfo> actors;
    std::map<std::string, MeshInfo> meshes;
    std::set<std::string> textures, materials;
    // Properties by name: of each metadata element (under the name of the element it describes) and
    // of each master material.
    std::map<std::string, std::map<std::string, std::string>> metadata;
    std::map<std::string, std::map<std::string, std::string>> materialProperties;
    std::map<std::string, MasterMaterialInfo> masterMaterials;
    std::map<std::string, PbrMaterialInfo> pbrMaterials;
    std::vector<LevelVariantSetsInfo> levelVariantSets; // in file order
};

struct CheckResult {
    std::vector<std::string> findings; // empty when the folder is sound
    SceneReadModel model;
    bool ok() const { return findings.empty(); }
};

CheckResult checkScene(const std::string& sceneFile);

// The schema the checker validates against.
const char* schemaPath();

} // namespace datasmithcheck
