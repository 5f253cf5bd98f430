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
