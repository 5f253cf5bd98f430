// The command keys as the application codecs send them: gnr::generate with an encoder of an
// extension's own that sends the four keys to the shape with id 1 of every initial shape.
#include "AppHooksTestSupport.h"
#include "GenerateEntryTestSupport.h"

#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/ShapeIterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gentest::Owned;

constexpr wchar_t HOOKS_ENCODER[] = L"test.AppHooks";

// What the encoder received for each initial shape.
struct Received {
    QNShapeTreeData tree;
    double origin[3] = {0, 0, 0};
    std::vector<std::wstring> usage{L"stale"};
    std::size_t renderEntries = 0;
    std::size_t boxes = 0;
    std::size_t decorations = 0;
};

std::vector<Received>& received() {
    static std::vector<Received> all;
    return all;
}

class HooksEncoder final : public gnrx::Encoder {
public:
    using gnrx::Encoder::Encoder;
    gnr::ContentType getContentType() const override { return gnr::CT_UNDEFINED; }
    void init(gnrx::GenerateContext&) override {}
    void encode(gnrx::GenerateContext& context, std::size_t index) override {
        const auto iterator = gnrx::SelectedShapesIterator::create(context, index, {1});
        const std::shared_ptr<gnrx::Shape> root = iterator->getNext();
        if (!root)
            return;
        Received& out = received().emplace_back();
        out.tree.origin = out.origin;
        root->getBlindData(hookstest::commandKey(L"/QN/extractShapeTree", &out.tree));
        root->getBlindData(hookstest::commandKey(L"/QN/extractAttributesUsage", &out.usage));

        hookstest::RecordingRenderData render;
        render.origin = out.origin;
        render.context = &context;
        root->getBlindData(hookstest::commandKey(L"/QN/addShapeTreeToRenderer", &render));
        out.renderEntries = render.entries.size();
        out.boxes = render.boxes.size();

        hookstest::RecordingShapeRenderData decorations;
        const std::vector<std::int32_t> ids{1};
        decorations.origin = out.origin;
        decorations.matBitMask = 16 | 1;
        decorations.pivotSize = 1.0f;
        decorations.shapeIds = &ids;
        root->getBlindData(hookstest::commandKey(L"/QN/addShapesToRenderer", &decorations));
        out.decorations = decorations.calls.size();
    }
    void finish(gnrx::GenerateContext&) override {}
};

class HooksEncoderFactory final : public gnrx::EncoderFactory {
public:
    HooksEncoderFactory() : gnrx::EncoderFactory(info()) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new HooksEncoder(getID(), options, callbacks);
    }

private:
    static const gnr::EncoderInfo* info() {
        gnrx::EncoderInfoBuilder builder;
        builder.setType(gnr::CT_UNDEFINED);
        builder.setID(HOOKS_ENCODER);
        builder.setName(L"Application hooks");
        builder.setDescription(L"sends the application codecs' command keys");
        Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
        builder.setDefaultOptions(options->createAttributeMap());
        return builder.create();
    }
};

// Lot starts A(1) and A(2.5); A(n) sets height to n.
void addRules(srbasm::RuleFile& rf) {
    using srbasm::VT;
    rf.attr("height", {VT::Float}).code().pushFloat(0).ret();
    auto& a = rf.rule("A", {{"n", {VT::Float}}});
    auto& lot = rf.startRule("Lot");
    auto& c = lot.code();
    for (const double n : {1.0, 2.5})
        c.successor(a, [n](srbasm::Code& args) { args.pushFloat(n); });
    c.ret();
    a.code().ret();
}

TEST(HooksEndToEnd, TheFourKeysOverAGeneratedTree) {
    static const bool registered = [] {
        gentest::startRuntimeWithTestEncoders();
        gnrx::ExtensionManager::instance()->addFactory(new HooksEncoderFactory());
        return true;
    }();
    (void)registered;
    received().clear();
    srbasm::RuleFile rules;
    addRules(rules);
    gentest::InitialShapes shapes(rules, 2);
    const std::vector<const gnr::InitialShape*> pointers = shapes.pointers();
    const wchar_t* ids[] = {HOOKS_ENCODER};
    const Owned<const gnr::AttributeMap> encoderOptions(
        Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* options[] = {encoderOptions.get()};
    gentest::RecordingCallbacks callbacks;
    const auto generateOptions = gentest::workerOptions(2);
    ASSERT_EQ(gnr::generate(pointers.data(), pointers.size(), nullptr, ids, 1, options, &callbacks, shapes.cache.get(),
                            nullptr, generateOptions.get()),
              gnr::STATUS_OK);
    EXPECT_TRUE(callbacks.errors.empty());

    ASSERT_EQ(received().size(), 2u);
    for (const Received& r : received()) {
        const hookstest::FlatTreeReader tree(r.tree);
        // Lot, A(1) with the shape its run left, A(2.5) with its own: pre-order 0, 1, 2, 3, 4.
        ASSERT_EQ(r.tree.offsets.size(), 5u);
        const auto root = tree.record(0);
        EXPECT_EQ(root.parent, -1);
        EXPECT_EQ(root.id, 1);
        EXPECT_EQ(root.children, (std::vector<std::int32_t>{1, 3}));
        EXPECT_EQ(tree.record(2).parent, 1);
        EXPECT_EQ(tree.record(4).parent, 3);
        EXPECT_EQ(r.tree.offsets.back() < r.tree.offsets.front(), true); // the root's record is last
        EXPECT_EQ(tree.string(1, L"_internal_mShapeSymbol"), L"Default$A(1)(f)");
        EXPECT_EQ(tree.string(3, L"_internal_mShapeSymbol"), L"Default$A(2.5)(f)");
        // Breadth-first ids of the finalized tree.
        EXPECT_EQ(tree.record(1).id, 2);
        EXPECT_EQ(tree.record(3).id, 3);
        EXPECT_EQ(tree.number(1, L"Default$height"), 0.0);
        EXPECT_EQ(tree.string(0, L"initialShape.startRule"), L"Default.Lot");
        EXPECT_TRUE(r.usage.empty()); // reads were not tracked
        EXPECT_EQ(r.renderEntries, 2u);
        EXPECT_EQ(r.boxes, 1u);
        EXPECT_EQ(r.decorations, 5u + 6u);
    }
}

} // namespace
