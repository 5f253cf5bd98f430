// A texture a rule could not load reaches the host through the error encoder's assetError.
#include "GenerateContextSupport.h"

#include "encoders/CoreEncoderFactories.h"
#include "encoders/CoreEncoders.h"
#include "interpreter/Processor.h"
#include "material/MaterialAttributes.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/NullCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct AssetRecords : gnrtest::NullCallbacks<> {
    std::vector<std::wstring> calls;
    gnr::Status assetError(size_t i, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override {
        calls.push_back(std::to_wstring(i) + L" " + std::to_wstring(level) + L" " + key + L" <" + uri + L"> " +
                        message);
        return gnr::STATUS_OK;
    }
};

TEST(MaterialAssetRecords, AMissingColourMapIsReportedThroughAssetError) {
    core::defineBuiltinShader();
    gentest::InitialShapes shapes(1);
    gentest::ScopedScript script([](srb::Processor& p, const core::Shape&) {
        p.setMaterialStringAttribute(L"material.colormap", L"missing.png");
        p.setMaterialStringAttribute(L"material.colormap", L"missing.png");
    });
    auto context = gentest::makeContext(shapes, {}, shapes.cache.get());
    gentest::Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    gentest::Owned<const gnr::AttributeMap> none(builder->createAttributeMap());
    AssetRecords callbacks;
    core::SRLErrorEncoder encoder(L"test", none.get(), &callbacks);
    encoder.init(*context);
    encoder.encode(*context, 0);
    encoder.finish(*context);
    EXPECT_EQ(callbacks.calls, std::vector<std::wstring>{L"0 0 missing.png <> Texture not found in ResolveMap."});
}

} // namespace
