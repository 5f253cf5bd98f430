#pragma once

#include "gnrx/Mesh.h"

namespace core {

// The mesh the builder makes.
class MeshImpl : public gnrx::Mesh {
public:
    explicit MeshImpl(Payload* payload) : gnrx::Mesh(payload) {}
};

} // namespace core
