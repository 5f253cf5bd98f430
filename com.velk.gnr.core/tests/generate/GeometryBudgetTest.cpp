// The geometry budget as users meet it: assembled rules through gnr::generate with the rule-error
// encoder. A rule that calls itself directly after each extrude multiplies its faces within one
// run (the frame limit, not the derivation depth, bounds such a loop), so the budget ends it.
#include "ContextQueryTestSupport.h"

#include "operations/OperationSupport.h"

#include "gnr/AttributeMapBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using gentest::Owned;
using srbasm::VT;

constexpr wchar_t ERROR_ENCODER[] = L"com.velk.gnr.core.SRLErrorEncoder";

class ErrorCallbacks : public gnrtest::NullCallbacks<> {
public:
    gnr::Status srlError(size_t, std::int32_t, std::int32_t level, std::int32_t, std::int32_t,
                         const wchar_t* message) override {
        // Guards the list in case reports arrive from several threads at once.
        const std::lock_guard lock(mMutex);
        // Level 0 becomes "error: " and any other level "warning: ", so the expected texts also
        // check the severity.
        messages.emplace_back((level == 0 ? L"error: " : L"warning: ") + std::wstring(message));
        return gnr::STATUS_OK;
    }
    std::vector<std::wstring> messages;

private:
    std::mutex mMutex;
};

// Validates an empty map, which yields the encoder's options with nothing set by the test. The
// caller owns the result.
Owned<const gnr::AttributeMap> errorEncoderOptions() {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(ERROR_ENCODER));
    EXPECT_NE(info, nullptr);
    const Owned<const gnr::AttributeMap> empty(
        Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    const gnr::AttributeMap* states = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated, &states), gnr::STATUS_OK);
    // The states are not needed, but they are handed out with ownership; this holder releases them
    // on return.
    const Owned<const gnr::AttributeMap> releasedStates(states);
    return Owned<const gnr::AttributeMap>(validated);
}

// What one case is judged by: the status and messages come from the public call, the face count
// from a separate derivation of the same scene.
struct Generated {
    gnr::Status status;
    std::vector<std::wstring> messages;
    std::uint64_t leafFaces = 0; // of the derived tree's leaves
};

// The start rule Lot written by `code` on a 10 x 10 lot with the given "/srlenv/" ints.
Generated generate(const std::function<void(srbasm::RuleFile&, srbasm::Method&)>& code,
                   const std::vector<std::pair<std::wstring, std::int32_t>>& settings) {
    srbasm::RuleFile rf;
    code(rf, rf.startRule("Lot"));
    querytest::Scene scene(rf);
    scene.addFootprint(L"lot", 0, 0, 10, 10, 0, [&settings](gnr::AttributeMapBuilder& b) {
        for (const auto& [key, value] : settings)
            b.setInt(key.c_str(), value);
    });
    ErrorCallbacks callbacks;
    const wchar_t* ids[] = {ERROR_ENCODER};
    const auto options = errorEncoderOptions();
    const gnr::AttributeMap* optionList[] = {options.get()};
    const auto generateOptions = gentest::workerOptions(0);
    Generated out;
    // One initial shape and one encoder, so a single entry in `ids` and in `optionList` is enough.
    out.status = gnr::generate(scene.pointers.data(), scene.pointers.size(), nullptr, ids, 1, optionList, &callbacks,
                               scene.cache.get(), nullptr, generateOptions.get());
    // Read without the lock, as generate has returned by now.
    out.messages = callbacks.messages;
    // The encoder passes on messages but no geometry, so the scene is derived a second time to
    // look at its leaves.
    const auto trees = scene.trees(nullptr, {}, 0);
    for (const core::Shape* leaf : trees.front()->leafShapes)
        out.leafFaces += core::ops::budgetedFaces(leaf->geometry.get());
    return out;
}

TEST(GeometryBudgetGenerate, AnOperationBeyondTheBudgetEndsTheShapeWithARuleErrorNamingIt) {
    // Each pass extrudes by 3 and then calls Lot within the same run. There is no exit condition,
    // so only a limit of the runtime can stop it.
    const auto selfCallingExtrude = [](srbasm::RuleFile&, srbasm::Method& lot) {
        lot.code().pushFloat(3).builtin("extrude", "(D)V").call(lot).ret();
    };
    // An extrude turns every face into 6, so the lot's single face becomes 6 and then 36. That
    // makes 36 and 35 the budgets on either side of the limit.
    const auto twoExtrudes = [](srbasm::RuleFile&, srbasm::Method& lot) {
        lot.code().pushFloat(3).builtin("extrude", "(D)V").pushFloat(3).builtin("extrude", "(D)V").ret();
    };
    // Replaces the geometry by a cube of 6 faces instead of multiplying faces, which shows that
    // the budget covers this way of growing too.
    const auto cube = [](srbasm::RuleFile&, srbasm::Method& lot) { lot.code().builtin("primitiveCube", "()V").ret(); };
    // Never changes the geometry, so the budget cannot be what ends it.
    const auto selfCall = [](srbasm::RuleFile&, srbasm::Method& lot) { lot.code().call(lot).ret(); };
    const std::wstring budget = L"/srlenv/maxGeometryFaces";
    struct Case {
        const char* name;
        std::function<void(srbasm::RuleFile&, srbasm::Method&)> code;
        std::vector<std::pair<std::wstring, std::int32_t>> settings;
        std::vector<std::wstring> messages; // parts, one of each message in order
        std::uint64_t leafFaces;
    };
    const std::wstring ended = L"error: Generation failed: '";
    // A result equal to the budget is accepted: 36 faces pass with 36 and fail with 35. Where the
    // shape ends early, the leaf is expected to hold 1 face, the lot as it started, and not what
    // earlier steps had built: with a budget of 35 the first extrude's 6 faces are gone as well.
    // In the default case 6 to the 7th is 279,936, still below 1,048,576, and the 8th extrude
    // would exceed it. A budget failure gives two messages, one naming the operation and one
    // ending the shape; the frame limit gives only the second.
    const std::vector<Case> cases = {
        // 6, 36, ... 279,936 faces; the next call would build 1,679,616.
        {"extrude calling its rule again, default budget",
         selfCallingExtrude,
         {},
         {L"error: [Method: 'Default$Lot'] extrude(): the result would hold 1679616 faces, more than the geometry "
          L"budget of 1048576 faces per shape (/srlenv/maxGeometryFaces); the shape ends here.",
          ended + L"extrude: geometry budget exceeded'. Adding shape to leaves. Error code: -1."},
         1},
        {"two extrudes within the default budget", twoExtrudes, {}, {}, 36},
        {"two extrudes within a budget of 36", twoExtrudes, {{budget, 36}}, {}, 36},
        {"the second extrude beyond a budget of 35",
         twoExtrudes,
         {{budget, 35}},
         {L"extrude(): the result would hold 36 faces, more than the geometry budget of 35 faces per shape",
          ended + L"extrude: geometry budget exceeded'"},
         1},
        {"a geometry installed beyond the budget",
         cube,
         {{budget, 5}},
         {L"primitiveCube(): the result would hold 6 faces, more than the geometry budget of 5 faces per shape",
          ended + L"primitiveCube: geometry budget exceeded'"},
         1},
        {"a negative budget counts as 0",
         cube,
         {{budget, -1}},
         {L"primitiveCube(): the result would hold 6 faces, more than the geometry budget of 0 faces per shape",
          ended + L"primitiveCube: geometry budget exceeded'"},
         1},
        // A direct call is a frame of the same run, not a new shape: the frame limit ends it.
        {"a rule calling itself without growing",
         selfCall,
         {},
         {ended + L"SPU: max function call depth of 1024 reached! Aborting.'"},
         1},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure, since all cases share the checks below.
        SCOPED_TRACE(c.name);
        const Generated g = generate(c.code, c.settings);
        // Holds for the failing cases too: a rule error ends its shape and is reported through the
        // callback, while the generation itself succeeds.
        EXPECT_EQ(g.status, gnr::STATUS_OK);
        EXPECT_EQ(g.leafFaces, c.leafFaces);
        // Stops here on a different count, because the loop uses the same index for both lists.
        ASSERT_EQ(g.messages.size(), c.messages.size());
        // The expected texts are parts, so a match anywhere in the message is enough, but the
        // order of the messages counts.
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_NE(g.messages[i].find(c.messages[i]), std::wstring::npos)
                << std::string(g.messages[i].begin(), g.messages[i].end());
    }
}

} // namespace
