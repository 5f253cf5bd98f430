#pragma once

#include "gnrx/Geometry.h"
#include "gnrx/URI.h"

#include <memory>
#include <string>

namespace core {

// The assets that "builtin" URIs name, made by the runtime instead of read through an adaptor.
// Only geometry is known so far, and only what tests register: every other built-in name is
// unknown.
class BuiltinAssets {
public:
    // The scheme is exactly "builtin" and the path names a built-in geometry.
    static bool isBuiltinGeometry(const gnrx::URIPtr& uri);
    // The shared geometry of that asset; std::invalid_argument when isBuiltinGeometry is false.
    static std::shared_ptr<gnrx::Geometry> getBuiltinGeometry(const gnrx::URIPtr& uri);

    // Test support: files a geometry under a built-in name (the URI path), and forgets them all.
    static void registerGeometryForTesting(const std::wstring& name, std::shared_ptr<gnrx::Geometry> geometry);
    static void clearGeometriesForTesting();
};

} // namespace core
