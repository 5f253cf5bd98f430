#include "library/USDConstants.h"

namespace usd {

const gnrx::FileExtensions& decoderExtensions() {
    static const gnrx::FileExtensions extensions(std::vector<std::wstring>{EXT_USD, EXT_USDA, EXT_USDC, EXT_USDZ});
    return extensions;
}

const gnrx::FileExtensions& encoderExtensions() {
    static const gnrx::FileExtensions extensions(std::vector<std::wstring>{EXT_USDA, EXT_USDZ});
    return extensions;
}

} // namespace usd
