#pragma once

#include "common/EncoderBase.h"

#include "gnrx/Encoder.h"
#include "gnrx/NamePreparator.h"
#include "obj/OBJOptionsValidators.h"

#include <memory>
#include <string>
#include <vector>

namespace gnrx {
class Content;
}

// "gnr_mtl_encoder": the base name of a library written without a "baseName" option.
const std::wstring& getMTLBaseNameDefault();

// Writes a list of materials as one MTL material library, and the textures they use.
class MTLEncoder : public EncoderBase<MTLEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.MTLEncoder"

    MTLEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~MTLEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override;
    void finish(gnrx::GenerateContext& context) override;
};
