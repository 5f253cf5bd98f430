#pragma once

#include <filesystem>

namespace gnrtest {

// Absolute path of a file checked in below the source tree, e.g.
// fixturePath("com.velk.gnr.core/tests/data/rules.srb").
std::filesystem::path fixturePath(const std::filesystem::path& relativeToSourceRoot);

} // namespace gnrtest
