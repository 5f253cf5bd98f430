// A generate call cancelled through its progress answer gives up the initial shapes derived ahead
// on workers: a derivation under way sees the request (util::cancelRequested, which long mesh
// passes poll) and ends there, so that the call returns without waiting for it.
#include "ContextQueryTestSupport.h"

#include "derivation/DerivationContext.h"
#include "interpreter/Processor.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "util/Cancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using gentest::Owned;

std::atomic<int> gWaiting{0};
std::atomic<int> gCancelled{0};
std::atomic<int> gTimedOut{0};

// The first initial shape waits until a derivation ahead is under way; the others wait, as a long
// pass would run, until their derivation is given up, and then stop as a long pass does (each
// wait at most 20 s).
double waitForCancel(srb::Processor& p, double value) {
    if (p.derivation() == nullptr)
        return value;
    if (p.derivation()->initialShapeIndex == 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (gWaiting.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return value;
    }
    ++gWaiting;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!util::cancelRequested()) {
        if (std::chrono::steady_clock::now() > until) {
            ++gTimedOut;
            return value;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ++gCancelled;
    util::throwIfCancelled();
    return value;
}

Owned<const gnr::AttributeMap> validatedDefaults(const wchar_t* id) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    EXPECT_NE(info, nullptr);
    const Owned<const gnr::AttributeMap> empty(
        Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    const gnr::AttributeMap* states = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated, &states), gnr::STATUS_OK);
    const Owned<const gnr::AttributeMap> releasedStates(states);
    return Owned<const gnr::AttributeMap>(validated);
}

TEST(GenerateCancelConcurrency, DerivationsAheadEndWhenTheCallIsCancelled) {
    srbasm::RuleFile rf;
    rf.startRule("Lot").code().pushFloat(0).builtin("print", "(D)D").pop().ret();
    querytest::Scene scene(rf);
    for (int i = 0; i < 6; ++i)
        scene.addFootprint(L"lot", 20.0 * i, 0, 20.0 * i + 10, 10);
    scene.callbacks.answer = 2; // stop at once, after the first shape
    scene.callbacks.answerAt = 1;
    const gnrtest::ScopedBuiltinHandler<srb::builtinId("print", "(D)D")> handler(&waitForCancel);
    const wchar_t* ids[] = {L"com.velk.gnr.core.SRLErrorEncoder"};
    const auto options = validatedDefaults(ids[0]);
    const gnr::AttributeMap* optionList[] = {options.get()};
    const auto generateOptions = gentest::workerOptions(4);
    EXPECT_EQ(gnr::generate(scene.pointers.data(), scene.pointers.size(), nullptr, ids, 1, optionList, &scene.callbacks,
                            scene.cache.get(), nullptr, generateOptions.get()),
              gnr::STATUS_CANCELED);
    // Every derivation ahead that began has ended, each by the request.
    EXPECT_GT(gWaiting.load(), 0);
    EXPECT_EQ(gTimedOut.load(), 0);
    EXPECT_EQ(gCancelled.load(), gWaiting.load());
    EXPECT_EQ(scene.callbacks.progressValues.size(), 1u);
}

} // namespace
