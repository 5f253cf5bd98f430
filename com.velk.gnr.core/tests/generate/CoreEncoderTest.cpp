// The runtime's own encoders over trees that scripts derive: root with A (A1, A2) and B (B1),
// ids 1 to 6 breadth first, and the leaves below A1, A2 and B1 (ids 7 to 9). The initial shape
// as a whole (the view of the initial-shape iterator) has id 0.
#include "GenerateContextSupport.h"

#include "encoders/CoreEncoderFactories.h"
#include "shapeview/ShapeImpl.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/TempDir.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gentest::InitialShapes;
using gentest::Owned;

// Markers in compIndex: A 1, B 2, A1 11, A2 12, B1 21. A prints "A\n", A1 prints nothing but an
// empty text, B and A1 have rule errors, A2 reports a string, a float and a bool (in that order),
// B1 a bool.
gentest::Script treeScript(std::int32_t lot, std::int32_t a) {
    // Captures both rule indexes by value, so the returned script doesn't depend on the caller's
    // locals. The lot is recognised by its rule index. Every other shape uses rule a and is told
    // apart by compIndex alone, so each marker must stay unique. A shape that matches no branch
    // gets no successor and no output.
    return [lot, a](srb::Processor& p, const core::Shape& s) {
        const auto key = [](const wchar_t* k) { return std::make_shared<const std::wstring>(k); };
        if (s.ruleIndex == lot) {
            gentest::addSuccessor(p, a, 1);
            gentest::addSuccessor(p, a, 2);
        } else if (s.compIndex == 1) {
            gentest::addSuccessor(p, a, 11);
            gentest::addSuccessor(p, a, 12);
            p.out().record.print = L"A\n";
        } else if (s.compIndex == 2) {
            gentest::addSuccessor(p, a, 21);
            // The three numbers are level, method and pc. B has id 3, so this becomes the call
            // "error 0 3 1 7 3 B failed".
            p.out().record.srlErrors.push_back(std::make_shared<gnrx::SRLError>(1, 7, 3, L"B failed"));
        } else if (s.compIndex == 11) {
            // Two errors on one shape show that their order within the shape is kept: pc 4 comes
            // before pc 5 in ERROR_CALLS, although the second error has the higher level number.
            p.out().record.srlErrors.push_back(std::make_shared<gnrx::SRLError>(0, 8, 4, L"A1 failed"));
            p.out().record.srlErrors.push_back(std::make_shared<gnrx::SRLError>(2, 8, 5, L"A1 info"));
        } else if (s.compIndex == 12) {
            // Added as string, float, bool on purpose. The report test expects bool, float,
            // string, so the calls follow the type and not the order of insertion.
            p.out().record.stringReports.emplace_back(key(L"s"), key(L"v"));
            p.out().record.floatReports.emplace_back(key(L"f"), 1.5);
            p.out().record.boolReports.emplace_back(key(L"b"), true);
        } else if (s.compIndex == 21) {
            p.out().record.boolReports.emplace_back(key(L"c"), false);
        }
    };
}

// Default stream formatting drops trailing zeros, so 1.5 gives "1.5" and 1.0 gives "1".
// std::to_wstring would give "1.500000", and the expected lines would no longer match.
std::wstring number(double v) {
    std::wostringstream out;
    out << v;
    return out.str();
}

// Callbacks that are not output callbacks: every call becomes a line; the call with the number
// failAt (counted from 0) answers status 10.
class Recording final : public gnr::Callbacks {
public:
    std::vector<std::wstring> calls;
    // No call has the number -1, so by default every call answers STATUS_OK.
    int failAt = -1;

    // Stores the line before it decides on the status, so the failing call is in the list too.
    // With failAt = 1 the first call leaves size 1 and gives 0, which is OK; the second leaves
    // size 2, gives 1 and fails.
    gnr::Status record(std::wstring line) {
        calls.push_back(std::move(line));
        return static_cast<int>(calls.size()) - 1 == failAt ? gnr::STATUS_FILE_WRITE_FAILED : gnr::STATUS_OK;
    }
    gnr::Status generateError(size_t, gnr::Status, const wchar_t*) override { return record(L"generateError"); }
    gnr::Status assetError(size_t i, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override {
        return record(L"asset " + std::to_wstring(i) + L" " + std::to_wstring(level) + L" " + key + L" <" + uri +
                      L"> " + message);
    }
    // Fields follow the parameter order: initial shape index, shape id, level, method, pc,
    // message. "error 0 4 2 8 5 A1 info" is therefore shape 4, level 2, method 8, pc 5.
    gnr::Status srlError(size_t i, std::int32_t id, std::int32_t level, std::int32_t method, std::int32_t pc,
                         const wchar_t* message) override {
        return record(L"error " + std::to_wstring(i) + L" " + std::to_wstring(id) + L" " + std::to_wstring(level) +
                      L" " + std::to_wstring(method) + L" " + std::to_wstring(pc) + L" " + message);
    }
    gnr::Status srlPrint(size_t i, std::int32_t id, const wchar_t* text) override {
        return record(L"print " + std::to_wstring(i) + L" " + std::to_wstring(id) + L" " + text);
    }
    // The report and eval lines leave out the initial shape index and begin with the shape id. The
    // prefix names the callback, "r" for a report or "e" for an evaluation followed by the type,
    // so a value sent to the wrong overload changes the line.
    gnr::Status srlReportBool(size_t, std::int32_t id, const wchar_t* key, bool value) override {
        return record(L"rb " + std::to_wstring(id) + L" " + key + L"=" + (value ? L"true" : L"false"));
    }
    gnr::Status srlReportFloat(size_t, std::int32_t id, const wchar_t* key, double value) override {
        return record(L"rf " + std::to_wstring(id) + L" " + key + L"=" + number(value));
    }
    gnr::Status srlReportString(size_t, std::int32_t id, const wchar_t* key, const wchar_t* value) override {
        return record(L"rs " + std::to_wstring(id) + L" " + key + L"=" + value);
    }
    gnr::Status evalBool(size_t, std::int32_t id, const wchar_t* key, bool value) override {
        return record(L"eb " + std::to_wstring(id) + L" " + key + L"=" + (value ? L"true" : L"false"));
    }
    gnr::Status evalFloat(size_t, std::int32_t id, const wchar_t* key, double value) override {
        return record(L"ef " + std::to_wstring(id) + L" " + key + L"=" + number(value));
    }
    gnr::Status evalString(size_t, std::int32_t id, const wchar_t* key, const wchar_t* value) override {
        return record(L"es " + std::to_wstring(id) + L" " + key + L"=" + value);
    }
    // Writes one letter per element, then count and rows: {1, 0, 1} in one row gives "eba 0 ba=tft
    // 3 1".
    gnr::Status evalBoolArray(size_t, std::int32_t id, const wchar_t* key, const bool* values, size_t count,
                              size_t rows) override {
        std::wstring text;
        for (size_t k = 0; k < count; ++k)
            text += values[k] ? L"t" : L"f"; // read as bool: anything but 0 or 1 is undefined here
        return record(L"eba " + std::to_wstring(id) + L" " + key + L"=" + text + L" " + std::to_wstring(count) + L" " +
                      std::to_wstring(rows));
    }
    gnr::Status evalFloatArray(size_t, std::int32_t id, const wchar_t* key, const double* values, size_t count,
                               size_t rows) override {
        // Each element is followed by a comma, the last one too. Six values in two rows end as
        // "1,2,3,4,5,6, 6 2", where count is the total over all rows and not the length of one
        // row.
        std::wstring text;
        for (size_t k = 0; k < count; ++k)
            text += number(values[k]) + L",";
        return record(L"efa " + std::to_wstring(id) + L" " + key + L"=" + text + L" " + std::to_wstring(count) + L" " +
                      std::to_wstring(rows));
    }
    gnr::Status evalStringArray(size_t, std::int32_t id, const wchar_t* key, const wchar_t* const* values, size_t count,
                                size_t rows) override {
        // Each element is read as a zero-terminated string, so a null entry in values isn't
        // allowed.
        std::wstring text;
        for (size_t k = 0; k < count; ++k)
            text += std::wstring(values[k]) + L",";
        return record(L"esa " + std::to_wstring(id) + L" " + key + L"=" + text + L" " + std::to_wstring(count) + L" " +
                      std::to_wstring(rows));
    }
};

using Options = Owned<const gnr::AttributeMap>;

// Builds an option map from whatever fill sets. Without a fill the std::function is empty and
// tests false, which leaves the map empty and stands for "no options given". The result owns the
// map; encoders get the raw pointer, so the tests keep the Options in a variable while an encoder
// uses it.
Options options(const std::function<void(gnr::AttributeMapBuilder&)>& fill = {}) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    if (fill)
        fill(*builder);
    return Options(builder->createAttributeMap());
}

// Creates an encoder directly, without its factory, so no default options are filled in and the
// encoder sees exactly the map passed here. In run(*make<E>(...)) the temporary lives until the
// end of the full expression, which covers init, encode and finish.
template <class E> std::unique_ptr<E> make(const gnr::AttributeMap* opts, gnr::Callbacks* callbacks) {
    return std::make_unique<E>(L"test", opts, callbacks);
}

// Gives each test one initial shape with the scripted tree, a context for it and a recorder. The
// order of the members matters: script reads rule indexes from shapes, so shapes must be declared
// first, and in destruction the context goes before the script and the shapes.
class CoreEncoders : public testing::Test {
protected:
    // With a single initial shape, 0 is the one valid index for encode.
    CoreEncoders() : shapes(1), script(treeScript(shapes.lot(), shapes.A())) {
        // The script member is already constructed when the body starts, so a derivation through
        // this context finds it in place.
        context = gentest::makeContext(shapes, {}, shapes.cache.get());
        // The initial shape as a whole has an error and a print of its own.
        core::DerivationContext& dc = *context->getDerivationContext(0);
        // These entries belong to the derivation context and not to a shape of the tree, so they
        // are reported with shape id 0, ahead of the tree's own.
        dc.initErrors.push_back(std::make_shared<gnrx::SRLError>(0, 1, 2, L"init failed"));
        dc.initPrintOutput = L"I";
        dc.assetErrors.push_back(std::make_shared<gnrx::AssetError>(gnrx::AssetError::LEVEL_WARNING, L"t.png",
                                                                    gnrx::URI::create(L"file:/x/t.png"), L"missing"));
    }
    // Runs init, encode of shape 0 and finish.
    void run(gnrx::Encoder& encoder) {
        encoder.init(*context);
        encoder.encode(*context, 0);
        encoder.finish(*context);
    }
    InitialShapes shapes;
    gentest::ScopedScript script;
    std::unique_ptr<core::GenerateContextImpl> context;
    Recording recording;
};

// Id 0 comes first, its script errors before its asset errors, then the tree breadth first: B (3)
// before A1 (4), although A1 lies below A, the earlier sibling. ErrorPolicy takes the first two
// entries as its expected prefix, so a change of order here affects that test too.
const std::vector<std::wstring> ERROR_CALLS{
    L"error 0 0 0 1 2 init failed", L"asset 0 1 t.png <file:/x/t.png> missing",
    L"error 0 3 1 7 3 B failed",    L"error 0 4 0 8 4 A1 failed",
    L"error 0 4 2 8 5 A1 info",
};

TEST_F(CoreEncoders, ErrorsPrintsAndReportsInTheirOrder) {
    const Options none = options();
    run(*make<core::SRLErrorEncoder>(none.get(), &recording));
    EXPECT_EQ(recording.calls, ERROR_CALLS);

    // The recorder is shared by the three runs, so it is emptied before each further encoder.
    recording.calls.clear();
    run(*make<core::SRLPrintEncoder>(none.get(), &recording));
    // One call for the initial shape's own text and one for A (id 2). The line break inside the
    // text is passed on unchanged; the other shapes have no text and cause no call.
    EXPECT_EQ(recording.calls, (std::vector<std::wstring>{L"print 0 0 I", L"print 0 2 A\n"}));

    recording.calls.clear();
    run(*make<core::SRLReportEncoder>(none.get(), &recording));
    // A2 (id 5) comes before B1 (id 6). Within A2 the calls are sorted by type, bool, float,
    // string, the reverse of the order in which the script added them.
    EXPECT_EQ(recording.calls,
              (std::vector<std::wstring>{L"rb 5 b=true", L"rf 5 f=1.5", L"rs 5 s=v", L"rb 6 c=false"}));
}

TEST_F(CoreEncoders, EmptyShapesCauseNoCall) {
    // Takes away what the fixture put on id 0, so that the view of the whole initial shape has
    // nothing to tell. The one remaining call comes from A.
    core::DerivationContext& dc = *context->getDerivationContext(0);
    dc.initErrors.clear();
    dc.initPrintOutput.clear();
    dc.assetErrors.clear();
    const Options none = options();
    auto print = make<core::SRLPrintEncoder>(none.get(), &recording);
    run(*print);
    EXPECT_EQ(recording.calls, std::vector<std::wstring>{L"print 0 2 A\n"});
}

// The error policy, one row per case: a failing callback (the second call) under the option.
TEST_F(CoreEncoders, ErrorPolicy) {
    // An empty fill leaves "errorHandling" out of the map altogether, which is a different case
    // from setting it to 0.
    struct Case {
        const wchar_t* name;
        std::function<void(gnr::AttributeMapBuilder&)> fill;
        bool throws;
    };
    // The rows fix how the option is read: missing, 0, 1 and a value of the wrong type all let the
    // failure out, while 2 and also -1 swallow it. The string "ignore" isn't understood as a name
    // for 2; it acts like a missing option.
    const std::vector<Case> cases{
        {L"missing", {}, true},
        {L"none", [](gnr::AttributeMapBuilder& b) { b.setInt(L"errorHandling", 0); }, true},
        {L"fallback", [](gnr::AttributeMapBuilder& b) { b.setInt(L"errorHandling", 1); }, true},
        {L"ignore", [](gnr::AttributeMapBuilder& b) { b.setInt(L"errorHandling", 2); }, false},
        {L"minus one", [](gnr::AttributeMapBuilder& b) { b.setInt(L"errorHandling", -1); }, false},
        {L"not an int", [](gnr::AttributeMapBuilder& b) { b.setString(L"errorHandling", L"ignore"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        const Options opts = options(c.fill);
        // A recorder per case, because failAt counts from the recorder's first call and lines left
        // by an earlier case would shift it.
        Recording rec;
        rec.failAt = 1;
        auto encoder = make<core::SRLErrorEncoder>(opts.get(), &rec);
        // Kept outside the try block: init has to succeed in every row, and an exception from it
        // should fail the test instead of passing for the expected one.
        encoder->init(*context);
        if (c.throws) {
            try {
                encoder->encode(*context, 0);
                // Not a fatal failure, so the check of the recorded calls below still runs and
                // shows how far encode came.
                ADD_FAILURE() << "no exception";
            } catch (const gnrx::StatusException& e) {
                // The status that the callback answered is the one that the exception carries.
                EXPECT_EQ(e.getStatus(), gnr::STATUS_FILE_WRITE_FAILED);
            }
        } else {
            EXPECT_NO_THROW(encoder->encode(*context, 0));
        }
        // The calls before the failure stay; nothing after it is written.
        EXPECT_EQ(rec.calls, (std::vector<std::wstring>(ERROR_CALLS.begin(), ERROR_CALLS.begin() + 2)));
    }
}

TEST_F(CoreEncoders, IteratorFailuresMeetThePolicy) {
    // An index at or beyond the count fails inside the policy like any other failure.
    const Options ignore = options([](gnr::AttributeMapBuilder& b) { b.setInt(L"errorHandling", 2); });
    const Options none = options();
    // Index 5 with one initial shape. The failure arises before a callback is reached, hence the
    // empty recorder at the end.
    EXPECT_NO_THROW(make<core::SRLReportEncoder>(ignore.get(), &recording)->encode(*context, 5));
    // The exception keeps its own type here and isn't turned into a StatusException.
    EXPECT_THROW(make<core::SRLReportEncoder>(none.get(), &recording)->encode(*context, 5), std::out_of_range);
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(CoreEncoders, EncodeWithContentsOnlyWarns) {
    gnrtest::ScopedLogRecorder log;
    const Options none = options();
    // The explicitly typed empty vector selects the overload that takes contents. It throws
    // nothing and calls no callback; the log line is the only effect.
    make<core::SRLPrintEncoder>(none.get(), &recording)->encode(std::vector<std::shared_ptr<gnrx::Content>>{});
    // The comparison is exact, including the two spaces after "generic".
    EXPECT_EQ(log.lines(gnr::LOG_WARNING),
              std::vector<std::wstring>{L"detected call to generic  gnrx::Encoder::encode()!"});
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(CoreEncoders, InitFailures) {
    gnrtest::ScopedLogRecorder log;
    // Output callbacks without "name": status 23 and the line, per encoder.
    Owned<gnr::MemoryOutputCallbacks> memory(gnr::MemoryOutputCallbacks::create());
    const Options none = options();
    // Holds functions and not finished encoders, so that each encoder is made inside the try block
    // below. The name doubles as the start of the expected log line.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<gnrx::Encoder>()>>> encoders{
        {"SRLErrorEncoder", [&] { return make<core::SRLErrorEncoder>(none.get(), memory.get()); }},
        {"SRLPrintEncoder", [&] { return make<core::SRLPrintEncoder>(none.get(), memory.get()); }},
        {"SRLReportEncoder", [&] { return make<core::SRLReportEncoder>(none.get(), memory.get()); }},
    };
    for (const auto& [name, create] : encoders) {
        try {
            create()->init(*context);
            ADD_FAILURE() << name;
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_KEY_NOT_FOUND);
        }
        // The recorder gathers the lines of all rounds, so the newest one belongs to this encoder.
        // The ASSERT guards back(), which is undefined on an empty vector.
        const auto errors = log.lines(gnr::LOG_ERROR);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), util::fromOSNarrow(name + "::init() : did not find attribute 'name' in options."));
    }
    // Without output callbacks "name" is not read.
    EXPECT_NO_THROW(make<core::SRLErrorEncoder>(none.get(), &recording)->init(*context));

    // The attribute evaluation encoder checks "shapeId" first, whatever the callbacks.
    for (gnr::Callbacks* callbacks : std::vector<gnr::Callbacks*>{&recording, memory.get()}) {
        try {
            make<core::AttributeEvalEncoder>(none.get(), callbacks)->init(*context);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_KEY_NOT_FOUND);
        }
        EXPECT_EQ(log.lines(gnr::LOG_ERROR).back(),
                  L"AttributeEvalEncoder::init() : did not find attribute 'shapeId' in options.");
    }
    // With "shapeId" present the next check is reached, and the logged line changes to the one
    // about "name".
    const Options shapeId = options([](gnr::AttributeMapBuilder& b) { b.setInt(L"shapeId", 0); });
    EXPECT_THROW(make<core::AttributeEvalEncoder>(shapeId.get(), memory.get())->init(*context), gnrx::StatusException);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR).back(),
              L"AttributeEvalEncoder::init() : did not find attribute 'name' in options.");

    // A block that cannot be opened: file output into a base directory that is gone.
    gnrtest::TempDir dir;
    const std::wstring base = (dir.path() / "gone").wstring();
    // The directory exists while the callbacks are created and is removed afterwards. That puts
    // the failure into the opening of the block in init and not into create.
    std::filesystem::create_directory(dir.path() / "gone");
    Owned<gnr::FileOutputCallbacks> files(gnr::FileOutputCallbacks::create(base.c_str()));
    ASSERT_NE(files, nullptr);
    std::filesystem::remove(dir.path() / "gone");
    const Options named = options([](gnr::AttributeMapBuilder& b) { b.setString(L"name", L"SRLPrint.txt"); });
    try {
        make<core::SRLPrintEncoder>(named.get(), files.get())->init(*context);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        // Checks only that some failure status is carried; which one isn't fixed by this test.
        EXPECT_NE(e.getStatus(), gnr::STATUS_OK);
    }
    EXPECT_EQ(log.lines(gnr::LOG_ERROR).back(), L"SRLPrintEncoder::init() : could not open 'SRLPrint.txt'");
}

// Blocks of memory output under the factories' default options.
TEST_F(CoreEncoders, MemoryOutputBlocks) {
    // Runs the four encoders side by side on one set of output callbacks, made by their factories
    // with the validated default options, and then checks the names, owners and contents of the
    // blocks.
    Owned<gnr::MemoryOutputCallbacks> memory(gnr::MemoryOutputCallbacks::create());
    core::SRLErrorEncoderFactory errorFactory;
    core::SRLPrintEncoderFactory printFactory;
    core::SRLReportEncoderFactory reportFactory;
    core::AttributeEvalEncoderFactory evalFactory;
    // The defaults, as a generate call validates empty options.
    const Options empty = options();
    // Validates an empty map through the encoder info, which yields a new map with the defaults
    // filled in, among them the "name" that init requires. The returned Options takes over the new
    // map. EXPECT is used because an ASSERT can't be used in a lambda that returns a value.
    const auto defaults = [&](const gnrx::EncoderFactory& factory) {
        Owned<const gnr::EncoderInfo> info(factory.createEncoderInfo());
        const gnr::AttributeMap* validated = nullptr;
        EXPECT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated), gnr::STATUS_OK);
        return Options(validated);
    };
    const Options errorOptions = defaults(errorFactory), printOptions = defaults(printFactory),
                  reportOptions = defaults(reportFactory), evalOptions = defaults(evalFactory);
    std::unique_ptr<gnrx::Encoder> error(errorFactory.create(errorOptions.get(), memory.get()));
    std::unique_ptr<gnrx::Encoder> print(printFactory.create(printOptions.get(), memory.get()));
    std::unique_ptr<gnrx::Encoder> report(reportFactory.create(reportOptions.get(), memory.get()));
    std::unique_ptr<gnrx::Encoder> eval(evalFactory.create(evalOptions.get(), memory.get()));
    EXPECT_EQ(error->getContentType(), gnr::CT_SRLERROR);
    EXPECT_EQ(print->getContentType(), gnr::CT_SRLPRINT);
    EXPECT_EQ(report->getContentType(), gnr::CT_SRLREPORT);
    EXPECT_EQ(eval->getContentType(), gnr::CT_ATTRIBUTE);
    // The factory of the evaluation encoder answers CT_SRLREPORT while the encoder it creates
    // answers CT_ATTRIBUTE. The two differ, and code that picks by content type has to know which
    // one it asks.
    EXPECT_EQ(evalFactory.getContentType(), gnr::CT_SRLREPORT);

    // Each phase runs over all encoders before the next begins, so all blocks are open at the same
    // time. The report encoder comes before the evaluation encoder, which makes it the one that
    // creates their common block.
    for (gnrx::Encoder* e : {error.get(), print.get(), report.get(), eval.get()})
        e->init(*context); // the second open of the report block succeeds
    for (gnrx::Encoder* e : {error.get(), print.get(), report.get(), eval.get()})
        e->encode(*context, 0);
    for (gnrx::Encoder* e : {error.get(), print.get(), report.get(), eval.get()})
        e->finish(*context); // the first close closes the report block, the second finds nothing

    // Four encoders but three blocks, since two share "SRLReport.txt". An ASSERT, because the
    // lookups below need these indexes.
    ASSERT_EQ(memory->getNumBlocks(), 3u);
    // Blocks are listed in the order of their first opening. The shared block keeps the id of the
    // encoder that opened it first, the report encoder.
    const std::vector<std::pair<std::wstring, std::wstring>> expected{
        {L"SRLError.txt", L"com.velk.gnr.core.SRLErrorEncoder"},
        {L"SRLPrint.txt", L"com.velk.gnr.core.SRLPrintEncoder"},
        {L"SRLReport.txt", L"com.velk.gnr.core.SRLReportEncoder"},
    };
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(memory->getBlockName(k), expected[k].first);
        EXPECT_EQ(memory->getBlockEncoderId(k), expected[k].second);
    }
    size_t size = 0;
    // Block 1 is the print block: "I" from the initial shape and "A\n" from shape 2 are joined
    // without a separator, and the line feed is written as CR LF, four bytes in all. The string is
    // built from the size and doesn't rely on a terminator.
    const std::uint8_t* printed = memory->getBlock(1, &size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(printed), size), "IA\r\n");
}

// Attribute evaluation on the initial shape: declared names of types 1 to 6 only.
class AttributeEval : public CoreEncoders {
protected:
    AttributeEval() {
        core::DerivationContext& dc = *context->getDerivationContext(0);
        srb::SRB& rf = *dc.ruleFile;
        core::AttributeStore& store = dc.attributeStore;
        // A reference into the initial shape. Each setter returns the index set that includes the
        // new value, so the result must be assigned back or the value would not be found through
        // the shape.
        auto& set = dc.initialShape->attrIndexSet;
        const auto str = [](const wchar_t* t) { return std::make_shared<const std::wstring>(t); };
        set = store.setBool(set, L"b", true);
        set = store.setFloat(set, L"f", 2.5);
        set = store.setString(set, L"s", str(L"text"));
        set = store.setBoolArray(set, L"ba", GC::makeArray<unsigned char>({1, 0, 1}));
        // The second argument is the number of rows: six values in 2 rows arrive as count 6 and
        // rows 2. The arrays made without it report 1 row.
        set = store.setFloatArray(set, L"fa", GC::makeArray<double>({1, 2, 3, 4, 5, 6}, 2));
        set = store.setStringArray(set, L"sa", GC::makeArray<GC::RuleString>({str(L"x"), str(L"y")}));
        // Two names that must not be reported, for opposite reasons: this one has a value but no
        // declared type, while "odd" has a value and the type 7, which lies outside 1 to 6.
        set = store.setFloat(set, L"undeclared", 1);
        set = store.setFloat(set, L"odd", 1);
        // The numbers 1 to 6 follow the order of the setters above: bool, float, string, then the
        // arrays of the same three types.
        for (const auto& [name, type] : std::vector<std::pair<const wchar_t*, std::int32_t>>{
                 {L"b", 1}, {L"f", 2}, {L"s", 3}, {L"ba", 4}, {L"fa", 5}, {L"sa", 6}, {L"odd", 7}})
            rf.setAttributeType(name, type);
    }
    Options shapeId0 = options([](gnr::AttributeMapBuilder& b) { b.setInt(L"shapeId", 0); });
};

TEST_F(AttributeEval, DeclaredAttributesReachTheEvalCallbacks) {
    gnrtest::ScopedLogRecorder log;
    run(*make<core::AttributeEvalEncoder>(shapeId0.get(), &recording));
    std::vector<std::wstring> calls = recording.calls;
    std::sort(calls.begin(), calls.end()); // the table's own order is left open
    // In sorted order "eb 0" comes before "eba", because a space sorts before a letter. Six lines
    // for eight stored values: "undeclared" and "odd" are left out.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"eb 0 b=true", L"eba 0 ba=tft 3 1", L"ef 0 f=2.5",
                                                L"efa 0 fa=1,2,3,4,5,6, 6 2", L"es 0 s=text", L"esa 0 sa=x,y, 2 1"}));
    // The two names are skipped without a word in the log.
    EXPECT_TRUE(log.lines(gnr::LOG_WARNING).empty());
    EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
}

TEST_F(AttributeEval, ShapeIdOtherThanZeroIsRefusedOutsideThePolicy) {
    gnrtest::ScopedLogRecorder log;
    // "errorHandling" 2 would swallow a failure inside the policy. The exception comes out all the
    // same, which shows that the check of the shape id lies outside it.
    const Options one = options([](gnr::AttributeMapBuilder& b) {
        b.setInt(L"shapeId", 1);
        b.setInt(L"errorHandling", 2);
    });
    auto encoder = make<core::AttributeEvalEncoder>(one.get(), &recording);
    // Two rounds on the same encoder show that the refusal isn't remembered: each encode throws
    // again and logs its own line, hence the two equal lines expected below.
    for (int round = 0; round < 2; ++round) {
        try {
            encoder->encode(*context, 0);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
        }
    }
    EXPECT_EQ(log.lines(gnr::LOG_ERROR),
              std::vector<std::wstring>(
                  2, L"com.velk.gnr.core.AttributeEvalEncoder : currently only support shapeId 0 (= initial shape)"));
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(AttributeEval, ADeclaredAttributeWithoutValue) {
    // The fixture stored a float under this name. Declaring it as type 3 makes the encoder look
    // for a string, which doesn't exist, and the lookup fails with the name in its message.
    context->getDerivationContext(0)->ruleFile->setAttributeType(L"undeclared", 3); // no string value
    const Options strict = options([](gnr::AttributeMapBuilder& b) {
        b.setInt(L"shapeId", 0);
        b.setInt(L"errorHandling", 0);
    });
    try {
        make<core::AttributeEvalEncoder>(strict.get(), &recording)->encode(*context, 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid attr key undeclared");
    }
    // Under "ignore" the rest of the shape's attributes is dropped quietly.
    const Options ignore = options([](gnr::AttributeMapBuilder& b) {
        b.setInt(L"shapeId", 0);
        b.setInt(L"errorHandling", 2);
    });
    // The recorded calls aren't compared, because the order of the table is open: how many
    // attributes were reported before the failing one can't be told.
    EXPECT_NO_THROW(make<core::AttributeEvalEncoder>(ignore.get(), &recording)->encode(*context, 0));
}

// The context gets no occlusion set. init still makes one handle per initial shape, and encode
// leaves each at 0.
TEST(OcclusionEncoder, WithoutASetEveryHandleStaysNull) {
    InitialShapes shapes(3);
    gentest::ScopedScript script(treeScript(shapes.lot(), shapes.A()));
    auto context = gentest::makeContext(shapes, {}, shapes.cache.get());
    const Options none = options();
    Recording recording;
    core::OcclusionEncoder encoder(L"occ", none.get(), &recording);
    encoder.init(*context);
    // Checked before the first encode: the list has its full length right after init, so it can be
    // indexed by initial shape from then on.
    ASSERT_EQ(encoder.getHandles().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        encoder.encode(*context, i);
    encoder.finish(*context);
    EXPECT_EQ(encoder.getHandles(), std::vector<gnr::OcclusionSet::Handle>(3, 0));
    EXPECT_TRUE(recording.calls.empty());
}

// A set not made by gnr::OcclusionSet::create takes no entries: encode fails under the policy.
TEST(OcclusionEncoder, WithASetTheFailureMeetsThePolicy) {
    // The smallest class that satisfies the interface. It is a local declared before the context,
    // so it outlives the context that holds its address.
    struct Set final : gnr::OcclusionSet {
        gnr::Status dispose(const Handle*, size_t) override { return gnr::STATUS_OK; }
        const char* toXML(char*, size_t*, gnr::Status*) const override { return nullptr; }
    } set;
    InitialShapes shapes(2);
    gentest::ScopedScript script(treeScript(shapes.lot(), shapes.A()));
    const std::vector<const gnr::InitialShape*> pointers = shapes.pointers();
    Recording recording;
    // Constructed directly, since the set has to be passed in. The pointers stay in a named vector
    // because the context receives the address of its data.
    core::GenerateContextImpl context(pointers.data(), pointers.size(), &recording, shapes.cache.get(), &set, {});

    const Options ignore = options([](gnr::AttributeMapBuilder& b) { b.setInt(L"errorHandling", 2); });
    core::OcclusionEncoder dropping(L"occ", ignore.get(), &recording);
    dropping.init(context);
    // Encodes the second shape. The failure is dropped, and both handles stay 0, so a swallowed
    // failure looks the same as having no set.
    EXPECT_NO_THROW(dropping.encode(context, 1));
    EXPECT_EQ(dropping.getHandles(), std::vector<gnr::OcclusionSet::Handle>(2, 0));

    const Options none = options();
    core::OcclusionEncoder strict(L"occ", none.get(), &recording);
    strict.init(context);
    // Without the option the std::logic_error reaches the caller with its own type.
    EXPECT_THROW(strict.encode(context, 0), std::logic_error);
}

} // namespace
