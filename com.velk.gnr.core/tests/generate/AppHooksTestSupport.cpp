/*
 * Finds the key of the NAME material attribute by its row in the built-in shader key index.
 */
#include "AppHooksTestSupport.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"

namespace hookstest {

std::uint64_t RecordingRenderData::nameKey() {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(util::BuiltinMaterialKeys::NAME)];
}

} // namespace hookstest
