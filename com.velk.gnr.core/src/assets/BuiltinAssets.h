#pragma once

#include "gnrx/Geometry.h"
#include "gnrx/URI.h"
#include "util/TestSeam.h"

#include <memory>
#include <string>

namespace core {

// The assets that "builtin" URIs name, made by the runtime instead of read through an adaptor.
// Only geometry is known so far: what tests provide (testseams::builtinGeometry) first, then the
// cube (one geometry for the process, over the default shape's geometry); every other built-in
// name is unknown.
class BuiltinAssets {
public:
    // The scheme is exactly "builtin" and the path names a built-in geometry.
    static bool isBuiltinGeometry(const gnrx::URIPtr& uri);
    // The shared geometry of that asset; std::invalid_argument when isBuiltinGeometry is false.
    static std::shared_ptr<gnrx::Geometry> getBuiltinGeometry(const gnrx::URIPtr& uri);
};

} // namespace core

namespace testseams {
// The geometry a test files under a built-in name (the URI path); null for an unknown name.
GNR_TEST_SEAM std::shared_ptr<gnrx::Geometry> builtinGeometry(const std::wstring& name);
} // namespace testseams
