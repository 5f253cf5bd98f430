// Report statistics as users see them: gnr::generate with the built-in report encoder and an
// encoder of an extension's own that writes, per initial shape, the summary of an all-shapes
// strategy into the same report block as shape id 0. The summary lines must be the statistics
// of the report encoder's own lines in the same file.
#include "GenerateEntryTestSupport.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/TempDir.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/ReportingStrategy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gentest::Owned;

constexpr wchar_t REPORT_ENCODER[] = L"com.velk.gnr.core.SRLReportEncoder";
constexpr wchar_t SUMMARY_ENCODER[] = L"test.ReportSummary";

// Produces no content of its own, hence CT_UNDEFINED. It writes through the report callbacks
// alone, so its lines land in the same file as those of the built-in report encoder.
class SummaryEncoder final : public gnrx::Encoder {
public:
    using gnrx::Encoder::Encoder;
    gnr::ContentType getContentType() const override { return gnr::CT_UNDEFINED; }
    void init(gnrx::GenerateContext&) override {}
    void encode(gnrx::GenerateContext& context, std::size_t index) override {
        // The strategy gathers the reports of one initial shape's whole tree under a single group,
        // so getReports() is asked without a shape id.
        const auto strategy =
            gnrx::AllShapesReportingStrategy::create(context, index, gnrx::SummarizingReportsAccumulator::create());
        const std::shared_ptr<gnrx::Reports>& reports = strategy->getReports();
        // The pointer is null when no shape of the tree reported anything; there is then no
        // summary to write.
        if (!reports)
            return;
        gnr::Callbacks& out = *getCallbacks();
        // The second argument, 0, is the shape id that the test later uses to tell summary lines
        // from reported ones. The order bools, floats, strings is the one statistics() rebuilds,
        // so changing it here breaks the comparison.
        for (const auto& [key, value] : reports->bools)
            out.srlReportBool(index, 0, key->c_str(), value);
        for (const auto& [key, value] : reports->floats)
            out.srlReportFloat(index, 0, key->c_str(), value);
        for (const auto& [key, value] : reports->strings)
            out.srlReportString(index, 0, key->c_str(), value->c_str());
    }
    void finish(gnrx::GenerateContext&) override {}
};

class SummaryEncoderFactory final : public gnrx::EncoderFactory {
public:
    // info() is static because it runs before the base class is constructed, when no member
    // function may rely on the object yet.
    SummaryEncoderFactory() : gnrx::EncoderFactory(info()) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new SummaryEncoder(getID(), options, callbacks);
    }

private:
    // Describes the encoder under the id that the test passes to gnr::generate. The type has to
    // agree with getContentType() above, and the default options are an empty map because the
    // encoder reads none.
    static const gnr::EncoderInfo* info() {
        gnrx::EncoderInfoBuilder builder;
        builder.setType(gnr::CT_UNDEFINED);
        builder.setID(SUMMARY_ENCODER);
        builder.setName(L"Report summary");
        builder.setDescription(L"writes the statistics of every initial shape's reports");
        Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
        builder.setDefaultOptions(options->createAttributeMap());
        return builder.create();
    }
};

void registerSummaryEncoder() {
    // The function-local static runs its initializer once per process, so further calls neither
    // start the runtime again nor register a second factory under the same id. The runtime is
    // started before the extension manager is asked for.
    static const bool registered = [] {
        gentest::startRuntimeWithTestEncoders();
        gnrx::ExtensionManager::instance()->addFactory(new SummaryEncoderFactory());
        return true;
    }();
    (void)registered;
}

// Validating an empty map yields the encoder's default options in the form generate takes. The
// caller owns the returned map.
Owned<const gnr::AttributeMap> validatedDefaults(const wchar_t* id) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    EXPECT_NE(info, nullptr);
    const Owned<const gnr::AttributeMap> empty(
        Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    const gnr::AttributeMap* states = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated, &states), gnr::STATUS_OK);
    // The states are not used, but the call hands them out as a second result; owning them here
    // releases them when the function returns.
    const Owned<const gnr::AttributeMap> releasedStates(states);
    return Owned<const gnr::AttributeMap>(validated);
}

// Lot reports (area, 10), (flat, true) and (name, lot), then starts A(1), A(2.5) and B(4). A(n)
// reports (area, n), (height, n + 0.5), (flat, true), (name, a); B(n) (area, n), (flat, false),
// (name, b).
void addRules(srbasm::RuleFile& rf) {
    using srbasm::VT;
    // A and B are declared before the start rule's code is written, since that code names them as
    // successors. Their own code can follow later.
    auto& a = rf.rule("A", {{"n", {VT::Float}}});
    auto& b = rf.rule("B", {{"n", {VT::Float}}});
    auto& lot = rf.startRule("Lot");
    auto& c = lot.code();
    c.pushString(u"area").pushFloat(10).builtin("report", "(S,D)V");
    c.pushString(u"flat").pushBool(true).builtin("report", "(S,Z)V");
    c.pushString(u"name").pushString(u"lot").builtin("report", "(S,S)V");
    // Each start pushes its own argument, so A runs once with n = 1 and once with n = 2.5.
    for (const double n : {1.0, 2.5})
        c.successor(a, [n](srbasm::Code& args) { args.pushFloat(n); });
    c.successor(b, [](srbasm::Code& args) { args.pushFloat(4); });
    c.ret();
    auto& ca = a.code();
    ca.pushString(u"area").load(a.param(0)).builtin("report", "(S,D)V");
    // B has no such report, so height_n is 2 while area_n is 4. The two values are 1 + 0.5 = 1.5
    // and 2.5 + 0.5 = 3.
    ca.pushString(u"height").load(a.param(0)).pushFloat(0.5).add().builtin("report", "(S,D)V");
    ca.pushString(u"flat").pushBool(true).builtin("report", "(S,Z)V");
    ca.pushString(u"name").pushString(u"a").builtin("report", "(S,S)V");
    ca.ret();
    auto& cb = b.code();
    cb.pushString(u"area").load(b.param(0)).builtin("report", "(S,D)V");
    cb.pushString(u"flat").pushBool(false).builtin("report", "(S,Z)V");
    cb.pushString(u"name").pushString(u"b").builtin("report", "(S,S)V");
    cb.ret();
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps the \r\n line ends as they are in the file; the comparison of the runs and
    // the searches at the end of the test depend on them.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One line of the report file: "%3d %5d '%s' value".
struct Line {
    int shape = 0;
    int id = 0;
    std::string key;
    std::string value;
};

std::vector<Line> parse(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        // getline splits at \n only, so the \r of a \r\n end is still on the line and would become
        // part of the value.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line;
        std::istringstream fields(raw);
        // Extraction with >> skips the padding that %3d and %5d put before the numbers.
        fields >> line.shape >> line.id;
        // The key lies between the first two quotes, and the value starts two characters after the
        // second one, past the quote and a space. From "  0     0 'area_avg' 4.375" come area_avg
        // and 4.375. A string value keeps its own quotes, which statistics() uses to recognise its
        // type.
        const auto open = raw.find('\'');
        const auto close = raw.find('\'', open + 1);
        line.key = raw.substr(open + 1, close - open - 1);
        line.value = raw.substr(close + 2);
        lines.push_back(line);
    }
    return lines;
}

// Six significant digits without trailing zeros: 4.375 stays 4.375 and 10.0 becomes 10. Counts go
// through here too, because the summary writes them as floats.
std::string g(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Builds a summary line in the layout of the report file, with the shape id fixed at 0. The test
// sends both the parsed and the expected lines through it, so they are compared in one format.
std::string line(int shape, const std::string& key, const std::string& value) {
    char text[256];
    std::snprintf(text, sizeof text, "%3d %5d '%s' %s", shape, 0, key.c_str(), value.c_str());
    return text;
}

// The statistics of one initial shape's report lines, in the order the summary encoder writes
// them (bools, floats, strings; per list the counts, then sums and averages, then extremes).
std::vector<std::string> statistics(int shape, const std::vector<Line>& lines) {
    // Values reported under one key, split by type. count covers the three types together, while
    // the sums and averages look at one type only.
    struct Values {
        std::vector<double> floats;
        std::vector<bool> bools;
        std::vector<std::string> strings;
        int count = 0;
    };
    std::map<std::string, Values> keys; // ASCII keys: byte order is code-unit order
    for (const Line& l : lines) {
        // Lines with id 0 are the summary itself; counting them would feed the result back into
        // its own calculation.
        if (l.shape != shape || l.id == 0)
            continue;
        Values& v = keys[l.key];
        ++v.count;
        // The type is read off the text: the bare words true and false are bools, a leading quote
        // marks a string, and what remains is a number. A string "true" is not mistaken for a
        // bool, since its quotes are still there.
        if (l.value == "true" || l.value == "false")
            v.bools.push_back(l.value == "true");
        else if (l.value.front() == '\'')
            v.strings.push_back(l.value.substr(1, l.value.size() - 2));
        else {
            double f = 0;
            // from_chars ignores the locale, so the decimal point is read the same way on every
            // machine.
            std::from_chars(l.value.data(), l.value.data() + l.value.size(), f);
            v.floats.push_back(f);
        }
    }
    // Statistics and extremes are gathered apart because a type's extremes follow the sums and
    // averages of all its keys, not those of their own key.
    std::vector<std::string> bools, floats, strings, boolExtremes, floatExtremes, stringExtremes;
    // Counts are floats whatever the type of the key, so flat_n and name_n stand here next to
    // area_n. A loop of its own puts them before the first sum.
    for (const auto& [key, v] : keys)
        floats.push_back(line(shape, key + "_n", g(v.count)));
    for (const auto& [key, v] : keys) {
        if (!v.floats.empty()) { // floats first, then bools, then strings make the key's type
            // For area the values are 10, 1, 2.5 and 4: sum 17.5, average 17.5 / 4 = 4.375,
            // minimum 1, maximum 10. Starting from the first value keeps 0 from posing as an
            // extreme.
            double sum = 0, min = v.floats[0], max = v.floats[0];
            for (const double f : v.floats) {
                sum += f;
                min = std::min(min, f);
                max = std::max(max, f);
            }
            floats.push_back(line(shape, key + "_sum", g(sum)));
            floats.push_back(line(shape, key + "_avg", g(sum / v.floats.size())));
            floatExtremes.push_back(line(shape, key + "_min", g(min)));
            floatExtremes.push_back(line(shape, key + "_max", g(max)));
        } else if (!v.bools.empty()) {
            // For flat the values are three times true and once false, which gives sum true,
            // average true, minimum false and maximum true.
            std::size_t trues = 0;
            for (const bool b : v.bools)
                trues += b ? 1 : 0;
            const auto word = [](bool b) { return std::string(b ? "true" : "false"); };
            // The sum of bools is their logical or: one true is enough.
            bools.push_back(line(shape, key + "_sum", word(trues > 0)));
            // The average is the majority, with a tie going to true: 2 of 4 gives 4 >= 4. Doubling
            // the count avoids the rounding of an integer division.
            bools.push_back(line(shape, key + "_avg", word(2 * trues >= v.bools.size())));
            // The minimum is the logical and: a single false makes it false.
            boolExtremes.push_back(line(shape, key + "_min", word(trues == v.bools.size())));
            boolExtremes.push_back(line(shape, key + "_max", word(trues > 0)));
        } else {
            // The most frequent value, ties to the one reported first; extremes skip empty values.
            std::vector<std::pair<std::string, int>> tally;
            // An empty string means that no extreme has been found yet. If the key has empty
            // values only, both extremes stay empty.
            std::string min, max;
            for (const auto& s : v.strings) {
                // The tally is a vector searched from the front, not a map, because it has to keep
                // the order in which values first appeared; the tie rule depends on it.
                const auto found =
                    std::find_if(tally.begin(), tally.end(), [&](const auto& e) { return e.first == s; });
                if (found == tally.end())
                    tally.emplace_back(s, 1);
                else
                    ++found->second;
                if (!s.empty() && (min.empty() || s < min))
                    min = s;
                if (!s.empty() && s > max)
                    max = s;
            }
            // Only a strictly greater count replaces the candidate, so the earliest value wins a
            // tie. For name, a occurs twice against once each for lot and b, so a is taken.
            std::pair<std::string, int> common = tally.front();
            for (const auto& entry : tally) {
                if (entry.second > common.second)
                    common = entry;
            }
            strings.push_back(line(shape, key + "_sum", "'" + common.first + "'"));
            strings.push_back(line(shape, key + "_avg", "'" + common.first + "'"));
            stringExtremes.push_back(line(shape, key + "_min", "'" + min + "'"));
            stringExtremes.push_back(line(shape, key + "_max", "'" + max + "'"));
        }
    }
    std::vector<std::string> out;
    // The order of the blocks is part of the expectation, since the test compares whole vectors.
    for (auto* block : {&bools, &boolExtremes, &floats, &floatExtremes, &strings, &stringExtremes})
        out.insert(out.end(), block->begin(), block->end());
    return out;
}

TEST(ReportSummaryEndToEndTest, SummaryLinesAreTheStatisticsOfTheReportLinesForEveryWorkerCount) {
    registerSummaryEncoder();
    srbasm::RuleFile rules;
    addRules(rules);
    gentest::InitialShapes shapes(rules, 3);
    const std::vector<const gnr::InitialShape*> pointers = shapes.pointers();
    // ids and options run in parallel: entry i of one belongs to entry i of the other, and the
    // count 2 passed to generate covers both.
    const wchar_t* ids[] = {REPORT_ENCODER, SUMMARY_ENCODER};
    const auto reportOptions = validatedDefaults(REPORT_ENCODER);
    const auto summaryOptions = validatedDefaults(SUMMARY_ENCODER);
    const gnr::AttributeMap* options[] = {reportOptions.get(), summaryOptions.get()};

    gnrtest::TempDir dir;
    std::string reference;
    for (const std::int32_t workers : {0, 8}) {
        SCOPED_TRACE(workers);
        // A folder for each worker count keeps the second run from meeting the first one's
        // SRLReport.txt.
        const auto folder = dir / std::to_string(workers);
        std::filesystem::create_directories(folder);
        gnr::Status status = gnr::STATUS_OK;
        Owned<gnr::FileOutputCallbacks> output(gnr::FileOutputCallbacks::create(
            folder.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
        ASSERT_NE(output, nullptr) << status;
        const auto generateOptions = gentest::workerOptions(workers);
        EXPECT_EQ(gnr::generate(pointers.data(), pointers.size(), nullptr, ids, 2, options, output.get(),
                                shapes.cache.get(), nullptr, generateOptions.get()),
                  gnr::STATUS_OK);
        // The callbacks are destroyed before the file is read, so the read does not compete with
        // an output object that is still alive.
        output.reset();
        const std::string text = readFile(folder / "SRLReport.txt");
        // The run with 0 workers supplies the reference and the run with 8 is held against it.
        // Parsing the reference alone is then enough for the checks below.
        if (reference.empty())
            reference = text;
        else
            EXPECT_EQ(text, reference); // byte for byte
    }

    const std::vector<Line> lines = parse(reference);
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        std::vector<std::string> summary;
        std::size_t reported = 0;
        // Summary lines are collected in file order, so a misplaced line fails the test just as a
        // wrong value does.
        for (const Line& l : lines) {
            if (l.shape == shape && l.id == 0)
                summary.push_back(line(shape, l.key, l.value));
            else if (l.shape == shape)
                ++reported;
        }
        EXPECT_EQ(reported, 14u); // Lot 3, each A 4, B 3
        EXPECT_EQ(summary, statistics(shape, lines));
    }
    // The shape of one block, as a reader sees it.
    EXPECT_NE(reference.find("  0     0 'area_avg' 4.375\r\n"), std::string::npos) << reference;
    // By code units lot sorts after a and b, which makes it the maximum of name.
    EXPECT_NE(reference.find("  2     0 'name_max' 'lot'\r\n"), std::string::npos);
}

} // namespace
