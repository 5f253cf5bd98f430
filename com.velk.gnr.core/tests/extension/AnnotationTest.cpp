/*
 * Tests annotations and rule file infos: their XML text, the builder that assembles annotations,
 * and the behaviour of clones and index getters. One sample info feeds the XML, clone and getter
 * tests, so a change to it has to be followed in the literal XML and in the expected counts. The
 * XML is compared character by character, line breaks included. Annotations from the builder are
 * released by a smart pointer, while the clone test calls destroy itself.
 */
#include "ExtensionTestSupport.h"

#include "rulefile/AnnotationImpl.h"
#include "rulefile/RuleFileInfoImpl.h"

#include "gnrx/AnnotationBuilder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using exttest::xmlOf;

namespace {

using AnnotationPtr = std::unique_ptr<const gnr::Annotation, gnrx::GNRUtils::ObjectDestroyer>;

// An argument of another implementation: the builder copies it through its getters.
class ForeignArgument : public gnr::AnnotationArgument {
public:
    // Writes nothing and leaves size and status alone; the builder test reads this argument's
    // values through the getters only.
    const char* toXML(char* buffer, size_t*, gnr::Status*) const override { return buffer; }
    gnr::AnnotationArgumentType getType() const override { return gnr::AAT_BOOL; }
    const wchar_t* getKey() const override { return L"flag"; }
    bool getBool() const override { return true; }
    double getFloat() const override { return 0.0; }
    const wchar_t* getStr() const override { return L""; }
};

// Builds one attribute with a range, one rule with an annotated parameter and one rule without a
// return type. Entries are added as copies, so each has to be complete before its push_back.
core::RuleFileInfoImpl smallRuleFileInfo() {
    core::RuleFileInfoImpl info;
    core::RuleFileInfoImpl::EntryImpl height;
    height.setReturnType(gnr::AAT_FLOAT);
    height.setName(L"height");
    height.annotations().push_back(
        core::AnnotationImpl(L"@Range", {core::AnnotationArgumentImpl::makeFloat(L"", 0.0),
                                         core::AnnotationArgumentImpl::makeFloat(L"", 100.0)}));
    info.attributes().push_back(height);

    core::RuleFileInfoImpl::EntryImpl lot;
    lot.setReturnType(gnr::AAT_VOID);
    lot.setName(L"Lot");
    core::RuleFileInfoImpl::ParameterImpl h;
    h.setType(gnr::AAT_FLOAT);
    h.setName(L"h");
    h.annotations().push_back(core::AnnotationImpl(L"@Hidden"));
    lot.parameters().push_back(h);
    info.rules().push_back(lot);

    core::RuleFileInfoImpl::EntryImpl unset; // return type never set
    unset.setName(L"Unset");
    info.rules().push_back(unset);

    info.annotations().push_back(
        core::AnnotationImpl(L"@Version", {core::AnnotationArgumentImpl::makeString(L"", L"2.1")}));
    return info;
}

} // namespace

TEST(AnnotationArgumentXML, ByType) {
    struct Case {
        core::AnnotationArgumentImpl argument;
        std::string xml;
    };
    // An empty key leaves the key attribute out, whereas an empty text still gives an empty value
    // attribute. Floats are written with six significant digits, so 1/3 becomes 0.333333. Types
    // whose value has no text form give a question mark as value, and AAT_INT gets one as type
    // name too.
    const Case cases[] = {
        {core::AnnotationArgumentImpl::makeFloat(L"order", 2.5), R"(<argument type="float" key="order" value="2.5"/>)"},
        {core::AnnotationArgumentImpl::makeFloat(L"", 1.0 / 3.0), R"(<argument type="float" value="0.333333"/>)"},
        {core::AnnotationArgumentImpl::makeString(L"", L"x"), R"(<argument type="str" value="x"/>)"},
        {core::AnnotationArgumentImpl::makeString(L"k", L""), R"(<argument type="str" key="k" value=""/>)"},
        {core::AnnotationArgumentImpl::makeString(L"", L"it's a&b\\c"),
         R"(<argument type="str" value="it&apos;s a&amp;b\c"/>)"},
        {core::AnnotationArgumentImpl::makeBool(L"b", true), R"(<argument type="bool" key="b" value="true"/>)"},
        {core::AnnotationArgumentImpl::makeBool(L"", false), R"(<argument type="bool" value="false"/>)"},
        {core::AnnotationArgumentImpl(gnr::AAT_BOOL_ARRAY, L"", true, 1.0, L"s"),
         R"(<argument type="bool_array" value="?"/>)"},
        {core::AnnotationArgumentImpl(gnr::AAT_INT, L"", true, 1.0, L"s"), R"(<argument type="?" value="?"/>)"},
        {core::AnnotationArgumentImpl(gnr::AAT_VOID, L"", false, 0.0, L""), R"(<argument type="void" value="?"/>)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmlOf(c.argument), c.xml);
}

TEST(AnnotationXML, NameArgumentsAndBufferProtocol) {
    const core::AnnotationImpl annotation(L"@Group",
                                          {core::AnnotationArgumentImpl::makeString(L"name", L"General Settings"),
                                           core::AnnotationArgumentImpl::makeFloat(L"order", 0.0)});
    const std::string expected = R"(<annotation name="@Group"><arguments>)"
                                 R"(<argument type="str" key="name" value="General Settings"/>)"
                                 R"(<argument type="float" key="order" value="0"/>)"
                                 R"(</arguments></annotation>)";
    EXPECT_EQ(xmlOf(annotation), expected);

    // Seven characters and the terminator fit into 8 bytes. The size comes back as the full length
    // plus one for the terminator, so a caller can allocate that much and call again.
    char buffer[8];
    size_t size = sizeof(buffer);
    gnr::Status status = gnr::STATUS_OK;
    annotation.toXML(buffer, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_STREQ(buffer, "<annota");

    // Valid indices are 0 and 1; the first index past the end gives null.
    EXPECT_EQ(annotation.getArgument(2), nullptr);
    EXPECT_EQ(annotation.getNumArguments(), 2u);
}

TEST(AnnotationBuilder, BuildsCopiesAndResets) {
    gnrx::AnnotationBuilder builder;
    builder.setName(L"@Mixed");
    builder.addString(L"s", L"text");
    builder.addFloat(L"f", 1.5);
    builder.addBool(L"b", true);
    builder.addArgument(new ForeignArgument());
    // A null argument is skipped, which is why five add calls lead to four arguments.
    builder.addArgument(nullptr);

    // The order of these calls matters: create leaves the builder's contents in place, and
    // createAndReset clears them after building. The first two annotations are therefore equal,
    // and the third comes out blank.
    AnnotationPtr first(builder.create());
    AnnotationPtr second(builder.createAndReset());
    AnnotationPtr third(builder.createAndReset());

    for (const auto* annotation : {first.get(), second.get()}) {
        EXPECT_STREQ(annotation->getName(), L"@Mixed");
        ASSERT_EQ(annotation->getArgumentCount(), 4u);
        const gnr::AnnotationArgument* s = annotation->getArgument(0);
        EXPECT_EQ(s->getType(), gnr::AAT_STR);
        EXPECT_STREQ(s->getKey(), L"s");
        EXPECT_STREQ(s->getStr(), L"text");
        // Getters that do not fit the argument's type return a neutral value, here false and 0,
        // and do not try to convert the text.
        EXPECT_FALSE(s->getBool());
        EXPECT_EQ(s->getFloat(), 0.0);
        EXPECT_EQ(annotation->getArgument(1)->getType(), gnr::AAT_FLOAT);
        EXPECT_EQ(annotation->getArgument(1)->getFloat(), 1.5);
        EXPECT_STREQ(annotation->getArgument(1)->getStr(), L"");
        EXPECT_EQ(annotation->getArgument(2)->getType(), gnr::AAT_BOOL);
        EXPECT_TRUE(annotation->getArgument(2)->getBool());
        EXPECT_STREQ(annotation->getArgument(3)->getKey(), L"flag");
        EXPECT_TRUE(annotation->getArgument(3)->getBool());
    }
    // Each annotation has argument objects of its own, so destroying one annotation cannot leave
    // the other with dangling pointers.
    EXPECT_NE(first->getArgument(0), second->getArgument(0));
    EXPECT_STREQ(third->getName(), L"");
    EXPECT_EQ(third->getArgumentCount(), 0u);
    EXPECT_EQ(third->getArgument(0), nullptr);
}

TEST(AnnotationBuilder, SingleArgumentAnnotations) {
    AnnotationPtr none(gnrx::AnnotationBuilder::createAnnotation(L"@Hidden"));
    // A pointer to wide characters converts to bool more readily than to a string class, so
    // without a matching overload this call would quietly produce a bool argument.
    AnnotationPtr text(gnrx::AnnotationBuilder::createAnnotation(L"@Label", L"", L"Label text"));
    AnnotationPtr number(gnrx::AnnotationBuilder::createAnnotation(L"@Order", L"", 3.0));
    AnnotationPtr flag(gnrx::AnnotationBuilder::createAnnotation(L"@PerLayer", L"layerDefault", false));

    EXPECT_EQ(none->getArgumentCount(), 0u);
    ASSERT_EQ(text->getArgumentCount(), 1u);
    EXPECT_EQ(text->getArgument(0)->getType(), gnr::AAT_STR); // a text literal stays a text
    EXPECT_STREQ(text->getArgument(0)->getStr(), L"Label text");
    EXPECT_EQ(number->getArgument(0)->getType(), gnr::AAT_FLOAT);
    EXPECT_EQ(number->getArgument(0)->getFloat(), 3.0);
    EXPECT_EQ(flag->getArgument(0)->getType(), gnr::AAT_BOOL);
    EXPECT_STREQ(flag->getArgument(0)->getKey(), L"layerDefault");
    EXPECT_FALSE(flag->getArgument(0)->getBool());
}

TEST(RuleFileInfoXML, EmptyInfo) {
    const core::RuleFileInfoImpl info;
    // The line breaks are part of the format: one after the opening and one after the closing
    // annotations tag, even for an empty list, and none inside attributes or rules.
    EXPECT_EQ(xmlOf(info), "<rulefileinfo><attributes></attributes><rules></rules>"
                           "<annotations>\n</annotations>\n</rulefileinfo>");
}

TEST(RuleFileInfoXML, SmallInfo) {
    const core::RuleFileInfoImpl info = smallRuleFileInfo();
    // An entry carries its parameters and annotations blocks even when they are empty, and an
    // unset return type is written as a question mark, so the entry is not dropped.
    const std::string expected =
        "<rulefileinfo><attributes>"
        R"(<entry returntype="float" name="height"><parameters></parameters>)"
        "<annotations>\n"
        R"(<annotation name="@Range"><arguments><argument type="float" value="0"/>)"
        R"(<argument type="float" value="100"/></arguments></annotation>)"
        "</annotations>\n</entry>"
        "</attributes><rules>"
        R"(<entry returntype="void" name="Lot"><parameters><parameter type="float" name="h">)"
        "<annotations>\n"
        R"(<annotation name="@Hidden"><arguments></arguments></annotation>)"
        "</annotations>\n</parameter></parameters><annotations>\n</annotations>\n</entry>"
        "<entry returntype=\"?\" name=\"Unset\"><parameters></parameters><annotations>\n</annotations>\n</entry>"
        "</rules><annotations>\n"
        R"(<annotation name="@Version"><arguments><argument type="str" value="2.1"/></arguments></annotation>)"
        "</annotations>\n</rulefileinfo>";
    EXPECT_EQ(xmlOf(info), expected);

    // A null buffer with size 0 asks only for the space needed. The answer includes the
    // terminator, and the status reports truncation because the text did not fit.
    size_t size = 0;
    gnr::Status status = gnr::STATUS_OK;
    info.toXML(nullptr, &size, &status);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
}

TEST(RuleFileInfo, CloneOutlivesItsSourceWithoutWorkingFields) {
    auto* source = new core::RuleFileInfoImpl(smallRuleFileInfo());
    source->rules()[0].order = 1.0;
    source->rules()[0].groupOrder = 2.0;
    source->rules()[0].groupName = L"g";
    // The text is taken now because source is destroyed before the comparison. It must match the
    // clone's although the working fields differ, so those fields do not show up in the XML.
    const std::string sourceXML = xmlOf(*source);

    const core::RuleFileInfoImpl* clone = source->clone();
    source->destroy();

    EXPECT_EQ(xmlOf(*clone), sourceXML);
    ASSERT_EQ(clone->getRuleCount(), 2u);
    // The type returned by getRule is the public interface, and the cast gives access to the
    // working fields of the implementation.
    const auto* lot = dynamic_cast<const core::RuleFileInfoImpl::EntryImpl*>(clone->getRule(0));
    ASSERT_NE(lot, nullptr);
    // The clone starts with default working fields, where the largest double stands for an order
    // that was not set; names, types and annotations are copied.
    EXPECT_EQ(lot->order, std::numeric_limits<double>::max());
    EXPECT_EQ(lot->groupOrder, std::numeric_limits<double>::max());
    EXPECT_EQ(lot->groupName, L"");
    EXPECT_STREQ(lot->getParameter(0)->getName(), L"h");
    EXPECT_EQ(lot->getParameter(0)->getType(), gnr::AAT_FLOAT);
    EXPECT_STREQ(clone->getAnnotation(0)->getArgument(0)->getStr(), L"2.1");
    clone->destroy();
}

TEST(RuleFileInfo, NewEntriesAndIndexGetters) {
    const core::RuleFileInfoImpl info = smallRuleFileInfo();
    const core::RuleFileInfoImpl::EntryImpl fresh;
    const core::RuleFileInfoImpl::ParameterImpl parameter;
    EXPECT_EQ(fresh.getReturnType(), gnr::AAT_UNKNOWN);
    EXPECT_EQ(parameter.getType(), gnr::AAT_UNKNOWN);
    EXPECT_EQ(fresh.order, std::numeric_limits<double>::max());

    EXPECT_EQ(info.getAttributeCount(), 1u);
    EXPECT_EQ(info.getAttribute(1), nullptr);
    EXPECT_EQ(info.getRule(2), nullptr);
    // The largest size_t catches a range check written as index + 1 <= count, where the sum wraps
    // round to 0 and would pass.
    EXPECT_EQ(info.getRule(static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(info.getAnnotation(1), nullptr);
    const gnr::RuleFileInfo::Entry* lot = info.getRule(0);
    EXPECT_EQ(lot->getParameter(1), nullptr);
    // The annotation of this rule sits on its parameter and not on the rule itself, so index 0 is
    // already past the end.
    EXPECT_EQ(lot->getAnnotation(0), nullptr);
    EXPECT_EQ(lot->getParameter(0)->getAnnotationCount(), 1u);
    EXPECT_EQ(lot->getParameter(0)->getAnnotation(1), nullptr);
}
