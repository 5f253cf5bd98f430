#pragma once

#include "gnrx/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gnrtest {

// Built-in geometry for tests, served through the runtime's test seam
// testseams::builtinGeometry, which this library defines: files a geometry under a built-in
// name (the URI path), and forgets them all.
void registerBuiltinGeometry(const std::wstring& name, std::shared_ptr<gnrx::Geometry> geometry);
void clearBuiltinGeometries();
// Lowers the vertex budget of the counted built-in geometries to what they hold at the next
// request plus left (testseams::builtinVertexLimit); 0 restores the default.
void leaveBuiltinVertices(std::uint64_t left);

} // namespace gnrtest
