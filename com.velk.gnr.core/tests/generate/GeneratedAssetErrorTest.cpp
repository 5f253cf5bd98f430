// A failed asset of a derivation reaches the caller through the error encoder's asset callback.
#include "GenerateContextSupport.h"

#include "encoders/CoreEncoders.h"
#include "interpreter/Processor.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/NullCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps both kinds of report as text in order of arrival, so that the test can compare how often a
// failure reaches either callback.
class AssetCalls final : public gnrtest::NullCallbacks<> {
public:
    gnr::Status assetError(size_t i, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override {
        // Joined as index, level, key, uri in angle brackets, message. An empty uri therefore
        // shows as "<>", as in "0 0 missing.png <> Texture not found in ResolveMap."
        assets.push_back(std::to_wstring(i) + L" " + std::to_wstring(level) + L" " + key + L" <" + uri + L"> " +
                         message);
        return gnr::STATUS_OK;
    }
    gnr::Status srlError(size_t, std::int32_t, std::int32_t level, std::int32_t, std::int32_t,
                         const wchar_t* message) override {
        errors.push_back(std::to_wstring(level) + L" " + message);
        return gnr::STATUS_OK;
    }
    std::vector<std::wstring> assets;
    std::vector<std::wstring> errors;
};

TEST(GeneratedAssetErrors, AMissingTextureIsReportedOnceAndLoggedPerRequest) {
    gentest::InitialShapes shapes(1);
    const std::int32_t lot = shapes.lot();
    gentest::ScopedScript script([lot](srb::Processor& p, const core::Shape& s) {
        // The script runs for any shape that is derived; the check limits the requests to shapes
        // of the lot's rule.
        if (s.ruleIndex == lot) {
            p.getTextureAsset(L"missing.png");
            p.getTextureAsset(L"missing.png");
        }
    });
    const auto context = gentest::makeContext(shapes, {}, shapes.cache.get());
    gentest::Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    const gentest::Owned<const gnr::AttributeMap> options(builder->createAttributeMap());
    AssetCalls calls;
    core::SRLErrorEncoder encoder(L"test", options.get(), &calls);
    encoder.init(*context);
    encoder.encode(*context, 0);
    encoder.finish(*context);
    // Two requests for the same key give one asset call, but two rule errors below.
    EXPECT_EQ(calls.assets, std::vector<std::wstring>{L"0 0 missing.png <> Texture not found in ResolveMap."});
    const std::wstring logged = L"Texture 'missing.png' (project ''): error, using 'builtin:unknowntexture.png'.";
    // Has to stop the test on a mismatch: the loop would pass without comparing anything if no
    // error had arrived.
    ASSERT_EQ(calls.errors.size(), 2u);
    // Compares the end of the message only, so text in front of it may vary.
    for (const std::wstring& e : calls.errors)
        EXPECT_EQ(e.substr(e.size() - logged.size()), logged);
}

} // namespace
