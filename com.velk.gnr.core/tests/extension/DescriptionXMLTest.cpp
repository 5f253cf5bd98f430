/*
 * Checks the XML that encoder, decoder and rule file descriptions write about themselves, mostly
 * by comparing exact text. Encoder infos are put together by a builder and an annotator, decoder
 * and rule file infos directly from their implementation classes, and xmlOf turns each into a
 * string. Two tests swap the global locale first, to show that numbers keep their plain form.
 * Where a hash map decides the order, the entries are compared as a set, and the annotation groups
 * by the key order the info reports. Further tests cover the buffer protocol, escaping and content
 * types out of range.
 */
#include "ExtensionTestSupport.h"

#include "extension/DecoderInfoImpl.h"
#include "extension/EncoderInfoImpl.h"
#include "rulefile/AnnotationImpl.h"
#include "rulefile/RuleFileInfoImpl.h"

#include "gnrx/AnnotationBuilder.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <locale>
#include <memory>
#include <string>
#include <vector>

using exttest::makeMap;
using exttest::xmlOf;

namespace {

using InfoPtr = std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer>;

// A decimal comma and grouping by thousands: numbers in XML must not notice it.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The single character of value 3 asks for groups of three digits, so a stream with this
    // locale prints 1000 as 1.000 and 2.5 as 2,5.
    std::string do_grouping() const override { return "\3"; }
};

// Replaces the global locale for one scope. The destructor puts the old one back even when an
// ASSERT leaves the test early, so later tests in the process are not affected.
class GlobalLocaleGuard {
public:
    // std::locale::global returns the locale it replaces, so setting and saving happen in one
    // step.
    explicit GlobalLocaleGuard(const std::locale& locale) : mSaved(std::locale::global(locale)) {}
    ~GlobalLocaleGuard() { std::locale::global(mSaved); }

private:
    std::locale mSaved;
};

// Sets both maps before annotating, since the annotations refer to their keys. The values are
// picked so that the XML shows a case of each kind: int, float and bool options, annotated keys
// and one without annotations.
InfoPtr smallEncoderInfo() {
    gnrx::EncoderInfoBuilder builder;
    builder.setID(L"com.test.Enc");
    builder.setName(L"Test Encoder");
    builder.setDescription(L"Writes tests.");
    builder.setType(gnr::CT_GEOMETRY);
    builder.setExtensions(gnrx::FileExtensions(std::vector<std::wstring>{L".a", L".b"}));
    builder.setIcon("iVBORw0KGgo=");
    builder.setDefaultOptions(makeMap([](gnr::AttributeMapBuilder& b) {
        b.setInt(L"level", 3);
        b.setFloat(L"scale", 2.5);
        b.setBool(L"plain", false); // no annotations: no group
    }));
    builder.setInitialShapeAttributes(makeMap([](gnr::AttributeMapBuilder& b) { b.setString(L"/enc/name", L"x"); }));
    gnrx::EncodeOptionsAnnotator annotator(builder);
    // Gives the key two annotations; the expected text lists them in the order of these calls.
    annotator.option(L"level").setOrder(1.0).setGroup(L"General", 0.0);
    annotator.option(L"scale").setRange(0.0, 10.0).setLabel(L"Scale");
    // Becomes an @Hidden annotation whose arguments element is present but empty.
    annotator.flagAsHidden(L"/enc/name");
    return InfoPtr(builder.create());
}

// Expected annotation block of one default option. The blocks are kept apart by key because their
// order in the XML is known only at run time.
std::string group(const std::wstring& key) {
    if (key == L"level")
        return "\t<annotations key=\"level\">\n"
               "\t\t<annotation name=\"@Order\"><arguments><argument type=\"float\" value=\"1\"/></arguments>"
               "</annotation>\n"
               "\t\t<annotation name=\"@Group\"><arguments><argument type=\"str\" key=\"name\" value=\"General\"/>"
               "<argument type=\"float\" key=\"order\" value=\"0\"/></arguments></annotation>\n"
               "\t</annotations>\n";
    if (key == L"scale")
        return "\t<annotations key=\"scale\">\n"
               "\t\t<annotation name=\"@Range\"><arguments><argument type=\"float\" key=\"0\" value=\"0\"/>"
               "<argument type=\"float\" key=\"1\" value=\"10\"/></arguments></annotation>\n"
               "\t\t<annotation name=\"@Label\"><arguments><argument type=\"str\" value=\"Scale\"/></arguments>"
               "</annotation>\n"
               "\t</annotations>\n";
    // A key without annotations, here "plain", contributes no text at all, not even an empty
    // group.
    return "";
}

} // namespace

TEST(EncoderInfoXML, SmallInfoIsWrittenExactly) {
    // Set before the XML is written, so a writer that used the global locale would give a merit of
    // 1.000 and a scale of 2,5. The locale object owns the new facet and deletes it.
    GlobalLocaleGuard locale(std::locale(std::locale::classic(), new CommaNumpunct));
    InfoPtr info = smallEncoderInfo();
    const std::string xml = xmlOf(*info);

    // The part with a fixed order. The initial shape attributes have a single entry and get no
    // "_state" line, unlike the default options further down.
    const std::string head =
        "<EncoderInfo>"
        "\n\t<ID>com.test.Enc</ID>"
        "\n\t<Type>CT_GEOMETRY</Type>"
        "\n\t<Name>Test Encoder</Name>"
        "\n\t<Description>Writes tests.</Description>"
        "\n\t<Extensions>.a;.b;</Extensions>"
        "\n\t<Merit>1000</Merit>"
        "\n\t<Icon>iVBORw0KGgo=</Icon>"
        "\n<InitialShapeAttributes>\n"
        "<attributable>\n\t<attribute key=\"/enc/name\" value=\"x\" type=\"str\"/>\n</attributable>"
        "<annotations>\n"
        "\t<annotations key=\"/enc/name\">\n"
        "\t\t<annotation name=\"@Hidden\"><arguments></arguments></annotation>\n"
        "\t</annotations>\n"
        "</annotations>\n"
        "\n</InitialShapeAttributes>\n"
        "\n<DefaultOptions>\n";
    // The comparisons below start at head.size(), so a wrong head ends the test here.
    ASSERT_EQ(xml.substr(0, head.size()), head);

    // The entries come in the hash order of a fresh map: compare them as a set.
    const std::multiset<std::string> entries = {
        "\n\t<attribute key=\"level\" value=\"3\" type=\"int\"/>",
        "\n\t<attribute key=\"scale\" value=\"2.5\" type=\"float\"/>",
        "\n\t<attribute key=\"plain\" value=\"false\" type=\"bool\"/>",
        "\n\t<attribute key=\"level_state\" value=\"ENABLED\" type=\"str\"/>",
        "\n\t<attribute key=\"scale_state\" value=\"ENABLED\" type=\"str\"/>",
        "\n\t<attribute key=\"plain_state\" value=\"ENABLED\" type=\"str\"/>",
    };
    // Searching from the end of the head leaves out the initial shape attribute. Three options
    // give six lines, since each has a second entry under its key plus "_state".
    EXPECT_EQ(exttest::attributeLines(xml, head.size()), entries);

    // Annotation groups follow the default options' key list.
    size_t count = 0;
    // The order of this list is not known in advance, but the XML writer must use the same one, so
    // the expected tail is built from it.
    const wchar_t* const* keyList = info->getDefaultOptionKeys(&count);
    const auto keys = exttest::keysOf(keyList, count);
    std::string tail = "\n</attributable><annotations>\n";
    for (const auto& key : keys)
        tail += group(key);
    tail += "</annotations>\n\n</DefaultOptions>\n</EncoderInfo>";
    // A shorter text would make the subtraction below wrap around and substr throw, hiding the
    // real difference.
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail);
}

TEST(EncoderInfoXML, BufferProtocol) {
    InfoPtr info = smallEncoderInfo();
    const std::string xml = xmlOf(*info);

    // First step of the protocol: no buffer and a size of 0, just to learn how many bytes are
    // needed.
    size_t size = 0;
    gnr::Status status = gnr::STATUS_OK;
    info->toXML(nullptr, &size, &status);
    // The reported size counts the terminating zero, hence one more than the number of characters.
    EXPECT_EQ(size, xml.size() + 1);

    std::vector<char> buffer(xml.size(), 'x'); // one byte short
    // The size is input and output at once, so it has to be set to the capacity again before each
    // call.
    size = buffer.size();
    EXPECT_EQ(info->toXML(buffer.data(), &size, &status), buffer.data());
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    // A truncated call still reports the full size needed, so the caller can allocate and ask
    // again.
    EXPECT_EQ(size, xml.size() + 1);
    // The buffer has room for xml.size() bytes; one goes to the zero, so the last character of the
    // XML is missing. Reading it as a C string also proves that the zero was written.
    EXPECT_EQ(std::string(buffer.data()), xml.substr(0, xml.size() - 1));

    // Refilled with 'x' and one byte longer, so that nothing left from the truncated call can
    // satisfy the comparison.
    buffer.assign(xml.size() + 1, 'x');
    size = buffer.size();
    info->toXML(buffer.data(), &size, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(std::string(buffer.data()), xml);
}

TEST(EncoderInfoXML, ContentTypeOutOfRangeIsAFailureStatus) {
    // One value above the valid range and one below it. The builder accepts both; the failure
    // comes when the XML is written.
    for (const int type : {14, -1}) {
        gnrx::EncoderInfoBuilder builder;
        builder.setType(static_cast<gnr::ContentType>(type));
        InfoPtr info(builder.create());
        // Created anew for each value, so the count of error lines covers one toXML call.
        exttest::RecordingHandler log;
        // The recognisable content shows that a failing call writes nothing into the caller's
        // buffer.
        char buffer[64] = "untouched";
        size_t size = sizeof(buffer);
        gnr::Status status = gnr::STATUS_OK;
        EXPECT_EQ(info->toXML(buffer, &size, &status), buffer);
        EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR) << type;
        EXPECT_STREQ(buffer, "untouched");
        const auto errors = log.lines(gnr::LOG_ERROR);
        // Guards the access to errors[0] and requires that the failure is logged once, not at
        // several levels.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], L"EncoderInfoImpl::toXML failed, exception caught: 'content type is out of range'");
    }
}

TEST(EncoderInfoXML, ContentTypeNames) {
    struct Case {
        gnr::ContentType type;
        const char* element;
    };
    const Case cases[] = {{gnr::CT_UNDEFINED, "<Type>CT_UNDEFINED</Type>"},
                          {gnr::CT_SRLPRINT, "<Type>CT_SRLPRINT</Type>"},
                          {gnr::CT_TABLE, "<Type>CT_TABLE</Type>"}};
    // The type element must carry the enumerator's name, not its number.
    for (const auto& c : cases) {
        gnrx::EncoderInfoBuilder builder;
        builder.setType(c.type);
        InfoPtr info(builder.create());
        EXPECT_NE(xmlOf(*info).find(c.element), std::string::npos) << c.element;
    }
}

// Puts an ampersand into each kind of text that passes through the writers: elements, option keys
// and values, state keys, annotation names and arguments, and rule names.
TEST(DescriptionXML, AmpersandIsEscapedOnceEverywhere) {
    gnrx::EncoderInfoBuilder builder;
    builder.setID(L"A&B");
    builder.setName(L"N&");
    builder.setDescription(L"D&");
    builder.setDefaultOptions(makeMap([](gnr::AttributeMapBuilder& b) { b.setString(L"k&", L"v&"); }));
    gnrx::AnnotationBuilder annotation;
    annotation.setName(L"@L&");
    annotation.addString(L"a&k", L"s&");
    // The key has to exist in the default options set above, because the builder refuses
    // annotations for unknown keys.
    builder.addAnnotation(L"k&", annotation.createAndReset());
    InfoPtr info(builder.create());
    const std::string xml = xmlOf(*info);
    for (const char* expected :
         {"<ID>A&amp;B</ID>", "<Name>N&amp;</Name>", "<Description>D&amp;</Description>",
          "key=\"k&amp;\" value=\"v&amp;\"", "key=\"k&amp;_state\"", "<annotations key=\"k&amp;\">",
          "<annotation name=\"@L&amp;\">", "<argument type=\"str\" key=\"a&amp;k\" value=\"s&amp;\"/>"})
        EXPECT_NE(xml.find(expected), std::string::npos) << expected;
    // Text escaped by two layers in turn would read "&amp;amp;": the first makes "&amp;" of "&"
    // and the second escapes its ampersand again.
    EXPECT_EQ(xml.find("&amp;amp;"), std::string::npos);

    core::RuleFileInfoImpl ruleFile;
    core::RuleFileInfoImpl::EntryImpl entry;
    entry.setName(L"e&");
    core::RuleFileInfoImpl::ParameterImpl parameter;
    parameter.setName(L"p&");
    // push_back takes a copy, so the parameter must have its name before it is added, and the
    // entry its parameters before it joins the rule file.
    entry.parameters().push_back(parameter);
    ruleFile.rules().push_back(entry);
    const std::string ruleXML = xmlOf(ruleFile);
    EXPECT_NE(ruleXML.find("name=\"e&amp;\""), std::string::npos);
    EXPECT_NE(ruleXML.find("name=\"p&amp;\""), std::string::npos);
    EXPECT_EQ(ruleXML.find("&amp;amp;"), std::string::npos);
}

TEST(DecoderInfoXML, WrittenExactly) {
    GlobalLocaleGuard locale(std::locale(std::locale::classic(), new CommaNumpunct));
    // A null icon leaves out the Icon element altogether; the expected text goes from Merit
    // straight to the embedded resources flag.
    core::DecoderInfoImpl plain(gnr::CT_TEXTURE, L"com.test.Dec", L"Dec", L"Reads.", L".x;", nullptr, true);
    EXPECT_EQ(xmlOf(plain), "<DecoderInfo>"
                            "\n\t<ID>com.test.Dec</ID>"
                            "\n\t<Type>CT_TEXTURE</Type>"
                            "\n\t<Name>Dec</Name>"
                            "\n\t<Description>Reads.</Description>"
                            "\n\t<Extensions>.x;</Extensions>"
                            "\n\t<Merit>1000</Merit>"
                            "\n\t<CanHandleEmbeddedResources>true</CanHandleEmbeddedResources>"
                            "\n</DecoderInfo>");

    // Allocated with new because it is released by destroy() below, while the other infos live on
    // the stack.
    auto* withIcon = new core::DecoderInfoImpl(gnr::CT_GEOMETRY, L"d", L"n", L"", L".y;", "ICON", false);
    const std::string xml = xmlOf(*withIcon);
    EXPECT_NE(xml.find("\n\t<Merit>1000</Merit>\n\t<Icon>ICON</Icon>\n\t<CanHandleEmbeddedResources>false"
                       "</CanHandleEmbeddedResources>"),
              std::string::npos);
    // An empty description is still written, as an empty element; it is not left out like a
    // missing icon.
    EXPECT_NE(xml.find("\n\t<Description></Description>"), std::string::npos);

    // A copy outlives its source.
    const gnr::DecoderInfo* copy = new core::DecoderInfoImpl(*withIcon);
    // From here on the copy stands alone, so the reads below would fail if it still pointed into
    // the strings of its source.
    withIcon->destroy();
    gnr::Status status = gnr::STATUS_OK;
    size_t count = 0;
    EXPECT_STREQ(copy->getIconLines(&count, &status)[0], "ICON");
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(copy->getMerit(&status), 1000.0);
    EXPECT_EQ(copy->getType(), gnr::CT_GEOMETRY);
    EXPECT_FALSE(copy->canHandleEmbeddedResources());
    // An empty description counts as not set: the getter reports ILLEGAL_VALUE although the XML
    // writes the element without complaint.
    copy->getDescription(&status);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_STREQ(copy->getExtensions(&status), L".y;");
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(xmlOf(*copy), xml);
    copy->destroy();

    // A missing icon is a normal answer of null with a count of 0, whereas a null count pointer is
    // an error of the caller.
    EXPECT_EQ(plain.getIconLines(&count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(plain.getIconLines(nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);

    // The constructor takes the invalid type as it is; as with the encoder info, toXML turns it
    // into a status instead of letting an exception out.
    core::DecoderInfoImpl badType(static_cast<gnr::ContentType>(14), L"d", L"n", L"", L"", nullptr, false);
    char buffer[16] = "";
    size_t size = sizeof(buffer);
    badType.toXML(buffer, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
}
