// The COLLADA encoder's run: files and their cutting, the fallback, names, reports, options, the
// document frame (validated against the COLLADA schemas by xmllint) and the output copy.

#include "collada/ColladaEncoder.h"
#include "ColladaTestSupport.h"
#include "collada/ColladaDocumentFile.h"
#include "collada/ColladaEncoderFactory.h"
#include "collada/ColladaNamePreparator.h"
#include "obj/LogRecorder.h"

#include "gnrtest/TempDir.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/Reports.h"
#include "gnrx/StatusException.h"
#include "util/base/StringConversion.h"

#include <COLLADASWStreamWriter.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace objtest;
using namespace colladatest;

// Runs the COLLADA encoder in process and checks what arrives at recording callbacks or in output
// folders: file names, shape indices, document text, errors, log lines and option values. Most
// tests describe a table of cases, export small lots of shapes through the support helpers, and
// compare the result with the row. The tests on this fixture need the shared World to be running,
// while those on names, ids, reports and the output copy use their classes directly. The later
// tests redirect the process's temporary folder, write documents through a file or a pipe into a
// block, and finally check that nothing is left behind. Steps within an encoder test follow init,
// encode for each shape, then finish, because a file may stay pending until the last call.
class ColladaEncoderTest : public testing::Test {
protected:
    // GoogleTest skips the test body after a fatal failure in SetUp, so a World that did not start
    // is reported with its reason instead of as a chain of later errors.
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
};

// --- files ---

TEST_F(ColladaEncoderTest, FilesAreCutByGranularityAndBudget) {
    // One row of the table: the lots to export, the option changes, the file names that already
    // exist, and the expected result. The rows of files and indices run in parallel, so indices[i]
    // holds the initial shape numbers that file i must report when it is closed.
    struct Case {
        const char* what;
        std::vector<Lot> lots;
        OptionEdit edit;
        std::set<std::wstring> existing;
        std::vector<std::wstring> files;
        std::vector<std::vector<std::uint64_t>> indices;
    };
    // With a budget of 1, the two grids of 45 together reach the limit, so shapes 0 and 1 share
    // the first file and 2, 3 and 4 the second. In the twin row the second file gets the suffix _1
    // because both shapes would otherwise claim the same name.
    const Case cases[] = {
        {"budget 0: one file",
         {quad(L"a"), quad(L"b", 5, 20), quad(L"c", 5, 40)},
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 0); },
         {},
         {L"base_name_0.dae"},
         {{0, 1, 2}}},
        {"budget reached at the second of five",
         {grid(L"a", 45, 0), grid(L"b", 45, 200), quad(L"c", 5, 400), quad(L"d", 5, 420), quad(L"e", 5, 440)},
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 1); },
         {},
         {L"base_name_0.dae", L"base_name_1.dae"},
         {{0, 1}, {2, 3, 4}}},
        {"start shapes named alike",
         {quad(L"twin"), quad(L"twin", 5, 20)},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); },
         {},
         {L"base_name_twin.dae", L"base_name_twin_1.dae"},
         {{0}, {1}}},
        {"skip a present first file",
         {quad(L"a"), quad(L"b", 5, 20)},
         [](gnr::AttributeMapBuilder& b) {
             b.setString(L"fileGranularity", L"START_SHAPE");
             // SKIP leaves out the file whose name is already present. Shape 0 then appears in no
             // entity, and the first recorded entity is the file of shape 1, which is why the row
             // expects the index list {1} rather than {0}.
             b.setString(L"existingFiles", L"SKIP");
         },
         {L"base_name_a.dae"},
         {L"base_name_b.dae"},
         {{1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCallbacks out;
        out.existing = c.existing;
        // The recorder has to exist before the export runs, since the warning about the skipped
        // file is looked up in it afterwards.
        LogRecorder log;
        EXPECT_EQ(exportLots(c.lots, &out, c.edit, COLLADA_ID), gnr::STATUS_OK);
        // Comparing the whole list of names also checks the number of files and their order. The
        // loop below is bounded by both lists, so a wrong count is reported here and does not lead
        // to reading past an end.
        EXPECT_EQ(entityNames(out), c.files);
        for (std::size_t i = 0; i < out.entities.size() && i < c.indices.size(); ++i) {
            const auto& e = out.entities[i];
            EXPECT_TRUE(e.closed);
            EXPECT_EQ(e.closedIndices, c.indices[i]) << utf8(e.name);
            EXPECT_EQ(e.type, gnr::CT_GEOMETRY);
            expectValidDocument(blockText(e), false);
        }
        if (!c.existing.empty()) {
            // The complete list of warnings is compared, so a second warning fails the row just as
            // a missing one does.
            EXPECT_EQ(log.at(gnr::LOG_WARNING),
                      std::vector<std::wstring>{L"Encoder 'com.velk.gnr.codecs.ColladaEncoder' : must not override, "
                                                L"skipping write operation of 'base_name_a.dae'."});
        }
    }
}

TEST_F(ColladaEncoderTest, BlocksAreWrittenWhenTheirFileIsComplete) {
    // The budget file inside the second encode, the rest at finish; nothing for a run without
    // shapes. The foreign context makes every shape fall back to its initial shape's geometry.
    RecordingCallbacks out;
    const std::vector<Lot> lots{grid(L"a", 45, 0), grid(L"b", 45, 200), quad(L"c", 5, 400)};
    ShapeSet shapes;
    for (const Lot& lot : lots)
        shapes.add(lot);
    const auto options =
        validatedOptions(COLLADA_ID, [](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 1); });
    // The context works on the raw pointers held by the ShapeSet, so the set and the callbacks
    // have to outlive it and every encode call made with it.
    ForeignContext context(shapes.pointers.data(), shapes.pointers.size(), &out);
    auto encoder = gnrx::ExtensionManager::instance()->createEncoder(COLLADA_ID, options.get(), &out);
    ASSERT_NE(encoder, nullptr);
    encoder->init(context);
    encoder->encode(context, 0);
    // The first grid alone stays below the budget, and until then not even an empty file may be
    // opened.
    EXPECT_TRUE(out.entities.empty());
    encoder->encode(context, 1);
    ASSERT_EQ(out.entities.size(), 1u);
    EXPECT_TRUE(out.entities[0].closed);
    encoder->encode(context, 2);
    // Shape 2 starts a new batch that does not reach the budget, so the count stays at one until
    // finish writes the remainder.
    EXPECT_EQ(out.entities.size(), 1u);
    encoder->finish(context);
    ASSERT_EQ(out.entities.size(), 2u);
    EXPECT_EQ(out.entities[1].closedIndices, std::vector<std::uint64_t>{2});

    RecordingCallbacks none;
    // This encoder gets init and finish but no encode in between. It reports to callbacks of its
    // own, so files from the first run cannot be mistaken for its output.
    auto idle = gnrx::ExtensionManager::instance()->createEncoder(COLLADA_ID, options.get(), &none);
    idle->init(context);
    idle->finish(context);
    EXPECT_TRUE(none.entities.empty());
}

TEST_F(ColladaEncoderTest, FailingLeavesFallBackToTheInitialShape) {
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        RecordingCallbacks out;
        const auto shape = makeShape(quad(L"failing"));
        // The context takes an array of pointers and a count, so the single shape is wrapped in an
        // array of one. The shape itself stays owned by the smart pointer above.
        const gnr::InitialShape* shapes[] = {shape.get()};
        ForeignContext context(shapes, 1, &out);
        const auto options =
            validatedOptions(COLLADA_ID, [&](gnr::AttributeMapBuilder& o) { o.setBool(L"errorFallback", fallback); });
        // The same failing leaf is encoded in both rounds and only errorFallback differs. With it,
        // encode swallows the failure, reports one error and still yields a file; without it, the
        // exception reaches the caller, with no error reported and no file written.
        auto encoder = gnrx::ExtensionManager::instance()->createEncoder(COLLADA_ID, options.get(), &out);
        encoder->init(context);
        if (fallback) {
            EXPECT_NO_THROW(encoder->encode(context, 0));
        } else {
            EXPECT_ANY_THROW(encoder->encode(context, 0));
        }
        // Finish is called even after encode has thrown, to show that the failed shape does not
        // leave a half-collected file that would be written now.
        encoder->finish(context);
        if (fallback) {
            ASSERT_EQ(out.errors.size(), 1u);
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. The rest of the message may change without breaking it.
            EXPECT_EQ(out.errors[0].message.rfind(L"ColladaEncoder::encode", 0), 0u) << utf8(out.errors[0].message);
            ASSERT_EQ(entityNames(out), std::vector<std::wstring>{L"base_name_0.dae"});
            expectValidDocument(blockText(out.entities[0]), false);
        } else {
            EXPECT_TRUE(out.errors.empty());
            EXPECT_TRUE(out.entities.empty());
        }
    }
}

TEST_F(ColladaEncoderTest, OtherCallbacksMeetStatus27) {
    // A callbacks object that can take an error report but is not the recording kind used
    // elsewhere. The export has to end with the illegal callback status, not with success or with
    // a general encode failure.
    struct Plain : gnrtest::NullCallbacks<> {
        gnr::Status generateError(size_t, gnr::Status, const wchar_t*) override { return gnr::STATUS_OK; }
    };
    Plain plain;
    EXPECT_EQ(exportLots({quad(L"a")}, &plain, {}, COLLADA_ID), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
}

// --- the document frame ---

TEST_F(ColladaEncoderTest, TheFrameOfBothVersionsValidates) {
    // The flag v15 picks the schema for validation and also the expected version attribute and
    // contributor element, so it must agree with the version text of the same row.
    struct Case {
        const char* version;
        bool v15;
        const char* ns;
        const char* author;
        const char* application;
    };
    const Case cases[] = {
        {"COLLADA_1_4_1", false, "http://www.collada.org/2005/11/COLLADASchema", "", ""},
        {"COLLADA_1_5_0", true, "http://www.collada.org/2008/03/COLLADASchema", "Ann & Bob", "tool <1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        RecordingCallbacks out;
        EXPECT_EQ(exportLots(
                      {quad(L"a")}, &out,
                      [&](gnr::AttributeMapBuilder& b) {
                          b.setString(L"colladaVersion", util::toUTF16FromUTF8(c.version).c_str());
                          b.setString(L"author", util::toUTF16FromUTF8(c.author).c_str());
                          b.setString(L"applicationString", util::toUTF16FromUTF8(c.application).c_str());
                      },
                      COLLADA_ID),
                  gnr::STATUS_OK);
        ASSERT_EQ(out.entities.size(), 1u);
        const std::string text = blockText(out.entities[0]);
        // Schema validation does not pin down particular values, hence the text searches that
        // follow. They match literally, so a change in attribute order or number format, such as
        // 1.0 for 1 in the unit, would fail them as well.
        expectValidDocument(text, c.v15);
        EXPECT_NE(text.find(std::string("xmlns=\"") + c.ns + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(c.v15 ? "version=\"1.5.0\"" : "version=\"1.4.1\""), std::string::npos);
        EXPECT_NE(text.find("<up_axis>Y_UP</up_axis>"), std::string::npos);
        EXPECT_NE(text.find("<unit name=\"meter\" meter=\"1\"/>"), std::string::npos) << text;
        // Both sides are truth values: the contributor element has to be there for the 1.5.0 row
        // and absent for the 1.4.1 row. The 1.5.0 texts contain an ampersand and angle brackets,
        // so the checks below also prove that they are escaped exactly once.
        EXPECT_EQ(text.find("<contributor>") != std::string::npos, c.v15) << text;
        if (c.v15) {
            EXPECT_NE(text.find("<author>Ann &amp; Bob</author>"), std::string::npos);
            EXPECT_NE(text.find("<authoring_tool>tool &lt;1&gt;</authoring_tool>"), std::string::npos);
        }
    }
}

TEST_F(ColladaEncoderTest, ConcurrencyTwoGenerationsWriteWhatTheyWriteAlone) {
    // The offset x shifts all geometry of a run, so the two runs produce different documents:
    // shapes at 0 and 20 in one, at 100 and 120 in the other. State leaking between simultaneous
    // exports would therefore show up as wrong coordinates.
    const auto run = [](RecordingCallbacks& out, double x) {
        EXPECT_EQ(exportLots(
                      {quad(L"a", 10, x), quad(L"b", 5, x + 20)}, &out,
                      [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }, COLLADA_ID),
                  gnr::STATUS_OK);
    };
    RecordingCallbacks first, second, firstAlone, secondAlone;
    // The sequential runs come first and serve as the reference for the threaded ones.
    run(firstAlone, 0);
    run(secondAlone, 100);
    // std::thread copies its arguments, so the callbacks go in through std::ref; the recordings
    // have to land in the objects compared below. Both joins must come before any reading of them.
    std::thread a(run, std::ref(first), 0.0);
    std::thread b(run, std::ref(second), 100.0);
    a.join();
    b.join();
    for (const auto& [together, alone] : {std::pair{&first, &firstAlone}, std::pair{&second, &secondAlone}}) {
        // Equal sizes are asserted first because the inner loop uses one index for both lists.
        ASSERT_EQ(together->entities.size(), alone->entities.size());
        for (std::size_t i = 0; i < alone->entities.size(); ++i)
            EXPECT_EQ(masked(blockText(together->entities[i])), masked(blockText(alone->entities[i])));
    }
}

// Many lots as instanced and unmerged meshes: the same documents, time stamps aside, for 0 and 16
// worker threads (the fetch then runs on the batch threads).
TEST_F(ColladaEncoderTest, ConcurrencyManyLotsGiveTheSameDocumentsForEveryWorkerCount) {
    const ShapeSet shapes = manyLots();
    gnrtest::TempDir dir;
    for (const wchar_t* granularity : {L"INSTANCED", L"AS_GENERATED"}) {
        SCOPED_TRACE(util::toUTF8FromUTF16(granularity));
        const auto options = validatedOptions(
            COLLADA_ID, [granularity](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", granularity); });
        // A fresh reference for each granularity, since instanced and unmerged documents differ
        // from each other; only the worker count may vary within one comparison.
        std::map<std::string, std::string> reference;
        for (const std::int32_t workers : {0, 16}) {
            // Each run gets a folder of its own, such as INSTANCED0 and INSTANCED16, so files of
            // an earlier run can neither be overwritten nor be read back as results of this one.
            const fs::path folder = dir / (util::toUTF8FromUTF16(granularity) + std::to_string(workers));
            const FolderExport run = exportToFolder(shapes, options.get(), workers, folder, COLLADA_ID);
            ASSERT_FALSE(run.files.empty());
            // Keyed by file name, the map compares names and contents together and does not depend
            // on the order in which the files were listed.
            std::map<std::string, std::string> files;
            for (const auto& [name, text] : run.files)
                files[name] = masked(text);
            // The worker count 0 stands first in the loop and fills the reference. If it were
            // moved or removed, the other runs would be compared with an empty map.
            if (workers == 0)
                reference = files;
            else
                EXPECT_EQ(files, reference);
        }
    }
}

// The city of 4 x 4 houses: the same documents, time stamps aside, for every worker count,
// instanced (the default: the houses' meshes merged by material) and unmerged.
TEST_F(ColladaEncoderTest, ConcurrencyCityGivesTheSameDocumentsForEveryWorkerCount) {
    const ShapeSet shapes = cityLots(4);
    gnrtest::TempDir dir;
    for (const wchar_t* granularity : {L"INSTANCED", L"AS_GENERATED"}) {
        SCOPED_TRACE(util::toUTF8FromUTF16(granularity));
        const auto options = validatedOptions(
            COLLADA_ID, [granularity](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", granularity); });
        std::map<std::string, std::string> reference;
        for (const std::int32_t workers : {0, 1, 2, 4, 16}) {
            SCOPED_TRACE(workers);
            const fs::path folder = dir / (util::toUTF8FromUTF16(granularity) + std::to_string(workers));
            const FolderExport run = exportToFolder(shapes, options.get(), workers, folder, COLLADA_ID);
            EXPECT_EQ(run.status, gnr::STATUS_OK);
            // Without this check, runs that all wrote nothing would count as equal.
            ASSERT_FALSE(run.files.empty());
            std::map<std::string, std::string> files;
            for (const auto& [name, text] : run.files)
                files[name] = masked(text);
            if (workers == 0)
                reference = files;
            else
                EXPECT_EQ(files, reference);
        }
    }
}

// --- names, ids, reports ---

TEST(ColladaNamePreparator, UniqueNamesInACOLLADANamespace) {
    ColladaNamePreparator preparator;
    // All steps below share this namespace, so their order matters: each name is judged against
    // those already given out.
    const auto ns = std::make_shared<ColladaNamePreparator::NamespaceInfo>();
    // Illegal characters become underscores and trailing digits are dropped before a free number
    // is sought. So a.b gives a_b, then a b clashes and gives a_b1, and a_b7 is cut back to a_b
    // and gets the next number, a_b2. A name made of digits only, like 123, keeps them.
    const std::pair<std::wstring, std::wstring> steps[] = {
        {L"a.b", L"a_b"}, {L"a b", L"a_b1"}, {L"a_b7", L"a_b2"}, {L"wall12", L"wall"},
        {L"123", L"123"}, {L"", L"unnamed"}, {L"", L"unnamed1"}, {L"caf\u00e9", L"caf_"},
    };
    for (const auto& [given, expected] : steps) {
        std::wstring name = given;
        preparator.uniquify(name, 1, ns);
        EXPECT_EQ(name, expected) << utf8(given);
    }
    EXPECT_EQ(ns->getTypeTag(), 1);
    // Clearing forgets the names handed out, so a_b is free again and comes back without a number.
    ns->clear();
    std::wstring again = L"a_b";
    preparator.uniquify(again, 1, ns);
    EXPECT_EQ(again, L"a_b");

    // The same inputs go through the default preparator with underscores for both its arguments,
    // each side with its own namespace. The repeated a.b makes both sides resolve a clash, so the
    // numbering is compared too and not just the replacement of characters.
    gnrx::DefaultNamePreparator reference(L"_", L"_");
    const auto ours = preparator.newNamespace();
    const auto theirs = reference.newNamespace();
    for (const wchar_t* given : {L"a.b", L"a.b", L"wall12", L""}) {
        std::wstring a = given, b = given;
        preparator.uniquify(a, 1, ours);
        reference.uniquify(b, 1, theirs);
        EXPECT_EQ(a, b);
    }
}

TEST(ColladaIds, LegalizedAndEscapedText) {
    // Replacement works byte by byte: the accented letter takes two bytes in UTF-8 and becomes two
    // underscores. Quotes and angle brackets stay in the id, since they are left to the escaping
    // step tested below.
    const std::pair<std::string, std::string> ids[] = {
        {"a&b", "a_b"}, {"\xc3\xa9", "__"}, {"a\tb", "a_b"}, {"<\"x\">", "<\"x\">"}, {"plain-1.2", "plain-1.2"}};
    for (const auto& [given, expected] : ids) {
        std::string text = given;
        legalizeColladaId(text);
        EXPECT_EQ(text, expected);
    }
    EXPECT_EQ(escapeColladaAttribute("wall&<\"x\">"), "wall&amp;&lt;&quot;x&quot;&gt;");
    // The literal is split because a hex escape takes in all hex digits that follow, so b would
    // otherwise become part of the character code. The control character turns into an underscore,
    // while the tab survives here although the id function replaces it.
    EXPECT_EQ(escapeColladaAttribute(std::string("a\x01"
                                                 "b\tc",
                                                 5)),
              "a_b\tc");
    // Multibyte UTF-8 passes through attribute escaping unchanged, unlike in ids, where each of
    // its bytes is replaced.
    EXPECT_EQ(escapeColladaAttribute("caf\xc3\xa9"), "caf\xc3\xa9");
}

// The children of an element, as (name, key, val) of each.
struct Rep {
    // A missing attribute is stored as an empty string, so it cannot be told apart from an
    // attribute with an empty value.
    std::string key, val;
    bool operator==(const Rep&) const = default;
};

std::vector<Rep> repsOf(xmlNode* group) {
    std::vector<Rep> reps;
    for (xmlNode* n = group->children; n != nullptr; n = n->next) {
        // libxml2 also keeps the white space between elements as text nodes, which have no
        // attributes and must not count as reports.
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // xmlGetProp returns a newly allocated copy that the caller has to release, or null when
        // the attribute is missing. The text is copied into the Rep before both are freed.
        xmlChar* key = xmlGetProp(n, BAD_CAST "key");
        xmlChar* val = xmlGetProp(n, BAD_CAST "val");
        reps.push_back({key ? reinterpret_cast<char*>(key) : "", val ? reinterpret_cast<char*>(val) : ""});
        xmlFree(key);
        xmlFree(val);
    }
    return reps;
}

TEST(ColladaReports, GroupsInOrderWithEscapedKeys) {
    const auto key = [](const wchar_t* k) { return std::make_shared<const std::wstring>(k); };
    struct Case {
        const char* what;
        gnrx::Reports reports;
        std::vector<Rep> bools, floats, strings;
    };
    // Expected keys are written unescaped because the parser decodes the entities again; a key
    // escaped twice would come back with the entity text in it. True and false are written as 1
    // and 0, and the tiny value 1e-17 comes out as plain 0. The second row leaves two groups
    // empty.
    const Case cases[] = {
        {"all kinds",
         gnrx::Reports({{key(L"a&<\"b"), true}, {key(L"off"), false}}, {{key(L"f"), 2.5}, {key(L"tiny"), 1e-17}},
                       {{key(L"s"), std::make_shared<const std::wstring>(L"x<y")}}),
         {{"a&<\"b", "1"}, {"off", "0"}},
         {{"f", "2.5"}, {"tiny", "0"}},
         {{"s", "x<y"}}},
        {"bools only", gnrx::Reports({{key(L"b"), true}}, {}, {}), {{"b", "1"}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        collada::DocumentFile file;
        {
            // The writer lives in a block of its own so that it is destroyed, and its output
            // flushed and closed, before the parser opens the same path.
            COLLADASW::StreamWriter writer(COLLADABU::NativeString(file.path()), true);
            writer.startDocument();
            writeReports(writer, c.reports);
            writer.endDocument();
        }
        // The option forbids network access, so parsing depends on the local file alone.
        xmlDoc* doc = xmlReadFile(file.path().c_str(), nullptr, XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr);
        xmlNode* reports = nullptr;
        for (xmlNode* n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next)
            if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "reports"))
                reports = n;
        ASSERT_NE(reports, nullptr);
        std::vector<std::string> groups;
        std::vector<std::vector<Rep>> contents;
        for (xmlNode* n = reports->children; n != nullptr; n = n->next)
            if (n->type == XML_ELEMENT_NODE) {
                groups.emplace_back(reinterpret_cast<const char*>(n->name));
                contents.push_back(repsOf(n));
            }
        // The three groups must appear in this order even when they hold nothing, as in the row
        // with bools only. Empty groups are therefore part of the format and are not left out.
        EXPECT_EQ(groups, (std::vector<std::string>{"bools", "floats", "strings"}));
        ASSERT_EQ(contents.size(), 3u);
        EXPECT_EQ(contents[0], c.bools);
        EXPECT_EQ(contents[1], c.floats);
        EXPECT_EQ(contents[2], c.strings);
        xmlFreeDoc(doc);
    }
}

// --- options ---

TEST_F(ColladaEncoderTest, InfoOffersItsOptionsInOrder) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(COLLADA_ID));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getName(), L"COLLADA");
    EXPECT_STREQ(info->getDescription(), L"Encodes geometry into the Khronos COLLADA format.");
    std::size_t count = 0;
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    ASSERT_NE(keys, nullptr);
    const std::set<std::wstring> names(keys, keys + count);
    // Each value is the text that valueText makes of the default, not the typed value. For
    // globalOffset, an array of numbers, that text is just a question mark, so its contents are
    // checked separately at the end.
    const std::vector<std::pair<std::wstring, std::wstring>> expected{{L"errorFallback", L"true"},
                                                                      {L"applicationString", L""},
                                                                      {L"applicationVendor", L""},
                                                                      {L"author", L""},
                                                                      {L"baseName", L"base_name"},
                                                                      {L"fileGranularity", L"MEMORY_BUDGET"},
                                                                      {L"memoryBudget", L"500"},
                                                                      {L"createShapeGroups", L"false"},
                                                                      {L"meshGranularity", L"INSTANCED"},
                                                                      {L"includeMaterials", L"true"},
                                                                      {L"collectTextures", L"true"},
                                                                      {L"createTextureAtlases", L"false"},
                                                                      {L"maxAtlasDim", L"11"},
                                                                      {L"atlasAddWrapBorder", L"true"},
                                                                      {L"vertexIndexing", L"INDEXED"},
                                                                      {L"vertexNormals", L"PASS"},
                                                                      {L"textureCoordinates", L"ALL"},
                                                                      {L"localOffset", L"NONE"},
                                                                      {L"globalOffset", L"?"},
                                                                      {L"globalScalingFactor", L"1"},
                                                                      {L"colladaVersion", L"COLLADA_1_4_1"},
                                                                      {L"shapeNameDelimiter", L"_"},
                                                                      {L"existingFiles", L"OVERWRITE"},
                                                                      {L"reportMode", L"NONE"},
                                                                      {L"writeLog", L"false"},
                                                                      {L"vertexPrecision", L"0.001"},
                                                                      {L"normalPrecision", L"0.001"},
                                                                      {L"texcoordPrecision", L"0.0001"},
                                                                      {L"mergeVertices", L"true"},
                                                                      {L"mergeNormals", L"true"},
                                                                      {L"mergeTexcoords", L"true"},
                                                                      {L"triangulateMeshes", L"false"},
                                                                      {L"facesWithHoles", L"PASS"}};
    std::set<std::wstring> expectedNames;
    for (const auto& [key, value] : expected)
        expectedNames.insert(key);
    EXPECT_EQ(names, expectedNames);
    // The defaults validate unchanged.
    const auto validated = validatedOptions(COLLADA_ID);
    ASSERT_NE(validated, nullptr);
    for (const auto& [key, value] : expected)
        EXPECT_EQ(valueText(*validated, key.c_str()), value) << utf8(key);
    std::size_t pointCount = 0;
    // The array and its length come back separately, and both are needed to copy the values into a
    // vector for comparison. The default offset is three zeros.
    const double* point = validated->getFloatArray(L"globalOffset", &pointCount);
    EXPECT_EQ(std::vector<double>(point, point + pointCount), (std::vector<double>{0, 0, 0}));
}

TEST_F(ColladaEncoderTest, ValidatorValuesAndStates) {
    // Short marks for enabled and disabled that keep the state tables readable; the loop at the
    // end turns them into the texts expected from the validator.
    constexpr int E = 0, D = 1;
    // Rows name only the options they care about. An option absent from values or states is not
    // checked, and an empty map checks nothing at all.
    struct Case {
        const char* what;
        OptionEdit edit;
        std::map<std::wstring, std::wstring> values;
        std::map<std::wstring, int> states;
    };
    const Case cases[] = {
        {"defaults",
         {},
         {{L"localOffset", L"NONE"}, {L"reportMode", L"NONE"}, {L"colladaVersion", L"COLLADA_1_4_1"}},
         {{L"memoryBudget", E},
          {L"localOffset", D},
          {L"reportMode", D},
          {L"maxAtlasDim", D},
          {L"atlasAddWrapBorder", D},
          {L"createTextureAtlases", E},
          {L"collectTextures", E},
          {L"facesWithHoles", E},
          {L"mergeNormals", E},
          {L"normalPrecision", E},
          {L"vertexPrecision", E},
          {L"texcoordPrecision", E}}},
        {"reports with per-material meshes",
         [](gnr::AttributeMapBuilder& b) {
             // Reports do not go together with meshes per material: the requested mode is set back
             // to NONE and the option is disabled. The next row asks for the same mode with meshes
             // as generated and keeps it.
             b.setString(L"reportMode", L"PROPAGATE_TO_LEAF");
             b.setString(L"meshGranularity", L"PER_MATERIAL");
         },
         {{L"reportMode", L"NONE"}},
         {{L"reportMode", D}}},
        {"reports with meshes as generated",
         [](gnr::AttributeMapBuilder& b) {
             b.setString(L"reportMode", L"PROPAGATE_TO_LEAF");
             b.setString(L"meshGranularity", L"AS_GENERATED");
         },
         {{L"reportMode", L"PROPAGATE_TO_LEAF"}},
         {{L"reportMode", E}}},
        {"unknown version",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"colladaVersion", L"1.5"); },
         {{L"colladaVersion", L"COLLADA_1_4_1"}},
         {}},
        {"start shape keeps its offset",
         [](gnr::AttributeMapBuilder& b) {
             // With one file per start shape, the centroid offset is kept and enabled, while
             // memoryBudget has no role and is disabled. The row after this one asks for the same
             // offset under the default granularity and gets NONE.
             b.setString(L"fileGranularity", L"START_SHAPE");
             b.setString(L"localOffset", L"SHAPE_CENTROID");
         },
         {{L"localOffset", L"SHAPE_CENTROID"}},
         {{L"localOffset", E}, {L"memoryBudget", D}}},
        {"budget drops the offset",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"localOffset", L"SHAPE_CENTROID"); },
         {{L"localOffset", L"NONE"}},
         {{L"localOffset", D}}},
        {"clamps",
         [](gnr::AttributeMapBuilder& b) {
             // Values out of range are moved to the nearest limit instead of being rejected: 0
             // rises to 1e-05, 5 falls to 1, and an atlas dimension of 20 falls to 16. The next
             // row shows the lower end, where 2 becomes 4.
             b.setFloat(L"vertexPrecision", 0);
             b.setFloat(L"normalPrecision", 5);
             b.setInt(L"maxAtlasDim", 20);
         },
         {{L"vertexPrecision", L"1e-05"}, {L"normalPrecision", L"1"}, {L"maxAtlasDim", L"16"}},
         {}},
        {"small atlas", [](gnr::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", 2); }, {{L"maxAtlasDim", L"4"}}, {}},
        {"triangulated",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", true); },
         {},
         {{L"facesWithHoles", D}}},
        {"no normals",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"vertexNormals", L"NONE"); },
         {},
         {{L"mergeNormals", D}, {L"normalPrecision", D}}},
        {"atlases",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"createTextureAtlases", true); },
         {},
         {{L"maxAtlasDim", E}, {L"atlasAddWrapBorder", E}}},
        {"no materials",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); },
         {},
         {{L"collectTextures", D}, {L"createTextureAtlases", D}}},
        {"scaling factor 0 untouched",
         [](gnr::AttributeMapBuilder& b) { b.setFloat(L"globalScalingFactor", 0); },
         {{L"globalScalingFactor", L"0"}},
         {}},
        {"odd base name",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", L"a/b?c"); },
         {{L"baseName", L"a_b_c"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owned<const gnr::AttributeMap> states;
        const auto validated = validatedOptions(COLLADA_ID, c.edit, &states);
        ASSERT_NE(validated, nullptr);
        ASSERT_NE(states, nullptr);
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(valueText(*validated, key.c_str()), value) << utf8(key);
        for (const auto& [key, state] : c.states)
            EXPECT_EQ(valueText(*states, key.c_str()), state == D ? L"DISABLED" : L"ENABLED") << utf8(key);
    }
    // The validator lets a scaling factor of 0 through, as the row above shows, and reading the
    // options raises it to 0.00001. The validated map is a temporary that lives until the end of
    // this full expression, so the pointer passed to read stays valid during the call.
    EXPECT_EQ(
        collada::ColladaOptions::read(
            validatedOptions(COLLADA_ID, [](gnr::AttributeMapBuilder& b) { b.setFloat(L"globalScalingFactor", 0); })
                .get())
            .globalScalingFactor,
        0.00001);
}

// --- the copy to the block ---

// The temporary folder of the process, a private one while the object lives.
class ScopedTemporaryFolder {
public:
    // The old value is copied before setenv, because the pointer from getenv may become invalid
    // once the variable changes. The object has to be created before the code under test makes
    // temporary files. The environment belongs to the whole process, so no other thread should be
    // using it at that moment.
    ScopedTemporaryFolder() {
        const char* old = std::getenv("TMPDIR");
        mOld = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", mDir.path().c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        // An unset variable and one set to an empty text are restored differently, which is why
        // the old value is optional. The variable is put back before the members are destroyed, so
        // TMPDIR does not name the private folder after its removal.
        if (mOld)
            setenv("TMPDIR", mOld->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Counts the direct entries only; a subfolder counts as one whatever it contains.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(mDir.path()), fs::directory_iterator()));
    }

private:
    gnrtest::TempDir mDir;
    std::optional<std::string> mOld;
};

TEST_F(ColladaEncoderTest, DocumentsLeaveNoTemporaryFile) {
    ScopedTemporaryFolder temporary;
    RecordingCallbacks out;
    EXPECT_EQ(exportLots(
                  {quad(L"a"), quad(L"b", 5, 20)}, &out,
                  [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }, COLLADA_ID),
              gnr::STATUS_OK);
    EXPECT_EQ(out.entities.size(), 2u);
    RecordingCallbacks failing;
    // The recorder answers writes to this name with the given status. The export does not pass
    // that status on but ends with the general encode failure.
    failing.writeStatus[L"base_name_0.dae"] = gnr::STATUS_FILE_WRITE_FAILED;
    LogRecorder log;
    EXPECT_EQ(exportLots({quad(L"a")}, &failing, {}, COLLADA_ID), gnr::STATUS_ENCODE_FAILED);
    ASSERT_EQ(failing.entities.size(), 1u);
    // A failed write must still close its file, or the receiver would be left with an open handle.
    EXPECT_TRUE(failing.entities[0].closed);
    EXPECT_EQ(log.at(gnr::LOG_ERROR).at(0),
              L"Encoder 'com.velk.gnr.codecs.ColladaEncoder' : failed to write file/block 'base_name_0.dae'.");
    // Checked after both exports, so it covers the clean-up on success as well as on failure.
    EXPECT_EQ(temporary.entries(), 0u);
}

TEST(ColladaDocumentBlock, CopiesInChunksAndRefusesBrokenDocuments) {
    ScopedTemporaryFolder temporary;
    const std::wstring id = L"test.collada", name = L"doc.dae";
    // The closing tag with its line break is 11 bytes long and overwrites the last 11 filler
    // bytes, so the document has exactly the requested size. A closed document therefore needs a
    // size of at least 11.
    const auto documentOf = [](std::size_t size, bool closed) {
        std::string text(size, 'x');
        if (closed)
            text.replace(size - 11, 11, "</COLLADA>\n");
        return text;
    };
    struct Case {
        const char* what;
        std::size_t size;
        bool closed;
        gnr::Status writeStatus;
        bool ok;
    };
    // The shift 5 << 19 gives 2621440 bytes, which is 2.5 MiB. The other two rows are small
    // because they fail for reasons other than size: one lacks the end tag, the other meets a
    // refusing receiver.
    const Case cases[] = {
        {"2.5 MiB", 5u << 19, true, gnr::STATUS_OK, true},
        {"no closing root tag", 1000, false, gnr::STATUS_OK, false},
        {"a failing write", 1000, true, gnr::STATUS_ILLEGAL_VALUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCallbacks out;
        LogRecorder log;
        if (c.writeStatus != gnr::STATUS_OK)
            out.writeStatus[name] = c.writeStatus;
        gnr::Status status = gnr::STATUS_OK;
        const std::uint64_t handle =
            out.open(id.c_str(), gnr::CT_GEOMETRY, name.c_str(), gnr::SimpleOutputCallbacks::SE_UTF8,
                     gnr::SimpleOutputCallbacks::ALWAYS, &status);
        const std::string document = documentOf(c.size, c.closed);
        collada::DocumentFile file;
        ASSERT_EQ(::write(file.descriptor(), document.data(), document.size()), static_cast<ssize_t>(document.size()));
        try {
            // The block takes over a handle that has already been opened on the callbacks; from
            // here on, closing it is the block's task, also when copying fails.
            collada::DocumentBlock block(out, handle, id, name);
            block.copyFrom(file);
            EXPECT_EQ(block.close(nullptr, 0), gnr::STATUS_OK);
            // Reached only if nothing was thrown, so a row that should fail but did not is caught
            // here. The catch branch makes the opposite check.
            EXPECT_TRUE(c.ok);
            EXPECT_EQ(blockText(out.entities.at(0)), document);
            // Adding the chunk size less one before dividing rounds up, so a last partial chunk
            // counts as one write. With chunks of 1 MiB, for instance, 2.5 MiB would take three
            // writes.
            EXPECT_EQ(out.entities.at(0).byteWrites,
                      (c.size + collada::DocumentBlock::CHUNK_SIZE - 1) / collada::DocumentBlock::CHUNK_SIZE);
        } catch (const gnrx::StatusException& e) {
            EXPECT_FALSE(c.ok);
            // Both kinds of failure end in the same status and the same log text; the status
            // returned by the receiver does not reach the caller.
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODE_FAILED);
            EXPECT_TRUE(out.entities.at(0).closed);
            EXPECT_EQ(log.at(gnr::LOG_ERROR).at(0), L"Encoder 'test.collada' : failed to write file/block 'doc.dae'.");
        }
    }
    EXPECT_EQ(temporary.entries(), 0u);
}

TEST(ColladaDocumentPipe, HandsOnTheWholeDocumentInOrderWhileItIsWritten) {
    // Several times the pipe's size, written in pieces of uneven sizes by name as the stream
    // writer does, passed on between pieces and at the end; a writing end left open elsewhere
    // (a child's inherited descriptor) does not hold up the end; a failing write and an
    // incomplete document close the block and fail with the block's text.
    ScopedTemporaryFolder temporary;
    const std::wstring id = L"test.collada", name = L"doc.dae";
    struct Case {
        const char* what;
        bool closed;
        bool strayEnd;
        gnr::Status writeStatus;
        bool ok;
    };
    const Case cases[] = {
        {"whole", true, false, gnr::STATUS_OK, true},
        {"a writing end left open", true, true, gnr::STATUS_OK, true},
        {"no closing root tag", false, false, gnr::STATUS_OK, false},
        {"a failing write", true, false, gnr::STATUS_ILLEGAL_VALUE, false},
    };
    // The numbers run 0, 7919, 15838 and so on, wrapping at 100003, so that i = 13 gives 2944.
    // Neighbouring stretches differ, and a piece that was lost, doubled or swapped changes the
    // text, which a uniform filler would hide.
    std::string document;
    for (std::size_t i = 0; document.size() < (9u << 20); ++i)
        document += std::to_string(i * 7919u % 100003u) + (i % 17 == 0 ? "\n" : " ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The incomplete variant breaks off inside the closing tag, as a document cut short would.
        const std::string text = document + (c.closed ? "</COLLADA>\n" : "</COLL");
        RecordingCallbacks out;
        LogRecorder log;
        if (c.writeStatus != gnr::STATUS_OK)
            out.writeStatus[name] = c.writeStatus;
        gnr::Status status = gnr::STATUS_OK;
        const std::uint64_t handle =
            out.open(id.c_str(), gnr::CT_GEOMETRY, name.c_str(), gnr::SimpleOutputCallbacks::SE_UTF8,
                     gnr::SimpleOutputCallbacks::ALWAYS, &status);
        // Declared outside the try block so that the descriptor can be closed after both the
        // normal and the failing path.
        int stray = -1;
        try {
            collada::DocumentBlock block(out, handle, id, name);
            collada::DocumentPipe pipe;
            {
                // The file closes itself at the end of this inner block, which flushes the
                // buffered rest before finish runs. It also closes if pass throws in the middle of
                // the loop.
                const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(pipe.path().c_str(), "wb"),
                                                                           &std::fclose);
                ASSERT_NE(file, nullptr);
                pipe.writerOpened();
                // The duplicate keeps the writing end open after fclose, so a reader waiting for
                // end of file would wait forever. In this row finish must recognise the end
                // without that signal.
                if (c.strayEnd)
                    stray = ::dup(::fileno(file.get()));
                // Piece sizes run 1, 4, 13, 40, 121, 364 and so on, and stay at or below 700001.
                // The step adds the old size before computing the new one, so no byte is skipped,
                // and the last piece is cut to what remains.
                for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece * 3 % 700001 + 1) {
                    const std::size_t n = std::min(piece, text.size() - at);
                    ASSERT_EQ(std::fwrite(text.data() + at, 1, n, file.get()), n);
                    // Passing on only after sizes divisible by 5, first at 40 and next at 3280,
                    // leaves irregular amounts waiting between the calls.
                    if (piece % 5 == 0)
                        pipe.pass(block);
                }
            }
            // Called only after the writer has closed its file, since bytes still held in its
            // buffer would otherwise be missing from the end.
            pipe.finish(block);
            EXPECT_EQ(block.close(nullptr, 0), gnr::STATUS_OK);
            EXPECT_TRUE(c.ok);
            EXPECT_EQ(blockText(out.entities.at(0)), text);
        } catch (const gnrx::StatusException& e) {
            EXPECT_FALSE(c.ok);
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODE_FAILED);
            EXPECT_TRUE(out.entities.at(0).closed);
            EXPECT_EQ(log.at(gnr::LOG_ERROR).at(0), L"Encoder 'test.collada' : failed to write file/block 'doc.dae'.");
        }
        // Closed in every round, so the leftover writing end of one row cannot affect the next.
        if (stray >= 0)
            ::close(stray);
    }
    EXPECT_EQ(temporary.entries(), 0u);
}

} // namespace
