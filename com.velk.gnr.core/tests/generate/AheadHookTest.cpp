// An encoder's ahead hook through gnr::generate: it runs once per initial shape after the leaves
// are prepared (on the workers of a look-ahead, else on the calling thread), its results reach the
// encoder in the caller's order, and a failing hook is thrown by takeAheadResult alone while the
// shape's leaves stay added.
#include "GenerateContextSupport.h"
#include "GenerateEntryTestSupport.h"

#include "gnrx/EncodePreparator.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/NamePreparator.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using gentest::Owned;

constexpr wchar_t AHEAD_ENCODER[] = L"test.AheadHook";
// Lies inside the 12 shapes of the test, so there are shapes before it (0 and 1) and after it (3
// to 11) whose results must survive the failure.
constexpr std::size_t FAILING_SHAPE = 2;

// What the encoder saw, per encode call in order.
struct Seen {
    // The index encode was called with; since entries are appended per call, its place in
    // World::seen shows the order of the calls.
    std::size_t index = 0;
    std::size_t added = 0;
    std::size_t hookIndex = SIZE_MAX; // the result's, SIZE_MAX when there was none
    std::size_t hookLeaves = 0;
    std::string failure;
};

// State shared by the hook, the encoder and the test body. The hook may run on several workers at
// once, so it changes hookThreads and hookRuns under the lock; seen is appended to without it and
// relies on encode calls that do not overlap.
struct World {
    std::vector<Seen> seen;
    std::mutex lock;
    std::set<std::thread::id> hookThreads;
    std::size_t hookRuns = 0;
    bool lateHookRefused = false;
};

// A function-local static, because the factory creates the encoder from options and callbacks
// alone and the hook captures nothing: neither could be handed a test-owned object.
World& world() {
    static World w;
    return w;
}

// The type behind the hook's shared_ptr<void>. The hook creates it and encode casts back to it
// with static_pointer_cast, which checks nothing, so both places must name the same type.
struct HookResult {
    std::size_t index = 0;
    std::size_t leaves = 0;
};

class AheadEncoder final : public gnrx::Encoder {
public:
    using gnrx::Encoder::Encoder;
    gnr::ContentType getContentType() const override { return gnr::CT_GEOMETRY; }
    // The order matters: the hook is set before prepareAhead, which may start using it, and the
    // second setAheadHook comes after it because that late call is the one expected to throw.
    void init(gnrx::GenerateContext& context) override {
        mPreparator = gnrx::EncodePreparator::create(true, mNames, mNames.newNamespace(), mNames.newNamespace());
        mPreparator->setAheadHook([](const gnrx::EncodePreparator::AheadShape& shape) -> std::shared_ptr<void> {
            {
                // The run is counted before the throw below, so the failing shape counts too and
                // 12 shapes give 12 runs. The lock is released before the result is built or the
                // error thrown.
                const std::lock_guard<std::mutex> hold(world().lock);
                world().hookThreads.insert(std::this_thread::get_id());
                ++world().hookRuns;
            }
            if (shape.initialShapeIndex == FAILING_SHAPE)
                throw std::runtime_error("hook failed");
            return std::make_shared<HookResult>(HookResult{shape.initialShapeIndex, shape.leaves});
        });
        gnrx::EncodePreparator::PreparationFlags flags;
        mPreparator->prepareAhead(context, flags);
        try {
            // A refusal is noted in a flag instead of being asserted here; the test body checks
            // the flag once generate has returned.
            mPreparator->setAheadHook(nullptr);
        } catch (const std::logic_error&) {
            world().lateHookRefused = true;
        }
    }
    void encode(gnrx::GenerateContext& context, std::size_t index) override {
        Seen& seen = world().seen.emplace_back();
        seen.index = index;
        // Stored before the hook's result is taken, so a failing hook still leaves the number of
        // added leaves to be checked.
        seen.added = mPreparator->addLeafShapes(nullptr, context, index);
        try {
            // Casting a null pointer gives null, so a missing result skips the block and hookIndex
            // keeps SIZE_MAX. A hook's exception comes out of takeAheadResult and skips the block
            // as well, with its text kept in failure.
            if (const auto result = std::static_pointer_cast<HookResult>(mPreparator->takeAheadResult())) {
                seen.hookIndex = result->index;
                seen.hookLeaves = result->leaves;
            }
        } catch (const std::exception& e) {
            seen.failure = e.what();
        }
        // Taken once.
        EXPECT_EQ(mPreparator->takeAheadResult(), nullptr);
        std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
        // Reached for the failing shape too, as the catch above lets the call go on: its leaves
        // are fetched like those of the other shapes.
        mPreparator->fetchFinalizedInstances(instances, gnrx::EncodePreparator::PreparationFlags(), nullptr);
    }
    void finish(gnrx::GenerateContext&) override { mPreparator.reset(); }

private:
    // Declared before mPreparator, which is created with it, so that it is destroyed after it if
    // finish has not already dropped the preparator.
    gnrx::DefaultNamePreparator mNames;
    std::shared_ptr<gnrx::EncodePreparator> mPreparator;
};

class AheadEncoderFactory final : public gnrx::EncoderFactory {
public:
    AheadEncoderFactory() : gnrx::EncoderFactory(info()) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new AheadEncoder(getID(), options, callbacks);
    }

private:
    // Static because the constructor calls it for the argument of the base class, before the base
    // has been built.
    static const gnr::EncoderInfo* info() {
        gnrx::EncoderInfoBuilder builder;
        builder.setType(gnr::CT_GEOMETRY);
        builder.setID(AHEAD_ENCODER);
        builder.setName(L"Ahead hook");
        builder.setDescription(L"records its ahead hook's results");
        Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
        builder.setDefaultOptions(options->createAttributeMap());
        return builder.create();
    }
};

TEST(AheadHook, RunsOncePerShapeAndGivesItsResultsInTheCallersOrder) {
    // The initializer of a function-local static runs once per process, so repeating the test does
    // not register a second factory with the same ID.
    static const bool registered = [] {
        gentest::startRuntimeWithTestEncoders();
        gnrx::ExtensionManager::instance()->addFactory(new AheadEncoderFactory());
        return true;
    }();
    (void)registered;
    constexpr std::size_t SHAPES = 12;
    gentest::InitialShapes shapes(SHAPES);
    const std::vector<const gnr::InitialShape*> pointers = shapes.pointers();
    const wchar_t* ids[] = {AHEAD_ENCODER};
    // The temporary builder is gone at the end of this statement; the map it made is owned
    // separately and stays alive through the three generate calls below.
    const Owned<const gnr::AttributeMap> encoderOptions(
        Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* options[] = {encoderOptions.get()};
    // No workers puts the hook on the calling thread, one gives a look-ahead without parallel
    // hooks, and four lets hooks finish out of order.
    for (const std::int32_t workers : {0, 1, 4}) {
        SCOPED_TRACE(workers);
        World& w = world();
        // The world outlives each round, so leftovers of the previous worker count would make the
        // counts below 24 instead of 12.
        w.seen.clear();
        w.hookThreads.clear();
        w.hookRuns = 0;
        w.lateHookRefused = false;
        gentest::RecordingCallbacks callbacks;
        const auto generateOptions = gentest::workerOptions(workers);
        ASSERT_EQ(gnr::generate(pointers.data(), pointers.size(), nullptr, ids, 1, options, &callbacks,
                                shapes.cache.get(), nullptr, generateOptions.get()),
                  gnr::STATUS_OK);
        EXPECT_TRUE(w.lateHookRefused);
        EXPECT_EQ(w.hookRuns, SHAPES);
        // Must stop the test on a mismatch, since the loop below indexes seen up to SHAPES.
        ASSERT_EQ(w.seen.size(), SHAPES);
        for (std::size_t i = 0; i < SHAPES; ++i) {
            const Seen& seen = w.seen[i];
            EXPECT_EQ(seen.index, i);
            EXPECT_GE(seen.added, 1u);
            if (i == FAILING_SHAPE) {
                EXPECT_EQ(seen.hookIndex, SIZE_MAX);
                EXPECT_EQ(seen.failure, "hook failed");
            } else {
                EXPECT_EQ(seen.hookIndex, i);
                // The leaf count the hook was told must equal what addLeafShapes later returned
                // for the same shape, which ties each result to its own shape.
                EXPECT_EQ(seen.hookLeaves, seen.added);
                EXPECT_EQ(seen.failure, "");
            }
        }
        // The thread is known in advance only without workers: the set must then hold the calling
        // thread and no other.
        if (workers == 0) {
            EXPECT_EQ(w.hookThreads, (std::set<std::thread::id>{std::this_thread::get_id()}));
        }
    }
}

} // namespace
