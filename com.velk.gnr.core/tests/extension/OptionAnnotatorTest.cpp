/*
 * Checks the helpers that describe encoder options: annotations attached to option keys, enum
 * tables, file extension lists and boolean texts. The annotation tests follow one path: a builder
 * receives a default option "k", an annotator adds annotations to that builder, and the finished
 * encoder info is read back and compared. The annotator works on the builder it was given, so all
 * annotating comes before create. The remaining tests use tables of inputs and need no shared
 * state.
 */
#include "ExtensionTestSupport.h"

#include "gnrx/BoolFromString.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/FileExtensions.h"
#include "gnrx/StringEnum.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using exttest::makeMap;

namespace {

using InfoPtr = std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer>;

// An expected annotation argument. Fields that the type does not use keep their neutral values,
// because the comparison looks at all of them.
struct Arg {
    gnr::AnnotationArgumentType type;
    std::wstring key;
    bool b = false;
    double f = 0.0;
    std::wstring s;
};

Arg str(const std::wstring& key, const std::wstring& value) {
    return {gnr::AAT_STR, key, false, 0.0, value};
}
Arg flt(const std::wstring& key, double value) {
    return {gnr::AAT_FLOAT, key, false, value, L""};
}
Arg bln(const std::wstring& key, bool value) {
    return {gnr::AAT_BOOL, key, value, 0.0, L""};
}

// Ids match positions here, which the StringEnum tests rely on: removing or picking entries is
// what breaks that match.
const gnrx::StringEnum::PodItem kModes[] = {
    {0, L"none", L"No handling"},
    {1, L"some", L"Some handling"},
    {2, L"all", L"All of it"},
};

// The option "k" has to exist before it can be annotated, since a non-empty annotation on an
// unknown key throws.
std::unique_ptr<gnrx::EncoderInfoBuilder> builderWithOption() {
    auto builder = std::make_unique<gnrx::EncoderInfoBuilder>();
    builder->setDefaultOptions(makeMap([](gnr::AttributeMapBuilder& b) { b.setFloat(L"k", 1.0); }));
    return builder;
}

// A failed ASSERT leaves only this helper, not the calling test. The count is asserted before the
// loop so that getArgument is not called past the end.
void expectAnnotation(const gnr::Annotation* annotation, const std::wstring& name, const std::vector<Arg>& args) {
    ASSERT_NE(annotation, nullptr);
    EXPECT_EQ(annotation->getName(), name);
    ASSERT_EQ(annotation->getArgumentCount(), args.size()) << name.size();
    for (size_t i = 0; i < args.size(); ++i) {
        const gnr::AnnotationArgument* a = annotation->getArgument(i);
        EXPECT_EQ(a->getType(), args[i].type);
        EXPECT_EQ(a->getKey(), args[i].key);
        // The value fields are compared whatever the type, so a string argument must also report
        // false and 0.0.
        EXPECT_EQ(a->getBool(), args[i].b);
        EXPECT_EQ(a->getFloat(), args[i].f);
        EXPECT_EQ(a->getStr(), args[i].s);
    }
}

} // namespace

TEST(EncodeOptionsAnnotator, EachOperationMakesItsAnnotation) {
    // The enumerants case captures this table by reference, so it must stay alive until the cases
    // have run.
    const gnrx::StringEnum modes(kModes);
    struct Case {
        std::function<void(gnrx::EncodeOptionsAnnotator&)> annotate;
        std::wstring name;
        std::vector<Arg> args;
    };
    // A range uses the positions "0" and "1" as argument keys, while an enum range uses the values
    // as keys and the descriptions as strings. The per-layer rows check overload choice: a wide
    // literal must arrive as a string although a pointer also converts to bool, and the integer 3
    // must arrive as the float 3.0.
    const std::vector<Case> cases = {
        {[](auto& a) { a.setLabel(L"k", L"Size"); }, L"@Label", {str(L"", L"Size")}},
        {[](auto& a) { a.setDescription(L"k", L"How big"); }, L"@Description", {str(L"", L"How big")}},
        {[](auto& a) { a.setOrder(L"k", 2.0); }, L"@Order", {flt(L"", 2.0)}},
        {[](auto& a) { a.setGroup(L"k", L"General", 1.0); }, L"@Group", {str(L"name", L"General"), flt(L"order", 1.0)}},
        {[](auto& a) { a.setRange(L"k", -1.0, 5.0); }, L"@Range", {flt(L"0", -1.0), flt(L"1", 5.0)}},
        {[&modes](auto& a) { a.setEnumerants(L"k", modes); },
         L"@Range",
         {str(L"none", L"No handling"), str(L"some", L"Some handling"), str(L"all", L"All of it")}},
        {[](auto& a) { a.setEnumerants(L"k", gnrx::StringEnum()); }, L"@Range", {}},
        {[](auto& a) { a.flagAsPoint2D(L"k"); }, L"@Point2D", {}},
        {[](auto& a) { a.flagAsPoint3D(L"k"); }, L"@Point3D", {}},
        {[](auto& a) { a.flagAsHidden(L"k"); }, L"@Hidden", {}},
        {[](auto& a) { a.flagAsMandatory(L"k"); }, L"@Mandatory", {}},
        {[](auto& a) { a.flagAsPerLayer(L"k", std::wstring(L"layer")); },
         L"@PerLayer",
         {str(L"layerDefault", L"layer")}},
        {[](auto& a) { a.flagAsPerLayer(L"k", L"literal"); }, L"@PerLayer", {str(L"layerDefault", L"literal")}},
        {[](auto& a) { a.flagAsPerLayer(L"k", true); }, L"@PerLayer", {bln(L"layerDefault", true)}},
        {[](auto& a) { a.flagAsPerLayer(L"k", 0.5); }, L"@PerLayer", {flt(L"layerDefault", 0.5)}},
        {[](auto& a) { a.flagAsPerLayer(L"k", 3); }, L"@PerLayer", {flt(L"layerDefault", 3.0)}},
    };
    for (const auto& c : cases) {
        // A new builder for each case keeps the expected annotation count at one.
        auto builder = builderWithOption();
        gnrx::EncodeOptionsAnnotator annotator(*builder);
        c.annotate(annotator);
        InfoPtr info(builder->create());
        // Starting from an error value proves that getAnnotationCount itself writes STATUS_OK.
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        EXPECT_EQ(info->getAnnotationCount(L"k", &status), 1u) << c.name.size();
        EXPECT_EQ(status, gnr::STATUS_OK);
        expectAnnotation(info->getAnnotation(L"k", 0), c.name, c.args);
    }
}

TEST(EncodeOptionsAnnotator, EmptyTextsAttachNothingAndUnknownKeysThrow) {
    auto builder = builderWithOption();
    gnrx::EncodeOptionsAnnotator annotator(*builder);
    // An empty text returns without complaint even for an unknown key, so callers can pass
    // optional texts straight through.
    EXPECT_NO_THROW(annotator.setLabel(L"unknown", L""));
    EXPECT_NO_THROW(annotator.setDescription(L"unknown", L""));
    annotator.setLabel(L"k", L"");
    EXPECT_THROW(annotator.setLabel(L"unknown", L"Label"), std::invalid_argument);
    EXPECT_THROW(annotator.setGroup(L"unknown", L"G", 0.0), std::invalid_argument);
    // A refused group leaves the annotator's own builder empty for the next call.
    annotator.setRange(L"k", 0.0, 1.0);

    InfoPtr info(builder->create());
    // The refused calls must leave no trace under the unknown key, and "k" holds only the range
    // because its empty label added nothing.
    EXPECT_EQ(info->getAnnotationCount(L"unknown"), 0u);
    ASSERT_EQ(info->getAnnotationCount(L"k"), 1u);
    expectAnnotation(info->getAnnotation(L"k", 0), L"@Range", {flt(L"0", 0.0), flt(L"1", 1.0)});
}

TEST(EncodeOptionsAnnotator, OptionAnnotatorChainsAndKeepsEveryAnnotation) {
    auto builder = builderWithOption();
    gnrx::EncodeOptionsAnnotator annotator(*builder);
    const std::wstring key = L"k";
    auto option = annotator.option(key);
    // The copy writes to the same builder as the original, so their annotations end up in one list
    // in call order.
    auto copy = option;
    // A second order does not replace the first; both are kept, which with the label and the
    // hidden flag makes four.
    option.setOrder(1.0).setOrder(2.0);
    copy.setLabel(L"Size").flagAsHidden();

    InfoPtr info(builder->create());
    ASSERT_EQ(info->getAnnotationCount(L"k"), 4u);
    expectAnnotation(info->getAnnotation(L"k", 0), L"@Order", {flt(L"", 1.0)});
    expectAnnotation(info->getAnnotation(L"k", 1), L"@Order", {flt(L"", 2.0)});
    expectAnnotation(info->getAnnotation(L"k", 2), L"@Label", {str(L"", L"Size")});
    expectAnnotation(info->getAnnotation(L"k", 3), L"@Hidden", {});
}

// While ids equal positions, an id can serve directly as an index; otherwise it has to be searched
// for. Lookups must give the same results in both states.
TEST(StringEnum, IdEqualsIndexFlagThroughAddsAndRemovals) {
    gnrx::StringEnum table(kModes);
    EXPECT_TRUE(table.idEqualsIndex());
    // Ids just outside either end give null from the C string lookup instead of throwing.
    EXPECT_EQ(table.getCValueById(3), nullptr);
    EXPECT_EQ(table.getCValueById(-1), nullptr);
    EXPECT_STREQ(table.getCValueById(2), L"all");
    EXPECT_EQ(table[1], L"some");

    gnrx::StringEnum removeLast(kModes);
    // Removing the last entry leaves ids 0 and 1 at positions 0 and 1, so the flag holds. Removing
    // the same id again reports false.
    EXPECT_TRUE(removeLast.removeItem(2));
    EXPECT_TRUE(removeLast.idEqualsIndex());
    EXPECT_FALSE(removeLast.removeItem(2));

    gnrx::StringEnum removeMiddle(kModes);
    // Ids 0 and 2 now sit at positions 0 and 1. Using id 2 as an index would run past the end, and
    // id 1 as an index would wrongly find "all".
    EXPECT_TRUE(removeMiddle.removeItem(1));
    EXPECT_FALSE(removeMiddle.idEqualsIndex());
    EXPECT_EQ(removeMiddle.getValueById(2), L"all"); // found by search now
    EXPECT_EQ(removeMiddle.getCValueById(1), nullptr);
    EXPECT_FALSE(removeMiddle.removeItem(1));
    EXPECT_TRUE(removeMiddle.removeItem(2));

    gnrx::StringEnum grown;
    // An empty table counts as matching, and it keeps the flag as long as each added id equals its
    // new position.
    EXPECT_TRUE(grown.idEqualsIndex());
    grown.addItem(0, L"a", L"A");
    grown.addItem(1, L"b", L"B");
    EXPECT_TRUE(grown.idEqualsIndex());
    // Id 5 lands at position 2, which clears the flag; emptying the table sets it again.
    grown.addItem(5, L"f", L"F");
    EXPECT_FALSE(grown.idEqualsIndex());
    EXPECT_EQ(grown.getValueById(5), L"f");
    grown.removeAllItems();
    EXPECT_TRUE(grown.idEqualsIndex());
    EXPECT_EQ(grown.size(), 0u);
}

TEST(StringEnum, SubsetKeepsTheSourceOrder) {
    const gnrx::StringEnum source(kModes);
    // The ids are neither sorted nor unique. The subset still lists 0 before 2 and holds 2 once,
    // so id 2 moves to position 1 and the flag is false.
    const int ids[] = {2, 0, 2};
    const gnrx::StringEnum subset(source, ids);
    ASSERT_EQ(subset.size(), 2u);
    EXPECT_EQ(subset.beginItems()->id, 0);
    EXPECT_EQ((subset.beginItems() + 1)->id, 2);
    EXPECT_EQ((subset.beginItems() + 1)->label, L"All of it");
    EXPECT_FALSE(subset.idEqualsIndex());
    EXPECT_EQ(subset.getValueById(2), L"all");
}

TEST(StringEnum, LookUpByValueAndInvalidId) {
    const gnrx::StringEnum table(kModes);
    EXPECT_EQ(table.getIdByValue(L"some"), 1);
    EXPECT_EQ(table.getIdByValue(std::wstring(L"all")), 2);
    // Values match only as a whole and with the same case; a miss and a null pointer both give -1.
    EXPECT_EQ(table.getIdByValue(L"Some"), -1);
    EXPECT_EQ(table.getIdByValue(L"som"), -1);
    EXPECT_EQ(table.getIdByValue(static_cast<const wchar_t*>(nullptr)), -1);
    for (const int id : {3, -1}) {
        try {
            // Unlike getCValueById, which gives null, this lookup throws for an unknown id.
            table.getValueById(id);
            FAIL() << id;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid enum id");
        }
    }
    EXPECT_THROW(table[7], std::invalid_argument);
}

TEST(FileExtensions, ItemsJoinedTextAndLookUp) {
    const gnrx::FileExtensions none;
    EXPECT_EQ(none.toString(), L"");
    // Every extension is followed by a semicolon, including the last one, so a single entry also
    // ends in one.
    const gnrx::FileExtensions one(std::wstring(L".obj"));
    EXPECT_EQ(one.toString(), L".obj;");
    const gnrx::FileExtensions two(std::vector<std::wstring>{L".a", L".b"});
    EXPECT_EQ(two.toString(), L".a;.b;");
    EXPECT_TRUE(two.contains(L".a"));
    EXPECT_FALSE(two.contains(L".A"));
    EXPECT_EQ(two.item(1), L".b");
    try {
        // Two items have the indexes 0 and 1, so 2 is the first index out of range.
        two.item(2);
        FAIL();
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "extension list index is out of range");
    }
    gnrx::FileExtensions assigned;
    assigned = two;
    EXPECT_EQ(assigned.toString(), L".a;.b;");
    // An extension without its leading dot is refused on construction.
    EXPECT_THROW(gnrx::FileExtensions(std::wstring(L"obj")), std::invalid_argument);
}

TEST(BoolFromString, AcceptsOneYesAndTrueInAnyCase) {
    struct Case {
        const char* text;
        bool expected;
    };
    // The text must match as a whole: "yes " with a trailing space is false, as are "on", "2" and
    // the empty text.
    const Case cases[] = {{"TRUE", true}, {"Yes", true}, {"1", true},     {"true", true}, {"on", false},
                          {"2", false},   {"", false},   {"yes ", false}, {"tRuE", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(gnrx::boolFromString(std::string(c.text)) != 0, c.expected) << c.text;
        // The texts are plain ASCII, so widening them character by character gives the same text
        // for the wide overload.
        const std::string narrow(c.text);
        EXPECT_EQ(gnrx::boolFromString(std::wstring(narrow.begin(), narrow.end())) != 0, c.expected) << c.text;
    }
    // Only ASCII letters are folded.
    EXPECT_EQ(gnrx::boolFromString(std::wstring(L"TRU\u00c9")), 0);
}
