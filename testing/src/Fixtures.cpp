/*
 * Joins a path onto GNR_SOURCE_DIR; an absolute argument replaces that root.
 */
#include "gnrtest/Fixtures.h"

namespace gnrtest {

std::filesystem::path fixturePath(const std::filesystem::path& relativeToSourceRoot) {
    return std::filesystem::path(GNR_SOURCE_DIR) / relativeToSourceRoot;
}

} // namespace gnrtest
