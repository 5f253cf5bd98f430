#pragma once

// What the kit's tests share: a small scene made through the kit's calls, and the outside
// checkers (python3 with jsonschema, vxp-dump).

#include "vueexport/VueExport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vxptest {

// A mesh of `faces` triangles over a fan of `faces` + 2 vertices, with distinct values in every
// array, one sub-mesh of the whole mesh with the given material.
VXPMeshHandle makeFan(std::uint32_t faces, bool withUVs, std::int32_t material);

// An object "name" with `materials` materials "m0", ... and one node "n<i>" per entry of
// `faces` whose mesh is a fan of that many faces (material i modulo the count).
VXPObjectHandle makeScene(const wchar_t* name, std::uint32_t materials, const std::vector<std::uint32_t>& faces);

// Runs the command; its standard output, the exit status in `status`.
std::string run(const std::string& command, int& status);

// python3's independent check of the files: "<file name> <meshes> <faces>" per file, or the
// failure text with a non-zero status.
std::string checkWithPython(const std::vector<std::filesystem::path>& files, int& status);

// The names in the folder.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

} // namespace vxptest
