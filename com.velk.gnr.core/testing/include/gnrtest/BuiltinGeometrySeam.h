#pragma once

#include "gnrx/Geometry.h"

#include <memory>
#include <string>

namespace gnrtest {

// Built-in geometry for tests, served through the runtime's test seam
// testseams::builtinGeometry, which this library defines: files a geometry under a built-in
// name (the URI path), and forgets them all.
void registerBuiltinGeometry(const std::wstring& name, std::shared_ptr<gnrx::Geometry> geometry);
void clearBuiltinGeometries();

} // namespace gnrtest
