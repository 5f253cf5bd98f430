// The frame the six encoders share, on encoders made directly: the callbacks cast, options read
// without defaults, the shape-id segments, the renderer and picker checks and errorHandling.
// A generate context of the test's own makes every shape iterator fail, as a failed derivation
// would, so a step that gets as far as its iterator shows it.
#include "QNFrame.h"
#include "QNEncoders.h"
#include "QNTestSupport.h"

#include "gnrtest/LogRecorder.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qntest;

// Carries nothing but the callbacks; the other constructor arguments are null or zero.
struct ForeignContext : gnrx::GenerateContext {
    explicit ForeignContext(gnr::Callbacks* callbacks)
        : gnrx::GenerateContext(nullptr, 0, callbacks, nullptr, nullptr) {}
};

// Builds an option map by letting the test edit a fresh builder, so keys it does not set are
// really missing and no default hides that. The caller has to keep the returned owner while it
// uses the raw pointer from get().
Owned<const gnr::AttributeMap> map(const OptionEdit& edit) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    edit(*builder);
    return Owned<const gnr::AttributeMap>(builder->createAttributeMap());
}

// Creates the encoder directly by its id. An id that matches none of the comparisons gives the
// AttributeUsageEncoder, so a new encoder needs its own branch here.
std::unique_ptr<gnrx::Encoder> make(const std::wstring& id, const gnr::AttributeMap* options,
                                    gnr::Callbacks* callbacks) {
    if (id == GEOMETRY_ID)
        return std::make_unique<qn::GeometryEncoder>(id, options, callbacks);
    if (id == RENDER_ID)
        return std::make_unique<qn::RenderEncoder>(id, options, callbacks);
    if (id == SHAPETREE_ID)
        return std::make_unique<qn::ShapeTreeEncoder>(id, options, callbacks);
    if (id == ATTRIBUTES_ID)
        return std::make_unique<qn::ShapeAttributesEncoder>(id, options, callbacks);
    if (id == SHAPERENDER_ID)
        return std::make_unique<qn::ShapeRenderEncoder>(id, options, callbacks);
    return std::make_unique<qn::AttributeUsageEncoder>(id, options, callbacks);
}

// Options every encoder's frame accepts.
void valid(gnr::AttributeMapBuilder& b) {
    // A single id without -1 is one segment, which fits because the tests encode initial shape 0.
    const double origin[3] = {0, 0, 0};
    const std::int32_t ids[1] = {1};
    b.setFloatArray(L"origin", origin, 3);
    b.setIntArray(L"shapeIDs", ids, 1);
}

// What one encoder is expected to do in the shared tests. A null originError marks an encoder that
// does not read origin, and the origin test skips its row.
struct Row {
    const wchar_t* id;
    const char* castError;
    // What a bad origin gives: a runtime error text, or empty for the logged status 43.
    const char* originError;
    bool guarded; // errorHandling 2 guards the iterator
};

// The texts are compared whole, so a changed message in an encoder has to be changed here too. The
// guarded rows are those whose encode calls createGuarded.
const Row ROWS[] = {
    {GEOMETRY_ID, "GeometryEncoder::encode() : unsupported OutputHandler implementation.", "", false},
    {RENDER_ID, "RenderEncoder::encode() : unsupported Callbacks implementation.",
     "RenderEncoder::encode() : failed to get origin.", true},
    {SHAPETREE_ID, "ShapeTreeEncoder::encode() : unsupported Callbacks implementation.", "", false},
    {ATTRIBUTES_ID, "ShapeAttributesEncoder::encode() : unsupported Callbacks implementation.", nullptr, false},
    {SHAPERENDER_ID, "ShapeRenderEncoder::encode() : unsupported Callbacks implementation.",
     "ShapeRenderEncoder::encode() : failed to get origin.", true},
    {USAGE_ID, "AttributeUsageEncoder::encode() : unsupported Callbacks implementation.", nullptr, true},
};

// Encodes initial shape 0 and turns the outcome into a string: "status 43" for a status failure,
// the message for another standard exception, and an empty string when encode returns normally.
// The status handler comes first, so a status is reported by its number even if its type derives
// from std::exception.
std::string runtimeErrorOf(gnrx::Encoder& encoder, gnrx::GenerateContext& context) {
    try {
        encoder.encode(context, 0);
    } catch (const gnrx::StatusException& e) {
        return "status " + std::to_string(e.getStatus());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(QNFrame, OnlyIQNCallbacksPassTheCastAndNothingIsDeliveredToOthers) {
    FakeRenderer renderer;
    for (const Row& row : ROWS) {
        SCOPED_TRACE(util::toOSNarrow(row.id));
        // No errorHandling key is set, so whatever stops the iterator is not silenced by an option
        // of the test.
        const auto options = map(valid);
        PlainCallbacks plain;
        ForeignContext context(&plain);
        auto encoder = make(row.id, options.get(), &plain);
        EXPECT_EQ(runtimeErrorOf(*encoder, context), row.castError);

        // The recording callbacks pass the cast: the step reaches the iterator, which refuses the
        // foreign context (the usage encoder's default guard is not in these options).
        Recording recording;
        recording.renderer = &renderer;
        ForeignContext own(&recording);
        auto passing = make(row.id, options.get(), &recording);
        // Any outcome but the cast error will do, since the failing iterator's own message is not
        // what is tested.
        EXPECT_NE(runtimeErrorOf(*passing, own), row.castError);
        EXPECT_TRUE(recording.events.empty());
    }
}

TEST(QNFrame, OriginOfTwoOrFourValuesFailsBeforeAnything) {
    FakeRenderer renderer;
    for (const Row& row : ROWS) {
        if (row.originError == nullptr)
            continue;
        // The counts lie on both sides of the required three. The array always has four values,
        // and count says how many of them go into the option.
        for (std::size_t count : {2u, 4u}) {
            SCOPED_TRACE(util::toOSNarrow(row.id) + " " + std::to_string(count));
            const auto options = map([&](gnr::AttributeMapBuilder& b) {
                // The valid options are set first and origin is then set again, so origin is the
                // one bad option.
                valid(b);
                const double origin[4] = {1, 2, 3, 4};
                b.setFloatArray(L"origin", origin, count);
            });
            Recording recording;
            recording.renderer = &renderer;
            ForeignContext context(&recording);
            auto encoder = make(row.id, options.get(), &recording);
            gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
            const std::string error = runtimeErrorOf(*encoder, context);
            // Reading the first character is allowed because null rows were skipped above. A
            // filled text means a runtime error without a log record, an empty one means a logged
            // error with status 43.
            if (*row.originError != '\0') {
                EXPECT_EQ(error, row.originError);
                EXPECT_TRUE(log.records.empty());
            } else {
                EXPECT_EQ(error, "status 43");
                // ASSERT leaves the test when the count is wrong, so records[0] is not read from
                // an empty list.
                ASSERT_EQ(log.records.size(), 1u);
                EXPECT_EQ(log.records[0].first,
                          std::wstring(row.id) + L": encode() : encoder attribute 'origin' not set or size != 3!");
                EXPECT_EQ(log.records[0].second, gnr::LOG_ERROR);
            }
            EXPECT_TRUE(recording.events.empty());
        }
    }
}

TEST(QNFrame, ShapeIdSegmentsPerInitialShape) {
    struct Case {
        std::vector<std::int32_t> ids;
        std::size_t index;
        std::vector<std::int32_t> segment; // when no error is expected
        const wchar_t* error;              // the logged message's tail, or null
    };
    // Index 1 of {4, 7, -1, -1, 12} passes 4, 7 and the first -1, lands on the second -1 and gives
    // an empty segment without error. In {5, -1} the same index runs past the end and fails. So
    // two neighbouring -1 enclose a valid empty segment, while a last -1 opens none.
    const Case cases[] = {
        {{4, 7, -1, -1, 12}, 0, {4, 7}, nullptr},
        {{4, 7, -1, -1, 12}, 1, {}, nullptr},
        {{4, 7, -1, -1, 12}, 2, {12}, nullptr},
        {{5, -1}, 1, {}, L"has illegal structure, no indices for initial shape 1 found."},
        {{5, -1, -1, 9}, 1, {}, nullptr},
        {{1}, 0, {1}, nullptr},
        {{1}, 1, {}, L"has illegal structure, no indices for initial shape 1 found."},
        {{}, 0, {}, L"not set or size = 0!"},
    };
    for (const Case& c : cases) {
        const auto options = map([&](gnr::AttributeMapBuilder& b) {
            // An empty list leaves the key unset, which leads to the "not set or size = 0" error
            // instead of the structure error.
            if (!c.ids.empty())
                b.setIntArray(L"shapeIDs", c.ids.data(), c.ids.size());
        });
        gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
        if (c.error == nullptr) {
            EXPECT_EQ(qn::shapeIdSegment(*options, ATTRIBUTES_ID, c.index), c.segment);
            EXPECT_TRUE(log.records.empty());
            continue;
        }
        try {
            qn::shapeIdSegment(*options, ATTRIBUTES_ID, c.index);
            // Reached when the call returns normally. ADD_FAILURE does not stop the test, so the
            // log is still checked below.
            ADD_FAILURE() << "no error";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODE_FAILED);
        }
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].first,
                  std::wstring(ATTRIBUTES_ID) + L": encode() : encoder attribute 'shapeIDs' " + c.error);
    }
}

// Runs every encoder with errorHandling 0 and 2 against a context whose iterators fail. All the
// options are valid and a renderer is present, so the iterator is the first step that can fail.
TEST(QNFrame, ErrorHandlingTwoGuardsOnlyTheIteratorCreation) {
    FakeRenderer renderer;
    for (const Row& row : ROWS) {
        for (int errorHandling : {0, 2}) {
            SCOPED_TRACE(util::toOSNarrow(row.id) + " " + std::to_string(errorHandling));
            const auto options = map([&](gnr::AttributeMapBuilder& b) {
                valid(b);
                b.setInt(L"errorHandling", errorHandling);
            });
            Recording recording;
            recording.renderer = &renderer;
            ForeignContext context(&recording);
            auto encoder = make(row.id, options.get(), &recording);
            const std::string error = runtimeErrorOf(*encoder, context);
            // An empty error means that encode returned quietly after the guard gave null. The
            // unguarded encoders must fail with 2 as well as with 0.
            if (row.guarded && errorHandling == 2)
                EXPECT_EQ(error, "");
            else
                EXPECT_NE(error, "");
            // Holds in both branches: a step that ends without its iterator delivers nothing,
            // whether it throws or returns.
            EXPECT_TRUE(recording.events.empty());
        }
    }
    // errorHandling 2 guards nothing but the iterator: the renderer check still fails.
    const auto options = map([](gnr::AttributeMapBuilder& b) {
        valid(b);
        b.setInt(L"errorHandling", 2);
    });
    // No renderer is set here, so failWithId throws before createGuarded is reached, and the
    // option cannot hold that back.
    Recording noRenderer;
    ForeignContext context(&noRenderer);
    qn::RenderEncoder encoder(RENDER_ID, options.get(), &noRenderer);
    EXPECT_EQ(runtimeErrorOf(encoder, context), "status 43");
}

TEST(QNFrame, RendererAndPickerChecksComeBeforeAnyMesh) {
    struct Case {
        const wchar_t* id;
        bool renderer;
        bool picker;
        bool edit;
        const wchar_t* message; // null: the step reaches its iterator
    };
    // The last row has no picker but does not edit the model, so both checks pass and the step
    // goes on to its iterator.
    const Case cases[] = {
        {RENDER_ID, false, true, false, L"com.velk.gnr.codecs.qn.RenderEncoder : encode() : invalid renderer!"},
        {SHAPERENDER_ID, false, true, false,
         L"com.velk.gnr.codecs.qn.ShapeRenderEncoder : encode() : invalid renderer!"},
        {RENDER_ID, true, false, true, L"com.velk.gnr.codecs.qn.RenderEncoder : encode() : invalid picker!"},
        {RENDER_ID, true, false, false, nullptr},
    };
    FakeRenderer renderer;
    for (const Case& c : cases) {
        const auto options = map([&](gnr::AttributeMapBuilder& b) {
            valid(b);
            // The value is an initial shape index, not a flag. It is 0 because runtimeErrorOf
            // encodes index 0, which makes the model count as edited.
            const std::int32_t edit[1] = {0};
            if (c.edit)
                b.setIntArray(L"editModels", edit, 1);
        });
        Recording recording;
        recording.renderer = c.renderer ? &renderer : nullptr;
        ForeignContext context(&recording);
        auto encoder = make(c.id, options.get(), &recording);
        gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
        const std::string error = runtimeErrorOf(*encoder, context);
        if (c.message == nullptr) {
            // Past the checks the step may fail in its iterator, but not with the status of the
            // checks and not with a log record.
            EXPECT_NE(error, "status 43");
            EXPECT_TRUE(log.records.empty());
        } else {
            EXPECT_EQ(error, "status 43");
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].first, c.message);
        }
        // The renderer is shared by all cases, so this count covers the cases run so far and has
        // to stay 0 throughout.
        EXPECT_EQ(renderer.entries, 0u);
    }
}

TEST(QNFrame, CommandKeysCarryTheAddressAsBareHexDigits) {
    // The pointer is made from a number and never dereferenced; it is just formatted. The expected
    // key shows lower-case digits, no 0x and no padding to the full pointer width.
    const void* address = reinterpret_cast<const void*>(std::uintptr_t{0x7f00ab12cd});
    EXPECT_EQ(qn::commandKey(L"/QN/extractShapeTree", address), L"/QN/extractShapeTree,data=7f00ab12cd");
}

} // namespace

namespace {

// Counts reach addMesh as 32 bits: the largest passes, one more fails the step with status 43.
TEST(QNFrame, CountsAbove32BitsFailInsteadOfWrapping) {
    EXPECT_EQ(qn::count32(0), 0u);
    // The limit itself, 2^32 - 1, still fits and comes back unchanged.
    EXPECT_EQ(qn::count32(0xFFFFFFFFull), 0xFFFFFFFFu);
    try {
        // One above the limit. A plain cast to 32 bits would give 0 here, a count that looks
        // valid. The test needs a 64-bit std::size_t, because a 32-bit one would already turn the
        // argument into 0.
        qn::count32(0x100000000ull);
        ADD_FAILURE() << "no error";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODE_FAILED);
    }
}

} // namespace
