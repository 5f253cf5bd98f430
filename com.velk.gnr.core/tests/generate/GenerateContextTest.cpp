// Generate contexts over initial shapes of the builder: held and cached shape trees, failures,
// index checks and the lists the constructors make.
#include "GenerateContextSupport.h"

#include "derivation/DerivationContext.h"
#include "generate/ExecutorPool.h"
#include "interpreter/Processor.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using gentest::InitialShapes;

std::atomic<int> gRootRuns{0};
std::atomic<bool> gFailNext{false};

// Every root run counts; a root run fails when asked to.
gentest::Script countingScript(std::int32_t lot) {
    return [lot](srb::Processor&, const core::Shape& s) {
        if (s.ruleIndex != lot)
            return;
        ++gRootRuns;
        if (gFailNext.exchange(false))
            throw std::runtime_error("scripted failure");
    };
}

class GenerateContext : public testing::Test {
protected:
    GenerateContext() : shapes(2), script(countingScript(shapes.lot())) {
        gRootRuns = 0;
        gFailNext = false;
    }
    InitialShapes shapes;
    gentest::ScopedScript script;
};

TEST_F(GenerateContext, TheLastTreeIsHeldAndAnotherIndexDerivesAgain) {
    const auto context = gentest::makeContext(shapes, {}, shapes.cache.get());
    const auto first = context->getShapeTree(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(context->getShapeTree(0), first);
    EXPECT_EQ(gRootRuns, 1);
    EXPECT_EQ(first->derivationContext, context->getDerivationContext(0));

    const auto other = context->getShapeTree(1);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->derivationContext->initialShapeName, L"shape1");
    const auto again = context->getShapeTree(0);
    EXPECT_NE(again, first); // not cached: derived a second time
    EXPECT_EQ(gRootRuns, 3);
    EXPECT_EQ(again->derivationContext->initialShapeName, L"shape0");
}

TEST_F(GenerateContext, AWarmCacheDerivesNothingAndMakesNoDerivationContext) {
    core::GenerateOptions options;
    options.cacheShapeTree = true;
    const auto first = gentest::makeContext(shapes, options, shapes.cache.get());
    const auto tree = first->getShapeTree(0);
    EXPECT_EQ(gRootRuns, 1);

    const auto second = gentest::makeContext(shapes, options, shapes.cache.get());
    EXPECT_EQ(second->getShapeTree(0), tree);
    EXPECT_EQ(gRootRuns, 1);
    EXPECT_EQ(second->heldDerivationContext(), nullptr);
    // Alternating indices costs nothing once both are cached.
    second->getShapeTree(1);
    EXPECT_EQ(second->getShapeTree(0), tree);
    EXPECT_EQ(gRootRuns, 2);
}

TEST_F(GenerateContext, AFailedDerivationLeavesNothingHeldOrCached) {
    for (const bool cached : {false, true}) {
        core::GenerateOptions options;
        options.cacheShapeTree = cached;
        const auto context = gentest::makeContext(shapes, options, shapes.cache.get());
        gRootRuns = 0;
        gFailNext = true;
        EXPECT_THROW(context->getShapeTree(0), std::runtime_error);
        EXPECT_EQ(shapes.cache->getTransientBlob(gnr::CT_SHAPETREE, L"key0"), nullptr);
        const auto tree = context->getShapeTree(0);
        EXPECT_NE(tree, nullptr);
        EXPECT_EQ(gRootRuns, 2);
        shapes.cache->flushContentType(gnr::CT_SHAPETREE);
    }
}

TEST(GenerateContextFailures, AnUnknownStartRuleIsStatus39EveryTime) {
    InitialShapes shapes(1, nullptr, L"Default$Nope");
    core::GenerateOptions options;
    options.cacheShapeTree = true;
    const auto context = gentest::makeContext(shapes, options, shapes.cache.get());
    for (int i = 0; i < 2; ++i) {
        try {
            context->getShapeTree(0);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), 39);
        }
    }
    EXPECT_EQ(shapes.cache->getTransientBlob(gnr::CT_SHAPETREE, L"key0"), nullptr);
}

TEST_F(GenerateContext, IndicesAtOrBeyondTheCountAreRefused) {
    const auto context = gentest::makeContext(shapes, {}, shapes.cache.get());
    for (const std::size_t index : {std::size_t{2}, std::size_t{100}}) {
        try {
            context->getShapeTree(index);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()),
                      "initial shape index " + std::to_string(index) + " is not below the initial shape count 2");
        }
        EXPECT_THROW(context->getDerivationContext(index), std::out_of_range);
    }
    EXPECT_EQ(gRootRuns, 0);
}

TEST_F(GenerateContext, OptionsAndTheBorrowedExecutor) {
    const auto plain = gentest::makeContext(shapes, {}, shapes.cache.get());
    EXPECT_FALSE(plain->cachesShapeTrees());
    EXPECT_FALSE(plain->tracksAttributeAccessLocations());
    EXPECT_FALSE(plain->tracksReadAttributes());
    EXPECT_EQ(plain->getExecutor().getWorkerCount(), 0u);
    EXPECT_NE(plain->getShapeTree(0), nullptr);
    EXPECT_EQ(shapes.cache->getTransientBlob(gnr::CT_SHAPETREE, L"key0"), nullptr);

    core::GenerateOptions options{true, true, true, 2};
    util::ThreadedExecutor* executor = nullptr;
    {
        const auto context = gentest::makeContext(shapes, options, shapes.cache.get());
        EXPECT_TRUE(context->cachesShapeTrees());
        EXPECT_TRUE(context->tracksAttributeAccessLocations());
        EXPECT_TRUE(context->tracksReadAttributes());
        executor = &context->getExecutor();
        EXPECT_EQ(executor->getWorkerCount(), 2u);
    }
    // Returned to the pool at the end: the next call with two workers gets it again. (A test
    // of this process that took the pool out leaves each call an executor of its own.)
    const auto next = gentest::makeContext(shapes, options, shapes.cache.get());
    if (core::ExecutorPool::instance() != nullptr) {
        EXPECT_EQ(&next->getExecutor(), executor);
    }
    EXPECT_NE(next->getShapeTree(0), nullptr);
}

// Trees derived ahead go back to the worker that derived them, also the last ones as the context
// goes: each tree is destroyed on the thread that derived it (the caller's own derivations
// included), never on the caller in its place. The root run records its thread, and a string
// report of the root whose value records the thread that destroys it.
TEST(GenerateContextLookAhead, EveryTreeIsDestroyedOnTheThreadThatDerivedIt) {
    constexpr std::size_t kShapes = 60;
    InitialShapes shapes(kShapes);
    std::mutex mutex;
    std::vector<std::thread::id> derivedOn(kShapes), destroyedOn(kShapes);
    const std::int32_t lot = shapes.lot();
    const std::thread::id caller = std::this_thread::get_id();
    const gentest::ScopedScript script([&](srb::Processor& p, const core::Shape& s) {
        if (s.ruleIndex != lot)
            return;
        const std::size_t index = p.derivationContext->initialShapeIndex;
        {
            const std::lock_guard lock(mutex);
            derivedOn.at(index) = std::this_thread::get_id();
        }
        // A caller deriving on its own gives the workers time to take shapes ahead, also on a
        // loaded machine.
        if (std::this_thread::get_id() == caller)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto value = std::shared_ptr<const std::wstring>(new std::wstring(L"v"), [&, index](const std::wstring* text) {
            const std::lock_guard lock(mutex);
            destroyedOn.at(index) = std::this_thread::get_id();
            delete text;
        });
        p.out().record.stringReports.emplace_back(std::make_shared<const std::wstring>(L"k"), std::move(value));
    });
    for (const std::size_t workers : {3u, 8u}) {
        // A few runs at most, until the workers derived some (each run checks every tree).
        std::size_t here = kShapes;
        for (int run = 0; run < 5 && here == kShapes; ++run) {
            derivedOn.assign(kShapes, std::thread::id());
            destroyedOn.assign(kShapes, std::thread::id());
            core::GenerateOptions options;
            options.workerCount = workers;
            {
                const auto context = gentest::makeContext(shapes, options, shapes.cache.get());
                for (std::size_t i = 0; i < kShapes; ++i)
                    ASSERT_NE(context->getShapeTree(i), nullptr);
            }
            const std::lock_guard lock(mutex);
            here = 0;
            for (std::size_t i = 0; i < kShapes; ++i) {
                EXPECT_NE(derivedOn[i], std::thread::id()) << workers << " workers, shape " << i;
                EXPECT_EQ(destroyedOn[i], derivedOn[i]) << workers << " workers, shape " << i;
                here += derivedOn[i] == caller ? 1 : 0;
            }
        }
        EXPECT_LT(here, kShapes) << workers << " workers"; // the workers derived some
    }
}

// The lists the base constructors make; occlusion sets are only stored, never read here.
class ListContext final : public gnrx::GenerateContext {
public:
    ListContext(const gnr::InitialShape* const* shapes, const std::size_t* handles, std::size_t count,
                gnr::Callbacks* callbacks, const gnr::Cache* cache,
                const std::vector<std::vector<const gnr::OcclusionSet*>>& sets)
        : gnrx::GenerateContext(shapes, handles, count, callbacks, cache, sets) {}
    ListContext(const gnr::InitialShape* const* shapes, std::size_t count, gnr::Callbacks* callbacks,
                const gnr::Cache* cache, gnr::OcclusionSet* set)
        : gnrx::GenerateContext(shapes, count, callbacks, cache, set) {}
    gnr::OcclusionSet* occlusionSet() const { return mOcclusionSet; }
};

TEST_F(GenerateContext, ConstructorsMakeOneListAndHandlePerShape) {
    InitialShapes three(3);
    const auto pointers = three.pointers();
    const auto* s1 = reinterpret_cast<const gnr::OcclusionSet*>(0x10);
    const auto* s2 = reinterpret_cast<const gnr::OcclusionSet*>(0x20);
    const std::vector<std::vector<const gnr::OcclusionSet*>> five{{s1}, {s2, s1}, {}, {s2}, {s1}};
    const std::size_t handles[] = {4, 5, 6};

    const ListContext kept(pointers.data(), handles, 3, nullptr, nullptr, five);
    ASSERT_EQ(kept.getInitialShapeCount(), 3u);
    EXPECT_EQ(kept.getOcclusionSets(0), five[0]);
    EXPECT_EQ(kept.getOcclusionSets(1), five[1]);
    EXPECT_TRUE(kept.getOcclusionSets(2).empty());
    EXPECT_EQ(kept.getOcclusionHandle(2), 6u);
    EXPECT_NE(kept.getInitialShape(0), nullptr);
    EXPECT_EQ(kept.occlusionSet(), nullptr);

    const ListContext one(pointers.data(), nullptr, 3, nullptr, nullptr, {{s2}});
    EXPECT_EQ(one.getOcclusionSets(0), (std::vector<const gnr::OcclusionSet*>{s2}));
    EXPECT_TRUE(one.getOcclusionSets(1).empty());
    EXPECT_TRUE(one.getOcclusionSets(2).empty());
    EXPECT_EQ(one.getOcclusionHandle(1), 0u);

    auto* target = reinterpret_cast<gnr::OcclusionSet*>(0x30);
    const ListContext occluders(pointers.data(), 3, nullptr, nullptr, target);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(occluders.getOcclusionSets(i).empty());
        EXPECT_EQ(occluders.getOcclusionHandle(i), 0u);
    }
    EXPECT_EQ(occluders.occlusionSet(), target);

    const ListContext empty(nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(empty.getInitialShapeCount(), 0u);
    EXPECT_THROW(ListContext(nullptr, 2, nullptr, nullptr, nullptr), std::invalid_argument);

    // A shape that is not one of this runtime is kept as null and refused when derived.
    const std::vector<const gnr::InitialShape*> withNull{pointers[0], nullptr};
    core::GenerateContextImpl context(withNull.data(), nullptr, 2, nullptr, nullptr, {}, {});
    EXPECT_EQ(context.getInitialShape(1), nullptr);
    EXPECT_THROW(context.getShapeTree(1), std::invalid_argument);
}

} // namespace
