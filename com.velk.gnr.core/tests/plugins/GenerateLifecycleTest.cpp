// The first generation end to end, through the public API only: the runtime with the adaptors
// plug-in, an assembled rule file on disk named by its file URI (written by the build step
// gnr_make_lifecycle_rules), initial shapes from a quad, and gnr::generate with the print, error,
// report and attribute-evaluation encoders into file output callbacks. The runtime starts once
// per process: CTest runs each test in a process of its own.
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/OwnedObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The order matters: entry i of the option arrays belongs to encoder i here. The generate calls
// pass the count as a literal 4, which has to change together with this list.
constexpr const wchar_t* ENCODERS[] = {L"com.velk.gnr.core.SRLPrintEncoder", L"com.velk.gnr.core.SRLErrorEncoder",
                                       L"com.velk.gnr.core.SRLReportEncoder",
                                       L"com.velk.gnr.core.AttributeEvalEncoder"};

using gnrtest::Owned;

// Binary mode keeps CR LF as written, which the expected texts contain. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Holds the running runtime, a private folder with the rule file, and helpers that build shapes,
// options and output for a generate call. The raw pointers given to the API come from Owned
// objects, which must live until the call has returned.
class GenerateLifecycle : public testing::Test {
protected:
    GenerateLifecycle() {
        mDir = fs::temp_directory_path() / ("gnr-lifecycle-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir / "rules");
        // Works on a copy in the test's own folder, which was just emptied. A name such as
        // missing.srb beside it is therefore certain not to exist.
        fs::copy_file(GNR_LIFECYCLE_RULES, mDir / "rules" / "lifecycle.srb");
        ruleFileURI = L"file:" + (mDir / "rules" / "lifecycle.srb").wstring(); // an ASCII path
        const std::wstring plugin = fs::path(GNR_ADAPTORS_PLUGIN).wstring();
        const wchar_t* paths[] = {plugin.c_str()};
        gnr::Status status = gnr::STATUS_OK;
        mRuntime.reset(gnr::init(paths, 1, gnr::LOG_WARNING, &status));
        EXPECT_NE(mRuntime, nullptr) << gnr::getStatusDescription(status);
    }
    ~GenerateLifecycle() override {
        // The runtime goes first, so the rule file and the output folders are removed only after
        // it has shut down.
        mRuntime.reset();
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    // A 10 x 10 quad with the rule file; `attributes` overrides rule attributes and settings (none
    // when null).
    Owned<const gnr::InitialShape> quad(const wchar_t* startRule, std::int32_t seed,
                                        const gnr::AttributeMap* attributes) {
        // Null stands for "no overrides", but the builder is still given a map: an empty one,
        // created on first use and shared by later shapes of the test.
        if (attributes == nullptr) {
            if (!mNoAttributes)
                mNoAttributes.reset(
                    Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
            attributes = mNoAttributes.get();
        }
        // Four points as x, y, z triples in the plane y = 0: (0,0,0), (10,0,0), (10,0,10),
        // (0,0,10). The 12 passed to setGeometry counts numbers, not points.
        static const double VERTICES[] = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10};
        // The order 0, 3, 2, 1 makes the face point up: the edges (0,0,10) and (10,0,0) have the
        // cross product (0,100,0). The order 0, 1, 2, 3 would turn it to face down.
        static const std::uint32_t INDICES[] = {0, 3, 2, 1};
        static const std::uint32_t COUNTS[] = {4};
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        // Reads ruleFileURI at the time of the call, so a test can point the member at another
        // file for one shape and then put it back.
        EXPECT_EQ(builder->setAttributes(ruleFileURI.c_str(), startRule, seed, L"quad", attributes, nullptr),
                  gnr::STATUS_OK);
        EXPECT_EQ(builder->setGeometry(VERTICES, 12, INDICES, 4, COUNTS, 1), gnr::STATUS_OK);
        // The caller owns the shape and has to keep it for as long as a raw pointer to it is in
        // use.
        return Owned<const gnr::InitialShape>(builder->createInitialShapeAndReset());
    }

    // True when the four encoders are registered; their validated default options with
    // "errorHandling" set when it is not negative.
    bool encoderOptions(std::vector<Owned<const gnr::AttributeMap>>& options, std::int32_t errorHandling = -1) {
        // Appends one map per encoder in the order of ENCODERS. After a false return the list may
        // be partly filled, so callers skip the test and do not use it.
        for (const wchar_t* id : ENCODERS) {
            const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
            if (info == nullptr)
                return false;
            Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
            // A negative value leaves the key out, so that validation fills in the encoder's
            // default.
            if (errorHandling >= 0)
                builder->setInt(L"errorHandling", errorHandling);
            const Owned<const gnr::AttributeMap> given(builder->createAttributeMap());
            // Both results come back as raw pointers that have to be released. The states are not
            // needed and go at the end of the pass; the validated map moves into the list.
            const gnr::AttributeMap* validated = nullptr;
            const gnr::AttributeMap* states = nullptr;
            EXPECT_EQ(info->createValidatedOptionsAndStates(given.get(), &validated, &states), gnr::STATUS_OK);
            const Owned<const gnr::AttributeMap> releasedStates(states);
            options.emplace_back(validated);
        }
        return true;
    }

    // Runs the four encoders over the shapes into files under `folder`.
    gnr::Status generateInto(const fs::path& folder, const std::vector<const gnr::InitialShape*>& shapes,
                             std::int32_t workers, const std::vector<Owned<const gnr::AttributeMap>>& options) {
        // Each caller names a folder of its own, so files of an earlier run cannot be mistaken for
        // new output.
        fs::create_directories(folder);
        gnr::Status status = gnr::STATUS_OK;
        Owned<gnr::FileOutputCallbacks> output(gnr::FileOutputCallbacks::create(
            folder.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
        EXPECT_NE(output, nullptr) << status;
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        builder->setInt(L"numberWorkerThreads", workers);
        const Owned<const gnr::AttributeMap> generateOptions(builder->createAttributeMap());
        // Generate takes an array of plain pointers; the maps stay owned by the caller's list
        // during the call.
        std::vector<const gnr::AttributeMap*> optionPointers;
        for (const auto& map : options)
            optionPointers.push_back(map.get());
        // The status is returned unchecked, because some tests expect complete output and others
        // STATUS_NOT_ALL_IS_GENERATED.
        return gnr::generate(shapes.data(), shapes.size(), nullptr, ENCODERS, 4, optionPointers.data(), output.get(),
                             nullptr, nullptr, generateOptions.get());
    }

    fs::path mDir;
    std::wstring ruleFileURI;
    Owned<const gnr::Object> mRuntime;
    Owned<const gnr::AttributeMap> mNoAttributes;
};

TEST_F(GenerateLifecycle, RuleFileInfoOfTheFileAndOfAMissingOne) {
    // Starts with an error value, so the later check for STATUS_OK shows that the call really
    // wrote it.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const Owned<const gnr::RuleFileInfo> info(gnr::createRuleFileInfo(ruleFileURI.c_str(), nullptr, &status));
    ASSERT_NE(info, nullptr) << status;
    EXPECT_EQ(status, gnr::STATUS_OK);
    std::vector<std::wstring> rules;
    for (std::size_t i = 0; i < info->getRuleCount(); ++i)
        rules.emplace_back(info->getRule(i)->getName());
    EXPECT_THAT(rules, testing::Contains(L"Default$Lot"));
    // The four are height, name, flat and divisor, as in the attribute lines of the report test
    // below.
    EXPECT_EQ(info->getAttributeCount(), 4u);

    const std::wstring missing = L"file:" + (mDir / "rules" / "missing.srb").wstring();
    // The status still holds STATUS_OK from the first call, so the check after this one shows that
    // the failure was written.
    EXPECT_EQ(gnr::createRuleFileInfo(missing.c_str(), nullptr, &status), nullptr);
    EXPECT_NE(status, gnr::STATUS_OK);
}

TEST_F(GenerateLifecycle, PrintsReportsAndOneFailingShapeGiveTheSameFilesForEveryWorkerCount) {
    std::vector<Owned<const gnr::AttributeMap>> options;
    if (!encoderOptions(options))
        GTEST_SKIP() << "the print, error, report and attribute-evaluation encoders are not registered yet";

    // Shape 1 passes NaN to a successor under the aborting float check.
    Owned<gnr::AttributeMapBuilder> failing(gnr::AttributeMapBuilder::create());
    // Both settings are needed: the zero divisor leads to the NaN, and the float check turns it
    // into a failure of the run.
    failing->setInt(L"/srlenv/floatCheck", 1);
    // Given without the "Default$" prefix, so the report has 'divisor' for this shape and
    // 'Default$divisor' for the others.
    failing->setFloat(L"divisor", 0);
    const Owned<const gnr::AttributeMap> failingAttributes(failing->createAttributeMap());
    Owned<gnr::AttributeMapBuilder> plain(gnr::AttributeMapBuilder::create());
    plain->setString(L"name", L"second lot");
    const Owned<const gnr::AttributeMap> plainAttributes(plain->createAttributeMap());
    const auto first = quad(L"Default$Lot", 1, nullptr);
    const auto second = quad(L"Default$Lot", 2, failingAttributes.get());
    const auto third = quad(L"Default$Lot", 3, plainAttributes.get());
    // The position here is the shape index in the output: it is the first number of a report line,
    // so the lines of the failing shape start with 1.
    const std::vector<const gnr::InitialShape*> shapes{first.get(), second.get(), third.get()};

    std::vector<std::string> reference;
    // The run with 0 workers supplies the reference and the others must match it byte for byte.
    // The literal texts below are then compared only once.
    for (const std::int32_t workers : {0, 1, 4, 16}) {
        SCOPED_TRACE(workers);
        const fs::path folder = mDir / ("out-" + std::to_string(workers));
        EXPECT_EQ(generateInto(folder, shapes, workers, options), gnr::STATUS_OK);
        // The order fixes the meaning of reference[0], [1] and [2] below: print, report, error.
        const std::vector<std::string> files{readFile(folder / "SRLPrint.txt"), readFile(folder / "SRLReport.txt"),
                                             readFile(folder / "SRLError.txt")};
        // True only in the first pass: the list has three entries afterwards, even if all three
        // files were empty.
        if (reference.empty())
            reference = files;
        else
            EXPECT_EQ(files, reference);
    }
    // Prints in shape order (the failed Part run's print is dropped with it), CR LF line ends.
    EXPECT_EQ(reference[0], "lot\r\n1\r\n0\r\n"
                            "lot\r\n1\r\n"
                            "second lot\r\n1\r\n0\r\n");
    // Per initial shape: the reports of its shapes, then its evaluated attributes (encoder order);
    // attributes the initial shape gives keep the key it gave them.
    EXPECT_EQ(reference[1], "  0     1 'flat' true\r\n"
                            "  0     1 'height' 12\r\n"
                            "  0     2 'level' 1\r\n"
                            "  0     2 'name' 'lot'\r\n"
                            "  0     3 'level' 0\r\n"
                            "  0     3 'name' 'lot'\r\n"
                            "  0     0 'Default$height' 12  [evalFloat]\r\n"
                            "  0     0 'Default$name' 'lot' [evalString]\r\n"
                            "  0     0 'Default$flat' true [evalBool]\r\n"
                            "  0     0 'Default$divisor' 1  [evalFloat]\r\n"
                            "  1     1 'flat' true\r\n"
                            "  1     1 'height' 12\r\n"
                            "  1     2 'level' 1\r\n"
                            "  1     2 'name' 'lot'\r\n"
                            "  1     0 'divisor' 0  [evalFloat]\r\n"
                            "  1     0 'Default$height' 12  [evalFloat]\r\n"
                            "  1     0 'Default$name' 'lot' [evalString]\r\n"
                            "  1     0 'Default$flat' true [evalBool]\r\n"
                            "  2     1 'flat' true\r\n"
                            "  2     1 'height' 12\r\n"
                            "  2     2 'level' 1\r\n"
                            "  2     2 'name' 'second lot'\r\n"
                            "  2     3 'level' 0\r\n"
                            "  2     3 'name' 'second lot'\r\n"
                            "  2     0 'name' 'second lot' [evalString]\r\n"
                            "  2     0 'Default$height' 12  [evalFloat]\r\n"
                            "  2     0 'Default$flat' true [evalBool]\r\n"
                            "  2     0 'Default$divisor' 1  [evalFloat]\r\n");
    // The failing shape's rule error and its derivation failure.
    EXPECT_EQ(reference[2],
              "SRLError      1     3    5 0x      1c [Method: 'Default$Part'] sqrt(): parameter 1 is NaN, "
              "aborting operation.\r\n"
              "SRLError      1     3   27 0xffffffff Generation failed: 'NaN check!'. Adding shape to "
              "leaves. Error code: -1.\r\n");
}

// Uses the same two shapes twice, so that only the encoders' "errorHandling" option decides
// whether the bad start rule shows in the returned status.
TEST_F(GenerateLifecycle, UnknownStartRuleIsDroppedOrReportedByTheErrorHandling) {
    std::vector<Owned<const gnr::AttributeMap>> dropping;
    if (!encoderOptions(dropping))
        GTEST_SKIP() << "the print, error, report and attribute-evaluation encoders are not registered yet";
    const auto good = quad(L"Default$Lot", 1, nullptr);
    const auto unknown = quad(L"Default$NoSuchRule", 2, nullptr);
    const std::vector<const gnr::InitialShape*> shapes{good.get(), unknown.get()};

    // The default "errorHandling" 2: the shape is dropped, the other one written.
    EXPECT_EQ(generateInto(mDir / "dropped", shapes, 4, dropping), gnr::STATUS_OK);
    // Status OK alone would also fit a run that wrote nothing, so the good shape's print is
    // checked as well.
    EXPECT_THAT(readFile(mDir / "dropped" / "SRLPrint.txt"), testing::HasSubstr("lot"));

    // "errorHandling" 0: every encoder reports status 39 for that shape; the call returns 4.
    std::vector<Owned<const gnr::AttributeMap>> reporting;
    // An assertion and not a skip: the first encoderOptions call has already shown that the
    // encoders are registered.
    ASSERT_TRUE(encoderOptions(reporting, 0));
    EXPECT_EQ(generateInto(mDir / "reported", shapes, 4, reporting), gnr::STATUS_NOT_ALL_IS_GENERATED);
}

TEST_F(GenerateLifecycle, AMissingRuleFileKeepsTheOutputAndLogsOneWarningForTheShape) {
    std::vector<Owned<const gnr::AttributeMap>> options;
    if (!encoderOptions(options))
        GTEST_SKIP() << "the print, error, report and attribute-evaluation encoders are not registered yet";
    const auto good = quad(L"Default$Lot", 1, nullptr);
    const std::wstring present = ruleFileURI;
    // Swapped for the next quad only and restored below. Building that shape still succeeds, as
    // quad expects STATUS_OK, so the missing file first matters in generate.
    ruleFileURI = L"file:" + (mDir / "rules" / "missing.srb").wstring();
    const auto missing = quad(L"Default$Lot", 2, nullptr);
    const std::wstring missingURI = ruleFileURI;
    ruleFileURI = present;

    // The reference run comes before the recorder exists, so a warning recorded later can only
    // belong to the run with both shapes.
    EXPECT_EQ(generateInto(mDir / "good", {good.get()}, 1, options), gnr::STATUS_OK);
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    // The default "errorHandling" 2: the status and the files are those of the good shape alone.
    EXPECT_EQ(generateInto(mDir / "both", {good.get(), missing.get()}, 1, options), gnr::STATUS_OK);
    // Comparing whole files shows that the dropped shape leaves no trace in any of the three, not
    // even in the error file.
    for (const char* file : {"SRLPrint.txt", "SRLReport.txt", "SRLError.txt"})
        EXPECT_EQ(readFile(mDir / "both" / file), readFile(mDir / "good" / file)) << file;
    EXPECT_EQ(readFile(mDir / "both" / "SRLError.txt"), "");
    // One warning, however many encoders met the failure.
    EXPECT_THAT(log.lines(gnr::LOG_WARNING),
                testing::ElementsAre(testing::StartsWith(L"gnr::generate : initial shape 1 'quad' with rule file '" +
                                                         missingURI + L"' was not derived: ")));

    // "errorHandling" 0: the failures reach the generate errors, and no warning is added.
    std::vector<Owned<const gnr::AttributeMap>> reporting;
    ASSERT_TRUE(encoderOptions(reporting, 0));
    // A second recorder starts empty, so the warning of the earlier run does not count against the
    // check at the end.
    gnrtest::ScopedLogRecorder reported(gnr::LOG_WARNING);
    EXPECT_EQ(generateInto(mDir / "reported", {good.get(), missing.get()}, 1, reporting),
              gnr::STATUS_NOT_ALL_IS_GENERATED);
    EXPECT_THAT(reported.lines(gnr::LOG_WARNING), testing::IsEmpty());
}

// Every block of a memory output, with its encoder and name, as one comparable text.
std::string blocksOf(const gnr::MemoryOutputCallbacks& output) {
    // Blocks are joined in the order of the output, so a change in their order, names, encoders or
    // bytes makes two texts differ.
    std::string text;
    for (std::size_t i = 0; i < output.getNumBlocks(); ++i) {
        std::size_t size = 0;
        const std::uint8_t* bytes = output.getBlock(i, &size);
        // A null id or name is turned into empty text, because a std::wstring must not be built
        // from a null pointer.
        const std::wstring encoder = output.getBlockEncoderId(i) != nullptr ? output.getBlockEncoderId(i) : L"";
        const std::wstring name = output.getBlockName(i) != nullptr ? output.getBlockName(i) : L"";
        // Narrows character by character, which keeps ASCII names intact. The header line
        // separates the blocks, so bytes that move from one block to the next are noticed.
        text += "[" + std::string(encoder.begin(), encoder.end()) + " " + std::string(name.begin(), name.end()) + "]\n";
        if (bytes != nullptr)
            text.append(reinterpret_cast<const char*>(bytes), size);
    }
    return text;
}

TEST_F(GenerateLifecycle, ManyShapesConcurrencyGiveTheSameOutputInShapeOrderForEveryWorkerCount) {
    std::vector<Owned<const gnr::AttributeMap>> options;
    // With "errorHandling" 0 the failures are reported, so they become part of the output that is
    // compared between worker counts.
    if (!encoderOptions(options, 0))
        GTEST_SKIP() << "the print, error, report and attribute-evaluation encoders are not registered yet";
    // Named and seeded per shape; every 13th fails in a Part run, every 29th has an unknown start
    // rule, every 31st a missing rule file, and one is missing altogether.
    constexpr std::size_t COUNT = 240;
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    // These lists keep the maps and shapes alive through all the generate calls. The plain
    // pointers stay valid while the lists grow, since they point to the objects and not to list
    // elements.
    std::vector<Owned<const gnr::AttributeMap>> attributes;
    std::vector<Owned<const gnr::InitialShape>> owned;
    std::vector<const gnr::InitialShape*> shapes;
    const std::wstring present = ruleFileURI;
    for (std::size_t i = 0; i < COUNT; ++i) {
        builder->setString(L"name", (L"lot " + std::to_wstring(i)).c_str());
        // Picks shapes 5, 18, 31 and so on. The groups may overlap: shape 57 gets these settings
        // and the unknown start rule as well.
        if (i % 13 == 5) {
            builder->setInt(L"/srlenv/floatCheck", 1);
            builder->setFloat(L"divisor", 0);
        }
        // The reset matters: without it the float check and the zero divisor of shape 5 would
        // carry over to shape 6 and those after it.
        attributes.emplace_back(builder->createAttributeMapAndReset());
        if (i % 31 == 30)
            ruleFileURI = L"file:" + (mDir / "rules" / "missing.srb").wstring();
        // Gives each shape a different seed; the largest, 239 * 7919 = 1892641, fits into 32 bits.
        owned.push_back(quad(i % 29 == 28 ? L"Default$NoSuchRule" : L"Default$Many",
                             static_cast<std::int32_t>(i * 7919), attributes.back().get()));
        ruleFileURI = present;
        // The null takes a place in the array, so later shapes keep their index. Shape 100 is in
        // none of the failing groups (100 % 13 = 9, 100 % 29 = 13, 100 % 31 = 7), so its error
        // comes from the null alone.
        shapes.push_back(i == 100 ? nullptr : owned.back().get());
    }
    std::vector<const gnr::AttributeMap*> optionPointers;
    for (const auto& map : options)
        optionPointers.push_back(map.get());

    std::string reference;
    for (const std::int32_t workers : {0, 1, 2, 4, 16}) {
        SCOPED_TRACE(workers);
        // A new output for each worker count, so the blocks of one run do not mix with those of
        // the next.
        Owned<gnr::MemoryOutputCallbacks> output(
            gnr::MemoryOutputCallbacks::create(gnr::SimpleOutputCallbacks::SE_UTF8, L"errors"));
        ASSERT_NE(output, nullptr);
        Owned<gnr::AttributeMapBuilder> generateOptions(gnr::AttributeMapBuilder::create());
        generateOptions->setInt(L"numberWorkerThreads", workers);
        const Owned<const gnr::AttributeMap> generateMap(generateOptions->createAttributeMap());
        // The status must be the same for each worker count, since the null shape and the other
        // failures are in every run.
        EXPECT_EQ(gnr::generate(shapes.data(), shapes.size(), nullptr, ENCODERS, 4, optionPointers.data(), output.get(),
                                nullptr, nullptr, generateMap.get()),
                  gnr::STATUS_NOT_ALL_IS_GENERATED);
        const std::string blocks = blocksOf(*output);
        if (reference.empty())
            reference = blocks;
        else
            EXPECT_EQ(blocks, reference); // the first difference is hard to read in 200 kB: compare sizes too
        EXPECT_EQ(blocks.size(), reference.size());
    }
    // Prints in shape order, failures included.
    std::size_t at = 0;
    // Each search starts behind the previous hit, so a print out of shape order is not found.
    // Skipped are the shapes that never start: the null one, those with an unknown rule and those
    // without a rule file. Shapes that fail on the NaN are not skipped, as they print their name
    // first.
    for (std::size_t i = 0; i < COUNT; ++i) {
        if (i == 100 || i % 29 == 28 || i % 31 == 30)
            continue;
        // The line end is part of the search text, so "lot 1" cannot match the beginning of "lot
        // 10".
        const std::string name = "lot " + std::to_string(i) + "\r\n";
        const std::size_t found = reference.find(name, at);
        // Stops at the first gap, because the position computed next would be meaningless without
        // a hit.
        ASSERT_NE(found, std::string::npos) << i;
        at = found + name.size();
    }
    EXPECT_NE(reference.find("Generation failed: 'NaN check!'"), std::string::npos);
    // The text contains the index of the null shape and the value of COUNT; changing either above
    // means changing it here.
    EXPECT_NE(reference.find("shape 100 of 240 is nullptr"), std::string::npos);
}

} // namespace
