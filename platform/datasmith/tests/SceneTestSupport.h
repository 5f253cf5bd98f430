#pragma once

#include "datasmith/DatasmithExport.h"

#include <filesystem>

namespace datasmithtest {

// A triangle mesh of one level: three vertices, one face of material id 0.
inline FDatasmithMesh triangle() {
    FDatasmithMesh mesh;
    mesh.SetVerticesCount(3);
    mesh.SetVertex(0, 0, 0, 0);
    mesh.SetVertex(1, 100, 0, 0);
    mesh.SetVertex(2, 0, 100, 0);
    mesh.SetFacesCount(1);
    mesh.SetFace(0, 0, 1, 2, 0);
    return mesh;
}

// Runs xmllint with the schema; its exit status.
int xmllint(const std::filesystem::path& file);

} // namespace datasmithtest
