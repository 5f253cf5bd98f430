// Shape trees shared through one cache by contexts on two threads, and one view read by eight.
#include "GenerateContextSupport.h"

#include "gnrx/ShapeIterator.h"
#include "material/MaterialAttributes.h"
#include "rulefile/SRLEnums.h"
#include "shapeview/ShapeImpl.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(GenerateContextConcurrency, TwoContextsOnOneCacheAndKeyHoldOneTree) {
    // One round may happen to run the two threads one after the other. Ten rounds, each with new
    // shapes and a new cache, give them more chances to overlap.
    for (int round = 0; round < 10; ++round) {
        gentest::InitialShapes shapes(2, L"shared");
        gentest::ScopedScript script([](srb::Processor&, const core::Shape&) {});
        core::GenerateOptions options;
        options.cacheShapeTree = true;
        options.workerCount = 1;
        std::shared_ptr<core::ShapeTree> trees[2];
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                // Each thread builds its own context and asks for a different shape index. The
                // cache and the key "shared" are all they have in common, so equal trees must come
                // from there.
                const auto context = gentest::makeContext(shapes, options, shapes.cache.get());
                trees[t] = context->getShapeTree(static_cast<std::size_t>(t));
            });
        }
        // Each thread writes only its own slot of trees, and the slots are read after both joins,
        // so they need no lock.
        for (auto& thread : threads)
            thread.join();
        ASSERT_NE(trees[0], nullptr);
        EXPECT_EQ(trees[0], trees[1]);
    }
}

TEST(ShapeViewConcurrency, EightThreadsReadOneView) {
    core::defineBuiltinShader();
    gentest::InitialShapes shapes(1);
    gentest::ScopedScript script([](srb::Processor&, const core::Shape&) {});
    const auto context = gentest::makeContext(shapes, {}, shapes.cache.get());
    const auto tree = context->getShapeTree(0);
    core::Shape& root = *tree->root;
    root.compSelector = srb::SRLEnums::instance().getValue("Comp", "front");
    core::AttributeStore& store = tree->derivationContext->attributeStore;
    // Everything on the shape is set before the view and the threads exist, so the threads only
    // read it. Four values in 2 rows also give the row key that the loop asks for.
    root.attrIndexSet = store.setFloatArray(root.attrIndexSet, L"Default$a", GC::makeArray<double>({1, 2, 3, 4}, 2));
    const auto view = std::make_shared<core::ShapeImpl>(root, tree->derivationContext, tree);

    std::vector<std::thread> threads;
    // The threads count mismatches in an atomic, and a single check after the joins reports them.
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // 117 is the 114 built-in keys plus .ID, .parentID and .shapeSymbol. Declared rule
                // attributes would add to it, hence a lower bound.
                if (view->getKeys().size() < 117u)
                    ++failures;
                if (view->getFloat(L"scope.sx") != root.scopeSize.x)
                    ++failures;
                if (view->getString(L"comp.sel") != L"front")
                    ++failures;
                if (view->getString(L"material.color.rgb") != L"#ffffff")
                    ++failures;
                if (view->getFloat(L"material.opacity") != 1.0)
                    ++failures;
                if (view->getMaterial() == nullptr || view->getGeometry() == nullptr)
                    ++failures;
                // The result is not compared. The call is here so that the trim plane list is
                // requested by several threads at once.
                view->getTrimPlanes();
                if (view->getFloatArray(L"Default$a") != std::vector<double>{1, 2, 3, 4})
                    ++failures;
                if (view->getInt(L"/arrayDimRows/Default$a") != 2)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
