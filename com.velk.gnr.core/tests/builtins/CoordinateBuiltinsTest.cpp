// The coordinate built-ins through the dispatch: arguments from the operand stack, the result
// pushed, warnings with their prefix, and getGeoCoord asking the generation's callbacks.

#include "BuiltinTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "rulefile/SelectorValue.h"

#include "gnrtest/NullCallbacks.h"
#include "gnrx/StatusException.h"
#include "util/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using srb::builtinId;

// Calls the coordinate built-ins one at a time on a shape with a known scope and a world with a
// known origin, so that each result can be worked out by hand. The fixture ties shape, context and
// callbacks to one processor; a test pushes the operands in signature order, dispatches by id,
// then pops the result or reads the changed shape. getGeoCoord gets its answer from
// RecordingCallbacks, which also keeps the arguments for checking. The expected numbers depend on
// the fixture's values, so both have to change together.
constexpr srb::BuiltinId CONVERT = builtinId("convert", "(CoordSelector,CoordSystem,CoordSystem,TypeSelector,D,D,D)D");
constexpr srb::BuiltinId CONVERT_ARRAY = builtinId("convert", "(CoordSystem,CoordSystem,TypeSelector,FA)FA");
constexpr srb::BuiltinId TRANSLATE = builtinId("translate", "(Mode,CoordSystem,D,D,D)V");
constexpr srb::BuiltinId ROTATE = builtinId("rotate", "(Mode,CoordSystem,D,D,D)V");
constexpr srb::BuiltinId ELEVATION = builtinId("scope$elevation", "()D");
constexpr srb::BuiltinId GEO = builtinId("getGeoCoord", "(GeoCoordSelector)D");

// The numbers that stand for the coordinate systems when pushed as selectors.
constexpr std::int32_t OBJECT = 0, PIVOT = 1, SCOPE = 2, WORLD = 3;

// Records each srlGetCoord call and answers with a value and a status the test sets.
struct RecordingCallbacks : gnrtest::NullCallbacks<> {
    struct Call {
        size_t index;
        CoordSelector selector;
        double x, y, z;
    };
    // Records the arguments first, so a call that answers with a failing status is logged too. The
    // status is written only when the caller passes a place for it.
    double srlGetCoord(size_t isIndex, CoordSelector selector, double x, double y, double z,
                       gnr::Status* status) override {
        calls.push_back({isIndex, selector, x, y, z});
        if (status != nullptr)
            *status = answerStatus;
        return answer;
    }
    std::vector<Call> calls;
    // Differs from all the coordinates used here, so a result of 42.5 can only have come from the
    // callback.
    double answer = 42.5;
    gnr::Status answerStatus = gnr::STATUS_OK;
};

class CoordinateBuiltins : public ::testing::Test {
protected:
    CoordinateBuiltins() {
        interptest::addLot(mFile);
        mLoaded = interptest::load(mFile);
        mProcessor = std::make_unique<srb::Processor>(mLoaded.context, false, false);
        mShape.scopeTranslation = {1, 2, 3};
        // A quarter turn about y, so that scope axes and world axes differ and a mix-up of the two
        // shows in the results.
        mShape.scopeRotation = {0, 90, 0};
        mProcessor->pushShape(&mShape);
        // With no world rotation, going from object to world coordinates only adds the origin.
        mLoaded.context->worldRotation = util::Matrixf::identity();
        mLoaded.context->worldOrigin = {100.0, 5.0, -200.0};
        // Not zero, so that the test can tell a forwarded index from a default one.
        mLoaded.context->initialShapeIndex = 3;
        mLoaded.context->callbacks = &mCallbacks;
    }
    // Only the number tells selectors apart here; the name is the same for all of them.
    void pushSelector(std::int32_t value) {
        mProcessor->operandStack.pushReference(
            srb::Ref(srb::RefKind::Selector, srb::SelectorValue::make(value, L"sel")));
    }
    double geoCoord(std::int32_t selector) {
        pushSelector(selector);
        mProcessor->callBuiltin(GEO);
        return mProcessor->operandStack.popFloat();
    }

    srbasm::RuleFile mFile;
    interptest::Loaded mLoaded;
    std::unique_ptr<srb::Processor> mProcessor;
    core::Shape mShape;
    RecordingCallbacks mCallbacks;
};

} // namespace

TEST_F(CoordinateBuiltins, ConvertAndElevationThroughTheDispatch) {
    mProcessor->callBuiltin(ELEVATION);
    // The scope's height 2 plus the world origin's 5.
    EXPECT_FLOAT_EQ(mProcessor->operandStack.popFloat(), 7.0);
    // The scope origin in the world: 1 + 100, 2 + 5 and 3 - 200.
    const double expected[] = {101, 7, -197};
    for (const std::int32_t c : {0, 1, 2}) {
        // The first operand picks the axis of the result, then come the source system, the target
        // system, the type and the three coordinates.
        pushSelector(c);
        pushSelector(SCOPE);
        pushSelector(WORLD);
        pushSelector(1); // pos
        for (const double v : {0.0, 0.0, 0.0})
            mProcessor->operandStack.pushFloat(v);
        mProcessor->callBuiltin(CONVERT);
        EXPECT_FLOAT_EQ(mProcessor->operandStack.popFloat(), expected[c]);
    }
    // The array form pushes three values and warns with the built-in's prefix.
    pushSelector(PIVOT);
    pushSelector(OBJECT);
    pushSelector(1);
    // One value more than a position needs; the fourth is dropped with a warning.
    mProcessor->operandStack.pushReference(srb::Ref(srb::RefKind::FloatArray, builtintest::floats({4, 5, 6, 7})));
    mProcessor->callBuiltin(CONVERT_ARRAY);
    const srb::Ref result = mProcessor->operandStack.popReference();
    const auto array = std::static_pointer_cast<const GC::FloatArray>(result.ptr);
    // The shape's pivot is left at its default, so pivot and object coordinates agree and the
    // values come back unchanged.
    EXPECT_EQ(array->elements(), (std::vector<double>{4, 5, 6}));
    // Exactly one, so the scalar conversions above recorded nothing.
    ASSERT_EQ(mProcessor->out().record.srlErrors.size(), 1u);
    EXPECT_NE(mProcessor->out().record.srlErrors[0]->message.find(L"convert(): Array has size 4>3. Ignoring values."),
              std::wstring::npos)
        << builtintest::narrow(mProcessor->out().record.srlErrors[0]->message);
}

TEST_F(CoordinateBuiltins, TranslateAndRotateThroughTheDispatch) {
    pushSelector(0); // abs
    pushSelector(SCOPE);
    for (const double v : {1.0, 0.0, 0.0})
        mProcessor->operandStack.pushFloat(v);
    mProcessor->callBuiltin(TRANSLATE);
    // One unit along the scope's x axis, which the quarter turn about y points to -z. In absolute
    // mode the old translation is replaced, so x goes from 1 to 0 and z from 3 to -1.
    EXPECT_NEAR(mShape.scopeTranslation.x, 0, 1e-6);
    EXPECT_NEAR(mShape.scopeTranslation.z, -1, 1e-6);

    pushSelector(0);
    pushSelector(WORLD);
    for (const double v : {0.0, 0.0, 0.0})
        mProcessor->operandStack.pushFloat(v);
    mProcessor->callBuiltin(ROTATE);
    // An absolute rotation of zero in the world replaces the 90 degrees, and the world itself is
    // not rotated, so 0 remains.
    EXPECT_NEAR(mShape.scopeRotation.y, 0, 1e-5);
}

// The host's answer for the scope origin in the world, with the initial shape's index and the
// selector mapped; a failing status ends the run with that status.
TEST_F(CoordinateBuiltins, GeoCoordAsksTheGenerationsCallbacks) {
    struct Case {
        std::int32_t selector;
        gnr::Callbacks::CoordSelector mapped;
    };
    for (const Case& c : {Case{0, gnr::Callbacks::CS_X}, Case{1, gnr::Callbacks::CS_Y},
                          Case{2, gnr::Callbacks::CS_LATITUDE}, Case{3, gnr::Callbacks::CS_LONGITUDE}}) {
        // Emptied for each selector, so that the size check proves one callback per call and entry
        // 0 belongs to this case.
        mCallbacks.calls.clear();
        EXPECT_EQ(geoCoord(c.selector), 42.5);
        ASSERT_EQ(mCallbacks.calls.size(), 1u);
        const RecordingCallbacks::Call& call = mCallbacks.calls[0];
        EXPECT_EQ(call.index, 3u);
        EXPECT_EQ(call.selector, c.mapped);
        // The callback receives the scope origin in world coordinates, the same point that convert
        // gives above, whichever selector is asked for.
        EXPECT_NEAR(call.x, 101, 1e-9);
        EXPECT_NEAR(call.y, 7, 1e-9);
        EXPECT_NEAR(call.z, -197, 1e-9);
    }

    mCallbacks.answerStatus = gnr::STATUS_ILLEGAL_CALLBACK_OBJECT;
    pushSelector(0);
    // Caught by hand because the status inside the exception matters, not just its type.
    try {
        mProcessor->callBuiltin(GEO);
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

TEST_F(CoordinateBuiltins, GeoCoordWithoutCallbacksEndsTheRun) {
    // The pointer is cleared in the shared context after the processor was built, so the built-in
    // has to look at it at the time of the call.
    mLoaded.context->callbacks = nullptr;
    pushSelector(2);
    EXPECT_THROW(mProcessor->callBuiltin(GEO), std::runtime_error);
}

TEST(CoordinateBuiltinIds, EveryIdIsBuilt) {
    const auto ids = srb::builtBuiltinIds();
    // Ids are given as plain numbers, and a missing one is named in the failure while the loop
    // goes on with the rest.
    for (const srb::BuiltinId id : {43, 44, 482, 327, 334, 110})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}
