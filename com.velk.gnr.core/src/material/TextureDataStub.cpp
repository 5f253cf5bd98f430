// STUB-I46A: replaced by the texture resolution.
#include "interpreter/Processor.h"
#include "constants/BuiltinAssetNames.h"
#include "util/MaterialMap.h"

namespace srb {
std::shared_ptr<const util::Texture> Processor::getTextureData(const std::wstring&) {
    return util::detail::emptyTexture();
}
} // namespace srb
