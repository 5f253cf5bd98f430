#pragma once

#include "gnrx/Geometry.h"

#include <memory>
#include <string>

namespace backendtest {

// Built-in geometry for the backend tests, served through the runtime's test seam
// testseams::builtinGeometry, which this executable defines: files a geometry under a built-in
// name (the URI path), and forgets them all.
void registerBuiltinGeometry(const std::wstring& name, std::shared_ptr<gnrx::Geometry> geometry);
void clearBuiltinGeometries();

} // namespace backendtest
