// The COLLADA decoder on small hand-written documents: failures and their texts, the error rules,
// the texture repair pass, extra attributes, the asset transform, the scene walk, geometry import
// and materials.

#include "ArchiveTestSupport.h"
#include "ColladaDecodeSupport.h"
#include "obj/LogRecorder.h"

#include "gnrtest/TempDir.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <COLLADASaxFWLSaxParserError.h>
#include <GeneratedSaxParserParserError.h>

#include <boost/lexical_cast.hpp>

#include <cctype>
#include <cmath>
#include <fstream>
#include <thread>

namespace {

using namespace colladadecodetest;
using objtest::LogRecorder;

// A fatal failure in SetUp keeps gtest from running the test body, so tests on this fixture decode
// only while the World runs. The tests declared with plain TEST call the error handler or the text
// repair directly and do without it.
class ColladaDecoderTest : public testing::Test {
protected:
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }
};

namespace fs = std::filesystem;
using objdecodetest::geometryOf;

// Compares each axis on its own with a strict bound; a NaN coordinate makes the result false.
bool near(const std::array<double, 3>& a, const std::array<double, 3>& b, double eps = 1e-9) {
    return std::fabs(a[0] - b[0]) < eps && std::fabs(a[1] - b[1]) < eps && std::fabs(a[2] - b[2]) < eps;
}

// Counts matches that do not overlap, as the search resumes behind each match. The part must not
// be empty: an empty one matches again at the same place and the loop would not end.
std::size_t count(const std::wstring& text, const std::wstring& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// --- failures ---

TEST_F(ColladaDecoderTest, FailuresCarryTheirComposedTexts) {
    // The prefix must open the error text, while contains may stand anywhere in it. An empty
    // contains always passes, because an empty string is found at position 0.
    struct Case {
        const char* what;
        std::string text;
        std::string prefix;
        std::string contains;
    };
    // The 10 characters replaced below are the closing root tag. Adding an element behind it gives
    // the document a second root, which is not well-formed XML, so the parser fails only after the
    // libraries have been read.
    std::string broken = triangleDocument();
    // After the last library (an error inside one makes the loader leak its part loader).
    broken.replace(broken.find("</COLLADA>"), 10, "</COLLADA><after/>");
    const Case cases[] = {
        {"empty stream", "",
         "ColladaDecoder exception occurred: 'cannot read COLLADA files other than versions 1.4.x and 1.5.0",
         "'; uri = file:/nowhere/model.dae"},
        {"another root", "<?xml version=\"1.0\"?><mesh/>",
         "ColladaDecoder exception occurred: 'cannot read COLLADA files other than versions 1.4.x and 1.5.0", ""},
        {"XML error further down", broken,
         "failed to load COLLADA file at URI 'file:/nowhere/model.dae': COLLADA parsing error: ", ""},
        {"X up", triangleDocument(Asset{"X_UP", "1"}),
         "ColladaDecoder exception occurred: 'COLLADA decoder: cannot handle x-up scenes'; uri = "
         "file:/nowhere/model.dae",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = decode(c.text);
        // A failed decode must deliver no partial result beside its error text.
        EXPECT_TRUE(o.results.empty());
        EXPECT_EQ(o.error.substr(0, c.prefix.size()), c.prefix) << o.error;
        EXPECT_NE(o.error.find(c.contains), std::string::npos) << o.error;
    }
}

// The key carries "?x=1". The geometry must be named without it, the removal must be logged
// exactly once, and the three corners show that decoding went on normally.
TEST_F(ColladaDecoderTest, QueryIsRemovedFromTheGeometryURI) {
    LogRecorder log;
    const Outcome o = decode(triangleDocument(), L"file:/nowhere/model.dae?x=1");
    ASSERT_EQ(o.error, "");
    const auto g = geometryOf(o);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getURI()->getText(), L"file:/nowhere/model.dae");
    const auto warnings = log.at(gnr::LOG_WARNING);
    EXPECT_EQ(
        std::count(warnings.begin(), warnings.end(), L"Collada decoder removed query from URI prior to decoding."), 1);
    EXPECT_EQ(corners(*g).size(), 3u);
}

// The 1.5 schema location on the root is no error.
TEST_F(ColladaDecoderTest, Version15DocumentsLoad) {
    // The 1.4.1 form is decoded first, so that a failure further down can only come from the edits
    // to the root tag.
    ASSERT_EQ(decode(triangleDocument()).error, "");
    std::string v15 = triangleDocument();
    // The 38 characters run from inside the xmlns value to the closing quote of the version
    // attribute. The address in front of them and the end of the tag stay, so the replacement has
    // to finish with a quoted attribute value.
    v15.replace(v15.find("2005/11/COLLADASchema\" version=\"1.4.1\""), 38,
                "2008/03/COLLADASchema\" version=\"1.5.0\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xsi:schemaLocation=\"http://www.collada.org/2008/03/COLLADASchema "
                "http://www.khronos.org/files/collada_schema_1_5\"");
    const Outcome o = decode(v15);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(corners(*geometryOf(o)).size(), 3u);
}

// The loader reports no validation-class errors itself: the ignore rules on constructed errors.
TEST(ColladaValidationErrorHandler, IgnoresItsThreeRulesAndRecordsTheRest) {
    using PE = GeneratedSaxParser::ParserError;
    // recorded tells whether the handler should keep the error in errors() or drop it.
    struct Case {
        const char* what;
        PE::ErrorType type;
        const char* element;
        const char* attribute;
        std::string additional;
        bool recorded;
    };
    // Each ignored error is followed by a near miss that changes one part: the element, the
    // sibling text or the attribute. This shows that a rule needs all its parts to match. The last
    // two cases have a null element name, which must match no rule.
    const Case cases[] = {
        {"effect without profile", PE::ERROR_VALIDATION_MIN_OCCURS_UNMATCHED, "effect", nullptr, "", false},
        {"min occurs elsewhere", PE::ERROR_VALIDATION_MIN_OCCURS_UNMATCHED, "mesh", nullptr, "", true},
        {"extra before profile", PE::ERROR_VALIDATION_SEQUENCE_PREVIOUS_SIBLING_NOT_PRESENT, "extra", nullptr,
         "sibling: fx_profile_abstract", false},
        {"extra, other sibling", PE::ERROR_VALIDATION_SEQUENCE_PREVIOUS_SIBLING_NOT_PRESENT, "extra", nullptr,
         "sibling: asset", true},
        {"1.5 schema location", PE::ERROR_UNKNOWN_ATTRIBUTE, "COLLADA", "xsi:schemaLocation", "", false},
        {"other unknown attribute", PE::ERROR_UNKNOWN_ATTRIBUTE, "COLLADA", "foo", "", true},
        {"XML level: no element", PE::ERROR_XML_PARSER_ERROR, nullptr, nullptr, "bad", true},
        {"null element, min occurs", PE::ERROR_VALIDATION_MIN_OCCURS_UNMATCHED, nullptr, nullptr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PE parserError(PE::SEVERITY_ERROR_NONCRITICAL, c.type, c.element, c.attribute, 3, 4, c.additional);
        const COLLADASaxFWL::SaxParserError error(parserError);
        // A new handler for each case, because errors() accumulates over calls, as the end of this
        // test shows.
        collada::ValidationErrorHandler handler;
        // The answer is false for ignored and recorded errors alike; the difference is visible
        // only in errors().
        EXPECT_FALSE(handler.handleError(&error));
        if (c.recorded)
            EXPECT_EQ(handler.errors(), "COLLADA parsing error: " + parserError.getErrorMessage());
        else
            EXPECT_EQ(handler.errors(), "");
    }
    // Two errors on one handler are kept in the order they came, joined by a line break with none
    // after the last.
    collada::ValidationErrorHandler handler;
    const PE a(PE::SEVERITY_ERROR_NONCRITICAL, PE::ERROR_XML_PARSER_ERROR, nullptr, nullptr, 1, 1, "a");
    const PE b(PE::SEVERITY_ERROR_NONCRITICAL, PE::ERROR_XML_PARSER_ERROR, nullptr, nullptr, 2, 1, "b");
    const COLLADASaxFWL::SaxParserError ea(a), eb(b);
    handler.handleError(&ea);
    handler.handleError(&eb);
    EXPECT_EQ(handler.errors(),
              "COLLADA parsing error: " + a.getErrorMessage() + "\nCOLLADA parsing error: " + b.getErrorMessage());
}

TEST_F(ColladaDecoderTest, LargeDocumentsAreReadInBlocks) {
    // Well past one block of the reader, padded with a comment.
    std::string text = triangleDocument();
    // A comment is allowed between the XML declaration and the root element. It pushes the whole
    // content back by 300000 characters without changing its meaning, so the same three corners
    // must come out.
    text.insert(text.find("<COLLADA"), "<!--" + std::string(300000, 'x') + "-->\n");
    const Outcome o = decode(text);
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(corners(*geometryOf(o)).size(), 3u);
}

// --- texture repair ---

TEST(ColladaTextureRepair, TexturesNamingImagesGetTheirOwnParameters) {
    LogRecorder log;
    // Both textures name the image id "img" directly, where COLLADA expects the sid of a sampler
    // parameter. The profile declares no parameters at all, so the repair has to add them.
    std::string text = "<library_images><image id=\"img\"><init_from>tex.png</init_from></image></library_images>"
                       "<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"t\"><lambert>"
                       "<diffuse><texture texture=\"img\" texcoord=\"UV0\"/></diffuse>"
                       "<ambient><texture texture=\"img\" texcoord=\"UV0\"/></ambient>"
                       "</lambert></technique></profile_COMMON></effect></library_effects>";
    // The result counts repaired texture elements, not images: two textures share one image here.
    EXPECT_EQ(collada::repairTextureReferences(text), 2);
    // The version-4 UUIDs before "-sampler" in the sampler parameters.
    std::vector<std::string> ids;
    // The opening text matches surface and sampler parameters alike. An entry is kept only if
    // "-sampler" follows the 36 characters of a UUID, so each repaired texture contributes one id.
    const std::string open = "<newparam sid=\"", close = "-sampler\">";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const std::string id = text.substr(at + open.size(), 36);
        if (text.compare(at + open.size() + 36, close.size(), close) != 0)
            continue;
        // Index 14 is the version digit of a UUID. Hyphens belong at 8, 13, 18 and 23, and the
        // remaining characters must be hexadecimal digits in lower case.
        bool uuid = id[14] == '4';
        for (std::size_t i = 0; i < id.size(); ++i)
            uuid = uuid &&
                   ((i == 8 || i == 13 || i == 18 || i == 23) ? id[i] == '-'
                                                              : std::isxdigit(static_cast<unsigned char>(id[i])) &&
                                                                    !std::isupper(static_cast<unsigned char>(id[i])));
        EXPECT_TRUE(uuid) << id;
        ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 2u);
    // Even with the same image, the two textures must not share their parameters.
    EXPECT_NE(ids[0], ids[1]);
    // Follows the chain for each id: the texture names the sampler, the sampler's source names the
    // surface, and that surface is declared.
    for (const std::string& id : ids) {
        EXPECT_NE(text.find("<texture texture=\"" + id + "-sampler\""), std::string::npos);
        EXPECT_NE(text.find("<source>" + id + "-surface</source>"), std::string::npos);
        EXPECT_NE(text.find("<newparam sid=\"" + id + "-surface\">"), std::string::npos);
    }
    // The surface parameter comes first in the profile, then its sampler.
    const std::size_t profile = text.find("<profile_COMMON>");
    // Starts at the first parameter of the profile, so the order test below compares the first
    // surface with the first sampler behind it.
    const std::size_t firstParam = text.find("<newparam sid=\"", profile);
    EXPECT_NE(text.find("-surface\">", firstParam), std::string::npos);
    EXPECT_LT(text.find("-surface\">", firstParam), text.find("-sampler\">", firstParam));
    EXPECT_NE(text.find("<surface type=\"2D\">"), std::string::npos);
    EXPECT_NE(text.find("<init_from>img</init_from>"), std::string::npos);
    // One message carries the total for the document, rather than one message per texture.
    const auto warnings = log.at(gnr::LOG_WARNING);
    EXPECT_NE(
        std::find(warnings.begin(), warnings.end(), L"collada decoder: recovered from 2 <texture> schema violations."),
        warnings.end());
}

TEST(ColladaTextureRepair, LeavesOtherDocumentsByteForByte) {
    // None of these has a texture that the repair may touch. The documents are fragments, since
    // the repair works on plain text before any parsing.
    const char* cases[] = {
        // An images library whose tag has an attribute is not found.
        "<library_images id=\"x\"><image id=\"img\"><init_from>t.png</init_from></image></library_images>"
        "<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse>"
        "<texture texture=\"img\" texcoord=\"UV0\"/></diffuse></lambert></technique></profile_COMMON></effect>"
        "</library_effects>",
        // A texture before any profile_COMMON.
        "<library_images><image id=\"img\"><init_from>t.png</init_from></image></library_images>"
        "<library_effects><effect id=\"e\"><texture texture=\"img\"/><profile_COMMON/></effect></library_effects>",
        // An image without id, a texture without its attribute.
        "<library_images><image><init_from>t.png</init_from></image></library_images>"
        "<library_effects><effect id=\"e\"><profile_COMMON><texture/></profile_COMMON></effect></library_effects>",
        // A texture naming a sampler already.
        "<library_images><image id=\"img\"/></library_images>"
        "<library_effects><effect id=\"e\"><profile_COMMON><texture texture=\"s\"/></profile_COMMON></effect>"
        "</library_effects>",
        // A broken effects slice.
        "<library_images><image id=\"img\"/></library_images><library_effects><a></library_effects>",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        std::string text = c;
        // A count of 0 alone would not show that the text was left alone, so the text is compared
        // as well.
        EXPECT_EQ(collada::repairTextureReferences(text), 0);
        EXPECT_EQ(text, c);
    }
}

// --- extra attributes ---

std::string withExtra(const std::string& attrs) {
    // The attributes are placed in an extra element of node "n", beside its geometry instance; the
    // tests then look for them on the decoded geometry.
    return triangleDocument({}, "<extra><technique profile=\"Quarnel\"><attributes>" + attrs +
                                    "</attributes></technique></extra>");
}

TEST_F(ColladaDecoderTest, ExtraAttributesAreAppliedByType) {
    // One value makes a scalar and several make an array: f1 becomes a float, while b with "Yes"
    // and "0" becomes a bool array. An attribute without values, of type double, or of type
    // "Float" with a capital is dropped without failing the decode.
    const Outcome o = decode(withExtra("<attr key=\"f3\" type=\"float\"><v>1.5</v><v>2</v><v>-3</v></attr>"
                                       "<attr key=\"f1\" type=\"float\"><v>12.5</v></attr>"
                                       "<attr key=\"f0\" type=\"float\"></attr>"
                                       "<attr key=\"d\" type=\"double\"><v>1</v></attr>"
                                       "<attr key=\"i\" type=\"int\"><v>-7</v></attr>"
                                       "<attr key=\"b\" type=\"bool\"><v>Yes</v><v>0</v></attr>"
                                       "<attr key=\"s\" type=\"string\"><v>b&amp;c</v></attr>"
                                       "<attr key=\"F\" type=\"Float\"><v>1</v></attr>"));
    ASSERT_EQ(o.error, "");
    const auto g = geometryOf(o);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getFloatArray(L"f3"), (std::vector<double>{1.5, 2, -3}));
    EXPECT_EQ(g->getType(L"f1"), gnr::Attributable::PT_FLOAT);
    EXPECT_EQ(g->getFloat(L"f1"), 12.5);
    EXPECT_FALSE(g->hasKey(L"f0"));
    EXPECT_FALSE(g->hasKey(L"d"));
    EXPECT_FALSE(g->hasKey(L"F"));
    EXPECT_EQ(g->getInt(L"i"), -7);
    EXPECT_EQ(g->getType(L"b"), gnr::Attributable::PT_BOOL_ARRAY);
    EXPECT_EQ(g->getType(L"s"), gnr::Attributable::PT_STRING);
    // The XML entity is resolved before the value is stored, so "b&amp;c" arrives as "b&c".
    EXPECT_EQ(g->getString(L"s"), L"b&c");

    // A second decode inherits nothing.
    const Outcome plain = decode(triangleDocument());
    ASSERT_EQ(plain.error, "");
    EXPECT_FALSE(geometryOf(plain)->hasKey(L"f1"));
}

// Unlike an attribute of an unknown type, which is dropped, a value that does not convert ends the
// whole decode.
TEST_F(ColladaDecoderTest, BadIntegerExtraFailsWithTheConversionError) {
    const Outcome o = decode(withExtra("<attr key=\"i\" type=\"int\"><v>12x</v></attr>"));
    // The expected text is taken from a boost exception for the same pair of types, so it does not
    // depend on boost's wording. The comparison is exact: no decoder prefix and no URI surround
    // it.
    EXPECT_EQ(o.error, boost::bad_lexical_cast(typeid(std::string), typeid(int)).what());
    EXPECT_TRUE(o.results.empty());
}

// --- asset and scene ---

std::string placedTriangle(const std::vector<double>& positions, const Asset& a) {
    // The node has no transform of its own, so the decoded corners show the effect of the asset's
    // unit and up axis alone.
    return document(geometries(geometry("g", positions,
                                        "<triangles count=\"1\">" + vertexInput("g") + "<p>0 1 2</p></triangles>")) +
                        visualScene(node("n", instanceGeometry("g"))),
                    a);
}

TEST_F(ColladaDecoderTest, AssetUnitAndUpAxisPlaceTheVertices) {
    struct Case {
        const char* what;
        Asset asset;
        std::array<double, 3> expected;
        bool unitWarning;
    };
    // Z up maps (x, y, z) to (x, z, -y), so (1, 2, 3) becomes (1, 3, -2). With the inch unit each
    // coordinate is then scaled by 0.0254, giving (0.0254, 0.0762, -0.0508). A meter of 0 or below
    // counts as 1 and adds a warning.
    const Case cases[] = {
        {"Y up", {"Y_UP", "1"}, {1, 2, 3}, false},
        {"Z up", {"Z_UP", "1"}, {1, 3, -2}, false},
        {"inch, Z up", {"Z_UP", "0.0254"}, {0.0254, 3 * 0.0254, -2 * 0.0254}, false},
        {"meter 0", {"Y_UP", "0"}, {1, 2, 3}, true},
        {"meter -1", {"Y_UP", "-1"}, {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = decode(placedTriangle({1, 2, 3, 0, 0, 0, 0, 1, 0}, c.asset));
        ASSERT_EQ(o.error, "");
        const auto v = corners(*geometryOf(o));
        ASSERT_EQ(v.size(), 3u);
        // Only the first vertex is compared. Its three coordinates differ in size, so a swapped
        // axis or a lost sign cannot go unnoticed.
        EXPECT_TRUE(near(v[0], c.expected)) << v[0][0] << " " << v[0][1] << " " << v[0][2];
        EXPECT_EQ(count(o.warnings, L"COLLADA Reader: ignored invalid unit, using 1 meter"), c.unitWarning ? 1u : 0u)
            << std::string(o.warnings.begin(), o.warnings.end());
    }
}

// Checks the order of composition: the library node's own matrix first, then N, then its parent P,
// and the up axis last. The matrices do not commute. Applying N before L would take (1, 2, 3) to
// (12, 22, 33) and on to (-17, 18, 40), not to (16, 27, 40).
TEST_F(ColladaDecoderTest, InstanceNodesComposeTheirTransforms) {
    // N translates and scales (T, not symmetric), L rotates about z and translates (U).
    const std::string libraries =
        geometries(geometry("g", {1, 2, 3, 0, 0, 0, 0, 1, 0},
                            "<triangles count=\"1\">" + vertexInput("g") + "<p>0 1 2</p></triangles>")) +
        "<library_nodes><node id=\"L\"><matrix>0 -1 0 5  1 0 0 6  0 0 1 7  0 0 0 1</matrix>" + instanceGeometry("g") +
        "</node></library_nodes>\n" +
        visualScene("<node id=\"P\"><translate>100 0 0</translate><node id=\"N\">"
                    "<matrix>2 0 0 10  0 1 0 20  0 0 1 30  0 0 0 1</matrix><instance_node url=\"#L\"/></node></node>");
    const Outcome o = decode(document(libraries, {"Z_UP", "1"}));
    ASSERT_EQ(o.error, "");
    const auto v = corners(*geometryOf(o));
    ASSERT_EQ(v.size(), 3u);
    // U (1,2,3) = (-2+5, 1+6, 3+7) = (3, 7, 10); T: (16, 27, 40); P: (116, 27, 40); Z up: (116, 40, -27).
    EXPECT_TRUE(near(v[0], {116, 40, -27})) << v[0][0] << " " << v[0][1] << " " << v[0][2];
}

TEST_F(ColladaDecoderTest, SceneWalkWarnings) {
    const std::string g = geometries(geometry(
        "g", {0, 0, 0, 1, 0, 0, 0, 1, 0}, "<triangles count=\"1\">" + vertexInput("g") + "<p>0 1 2</p></triangles>"));
    // meshes also sets how often the warning is expected: twice if two meshes are placed,
    // otherwise once.
    struct Case {
        const char* what;
        std::string text;
        std::size_t meshes;
        std::wstring warning;
        bool endsWith;
    };
    // In the first case A is a node of the visual scene and not of library_nodes; instancing it
    // twice still gives a single warning. In the cycles the geometry is placed once and only the
    // reference that closes the loop is dropped: N, L1, L2, then L1 again is ignored.
    const Case cases[] = {
        {"unresolved instance nodes, twice",
         document(g + visualScene(node("A", instanceGeometry("g")) +
                                  node("B", "<instance_node url=\"#A\"/><instance_node url=\"#A\"/>"))),
         1, L"COLLADA Reader: could not resolve one or more node references, asset may be incomplete", false},
        {"self reference",
         document(g + "<library_nodes><node id=\"L\">" + instanceGeometry("g") +
                  "<instance_node url=\"#L\"/></node></library_nodes>" +
                  visualScene(node("N", "<instance_node url=\"#L\"/>"))),
         1, L"COLLADA Reader: ignored cyclic node reference", false},
        {"two-node cycle",
         document(
             g + "<library_nodes><node id=\"L1\">" + instanceGeometry("g") +
             "<instance_node url=\"#L2\"/></node><node id=\"L2\"><instance_node url=\"#L1\"/></node></library_nodes>" +
             visualScene(node("N", "<instance_node url=\"#L1\"/>"))),
         1, L"COLLADA Reader: ignored cyclic node reference", false},
        {"placed twice, each without its material",
         document(g + visualScene(node("A", instanceGeometry("g")) + node("B", instanceGeometry("g")))), 2,
         L"detected face material inconsistency, skipping face material with id 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = decode(c.text);
        // Bad references and missing materials are warnings; the rest of the document is still
        // delivered.
        ASSERT_EQ(o.error, "");
        const auto geometry = geometryOf(o);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->getMeshes().size(), c.meshes);
        const std::string w(o.warnings.begin(), o.warnings.end());
        if (c.warning.empty())
            EXPECT_EQ(o.warnings, L"");
        else if (c.endsWith)
            EXPECT_TRUE(o.warnings.size() >= c.warning.size() &&
                        o.warnings.compare(o.warnings.size() - c.warning.size(), c.warning.size(), c.warning) == 0)
                << w;
        else
            EXPECT_EQ(count(o.warnings, c.warning), c.meshes == 2 ? 2u : 1u) << w;
    }
}

// A geometry of no mesh cannot be made: a document that places nothing fails with the warnings.
TEST_F(ColladaDecoderTest, DocumentsPlacingNothingFailWithTheirWarnings) {
    const std::string g = geometries(geometry(
        "g", {0, 0, 0, 1, 0, 0, 0, 1, 0}, "<triangles count=\"1\">" + vertexInput("g") + "<p>0 1 2</p></triangles>"));
    // The visual scene has the id "s" but the scene element asks for "elsewhere", so nothing is
    // placed although the geometry itself is valid. The whole error text is compared, down to the
    // two spaces after "warnings:" and the final line break.
    const Outcome missing = decode(document(g + visualScene(node("A", instanceGeometry("g"))), {}, "elsewhere"));
    EXPECT_EQ(missing.error, "COLLADA decoder: could not create geometry, warnings:  COLLADA Decoder: could not "
                             "resolve visual scene reference, asset may be incomplete\n");
    // Created after the first decode, so the count below covers the second decode alone.
    LogRecorder log;
    const Outcome lines = decode(
        document(geometries(geometry("g", SQUARE, "<lines count=\"1\">" + vertexInput("g") + "<p>0 1</p></lines>")) +
                 visualScene(node("n", instanceGeometry("g")))));
    // rfind with position 0 tries only the start of the text, which makes this a prefix test. The
    // message about lines is looked up in the log instead.
    EXPECT_EQ(lines.error.rfind("COLLADA decoder: could not create geometry, warnings: ", 0), 0u) << lines.error;
    const auto warnings = log.at(gnr::LOG_WARNING);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), L"    ignoring unsupported COLLADA primitive type 'lines'"),
              1);
}

// --- geometry ---

TEST_F(ColladaDecoderTest, PrimitivesBecomeFaces) {
    struct Case {
        const char* what;
        std::vector<double> positions;
        std::string primitives;
        std::vector<std::uint32_t> faceCounts;
        std::vector<std::vector<std::uint32_t>> faces; // vertex indices, empty: not checked
    };
    // Seven vertices, enough for a quad and a separate triangle; the fan and the strip use the
    // first five.
    const std::vector<double> seven{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0, 3, 0, 0};
    // Five vertices give three triangles as a fan or as a strip. The fan's triangles all start at
    // vertex 0. In the strip the second triangle comes out as 2 1 3 rather than 1 2 3, because the
    // winding alternates along a strip and the swap keeps all its faces turned the same way.
    const Case cases[] = {
        {"polylist 4, 3",
         seven,
         "<polylist count=\"2\">" + vertexInput("g") + "<vcount>4 3</vcount><p>0 1 2 3 4 5 6</p></polylist>",
         {4, 3},
         {{0, 1, 2, 3}, {4, 5, 6}}},
        {"fan of 5",
         seven,
         "<trifans count=\"1\">" + vertexInput("g") + "<p>0 1 2 3 4</p></trifans>",
         {3, 3, 3},
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {"strip of 5",
         seven,
         "<tristrips count=\"1\">" + vertexInput("g") + "<p>0 1 2 3 4</p></tristrips>",
         {3, 3, 3},
         {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = decode(document(geometries(geometry("g", c.positions, c.primitives)) +
                                          visualScene(node("n", instanceGeometry("g")))));
        ASSERT_EQ(o.error, "");
        const auto g = geometryOf(o);
        ASSERT_EQ(g->getMeshes().size(), 1u);
        const gnrx::Mesh& mesh = *g->getMeshes()[0];
        EXPECT_EQ(faceCounts(mesh), c.faceCounts);
        // Bounded by both counts, because a wrong face count above does not stop the test and the
        // mesh must not be read past its last face.
        for (std::size_t f = 0; f < c.faces.size() && f < mesh.getFaceCount(); ++f) {
            const std::uint32_t* idx = mesh.getFaceVertexIndices(static_cast<std::uint32_t>(f));
            EXPECT_EQ(std::vector<std::uint32_t>(idx, idx + mesh.getFaceVertexCount(static_cast<std::uint32_t>(f))),
                      c.faces[f]);
        }
    }
}

TEST_F(ColladaDecoderTest, PolygonsWithHoles) {
    // Vertices 0 to 3 form a 10 x 10 square, 4 to 6 and 7 to 9 two small triangles inside it. The
    // holes are listed as 4 6 5 and 7 9 8, which winds them against the outer square.
    const std::vector<double> positions{0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 1, 1, 0,
                                        2, 1, 0, 1,  2, 0, 5,  5,  0, 6, 5,  0, 5, 6, 0};
    const Outcome o =
        decode(document(geometries(geometry("g", positions,
                                            "<polygons count=\"1\">" + vertexInput("g") +
                                                "<ph><p>0 1 2 3</p><h>4 6 5</h><h>7 9 8</h></ph></polygons>")) +
                        visualScene(node("n", instanceGeometry("g")))));
    ASSERT_EQ(o.error, "");
    const gnrx::Mesh& mesh = *geometryOf(o)->getMeshes().at(0);
    // A hole is a face of its own, so one polygon with two holes gives three faces. The link must
    // hold both ways: face 0 lists faces 1 and 2, and each of them names face 0 as the one around
    // it.
    ASSERT_EQ(mesh.getFaceCount(), 3u);
    ASSERT_EQ(mesh.getFaceHolesCount(0), 2u);
    EXPECT_EQ(mesh.getFaceHolesIndices(0)[0], 1u);
    EXPECT_EQ(mesh.getFaceHolesIndices(0)[1], 2u);
    EXPECT_EQ(mesh.getFaceEncirclingFace(1), 0);
    EXPECT_EQ(mesh.getFaceEncirclingFace(2), 0);
}

// The name equals the id, so tests can recognise a decoded material by its name.
std::string material(const std::string& id, const std::string& effect) {
    return "<material id=\"" + id + "\" name=\"" + id + "\"><instance_effect url=\"#" + effect + "\"/></material>";
}
// The shader element written is phong, so the body may also hold values such as shininess, which
// COLLADA's lambert element does not have.
std::string lambert(const std::string& id, const std::string& body, const std::string& params = "") {
    return "<effect id=\"" + id + "\"><profile_COMMON>" + params + "<technique sid=\"t\"><phong>" + body +
           "</phong></technique></profile_COMMON></effect>";
}
// symbol is the name a primitive gives in its material attribute, and target is the id of the
// material it stands for in this instance. inputs can tie texture coordinate names to input sets.
std::string bindMaterial(const std::string& symbol, const std::string& target, const std::string& inputs = "") {
    return "<instance_material symbol=\"" + symbol + "\" target=\"#" + target + "\">" + inputs + "</instance_material>";
}

TEST_F(ColladaDecoderTest, MaterialRunsMakeGroups) {
    // The common tail of all three primitives: they use the same vertices and differ only in their
    // material symbol.
    const std::string tri = vertexInput("g") + "<p>0 1 2</p></triangles>";
    const Outcome o = decode(
        document("<library_effects>" + lambert("ea", "<diffuse><color>1 0 0 1</color></diffuse>") +
                 lambert("eb", "<diffuse><color>0 0 1 1</color></diffuse>") + "</library_effects>" +
                 "<library_materials>" + material("A", "ea") + material("B", "eb") + "</library_materials>" +
                 geometries(geometry("g", {0, 0, 0, 1, 0, 0, 0, 1, 0},
                                     "<triangles count=\"1\" material=\"sa\">" + tri +
                                         "<triangles count=\"1\" material=\"sb\">" + tri +
                                         "<triangles count=\"1\" material=\"sa\">" + tri)) +
                 visualScene(node("n", instanceGeometry("g", bindMaterial("sa", "A") + bindMaterial("sb", "B"))))));
    ASSERT_EQ(o.error, "");
    const gnrx::Mesh& mesh = *geometryOf(o)->getMeshes().at(0);
    // The runs A, B, A give three entries, not two: a material that returns after another one
    // starts a new group and is not merged with its earlier one.
    ASSERT_EQ(mesh.getMaterials().size(), 3u);
    EXPECT_EQ(mesh.getFaceMaterialIndex(0), 0u);
    EXPECT_EQ(mesh.getFaceMaterialIndex(1), 1u);
    EXPECT_EQ(mesh.getFaceMaterialIndex(2), 2u);
    EXPECT_EQ(mesh.getMaterials()[0]->name(), L"A");
    EXPECT_EQ(mesh.getMaterials()[1]->name(), L"B");
    EXPECT_EQ(mesh.getMaterials()[2]->name(), L"A");
    // The effect gives four components, 0 0 1 1; the material's diffuse colour holds just the
    // first three.
    EXPECT_EQ(mesh.getMaterials()[1]->diffuseColor(), (std::vector<double>{0, 0, 1}));
    // Both symbols are bound, so the warning about face materials, which geometries placed without
    // a material cause, must not appear.
    EXPECT_EQ(o.warnings, L"");
}

// --- materials ---

std::string effectDocument(const std::string& effectBody, const std::string& params = "",
                           const std::string& images = "", const std::string& inputs = "") {
    // The texture coordinates use offset 0 like the positions, so one index selects both: index 1
    // means vertex (1, 0, 0) with coordinates (1, 0).
    const std::string uv = source("g-uv", {0, 0, 1, 0, 0, 1}, 2);
    return document(images + "<library_effects>" + lambert("e", effectBody, params) + "</library_effects>" +
                    "<library_materials>" + material("M", "e") + "</library_materials>" +
                    geometries(geometry("g", {0, 0, 0, 1, 0, 0, 0, 1, 0},
                                        "<triangles count=\"1\" material=\"sm\">" + vertexInput("g") +
                                            "<input semantic=\"TEXCOORD\" source=\"#g-uv\" offset=\"0\" set=\"0\"/>"
                                            "<p>0 1 2</p></triangles>",
                                        uv)) +
                    visualScene(node("n", instanceGeometry("g", bindMaterial("sm", "M", inputs)))));
}

// Returns null rather than failing, so that callers can assert on it. The shared pointer keeps the
// material alive after the local geometry reference is gone.
std::shared_ptr<gnrx::Material> firstMaterial(const Outcome& o) {
    const auto g = geometryOf(o);
    if (g == nullptr || g->getMeshes().empty() || g->getMeshes()[0]->getMaterials().empty())
        return nullptr;
    return g->getMeshes()[0]->getMaterials()[0];
}

TEST_F(ColladaDecoderTest, NumbersAreSetWithinTheirRange) {
    // The defaults are read from a newly built material, so the test does not fix their values.
    const double defaultShininess = gnrx::MaterialBuilder().createShared()->shininess();
    const double defaultReflectivity = gnrx::MaterialBuilder().createShared()->reflectivity();
    struct Case {
        const char* element;
        const char* value;
        double expected; // NaN: the default
        std::wstring warning;
    };
    const double D = std::nan("");
    // 0 and 128 are still accepted as shininess, while 128.5 and -2 keep the default and warn. -1
    // is special: it keeps the default without any warning. Reflectivity takes 100, above 1, but
    // refuses 129.
    const Case cases[] = {
        {"shininess", "128", 128, L""},
        {"shininess", "128.5", D, L"COLLADA Reader: ignored invalid shininess value 128.500000"},
        {"shininess", "0", 0, L""},
        {"shininess", "-1", D, L""},
        {"shininess", "-2", D, L"COLLADA Reader: ignored invalid shininess value -2.000000"},
        {"reflectivity", "0.5", 0.5, L""},
        {"reflectivity", "100", 100, L""},
        {"reflectivity", "129", D, L"COLLADA Reader: ignored invalid reflectivity value 129.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.value);
        const Outcome o = decode(
            effectDocument("<" + std::string(c.element) + "><float>" + c.value + "</float></" + c.element + ">"));
        ASSERT_EQ(o.error, "");
        const auto m = firstMaterial(o);
        ASSERT_NE(m, nullptr);
        const bool shininess = std::string(c.element) == "shininess";
        const double got = shininess ? m->shininess() : m->reflectivity();
        // NaN equals nothing, not even itself, so the marker has to be tested with isnan before a
        // value is compared.
        const double expected =
            std::isnan(c.expected) ? (shininess ? defaultShininess : defaultReflectivity) : c.expected;
        EXPECT_DOUBLE_EQ(got, expected);
        // The collected text has a space before the message and a line break after it, and the
        // exact comparison also rules out a second message.
        if (c.warning.empty())
            EXPECT_EQ(o.warnings, L"");
        else
            EXPECT_EQ(o.warnings, L" " + c.warning + L"\n");
    }
}

TEST_F(ColladaDecoderTest, OpacityComesFromTheColourLuminance) {
    struct Case {
        const char* colour;
        double expected;
        std::wstring warning;
    };
    // Black as the transparent colour gives the opacity colour (1, 1, 1), whose weighted sum is
    // 0.999946 and not 1. With a tolerance of 1e-12 the weights therefore have to be written out.
    // White gives (0, 0, 0) and so an opacity of 0.
    const Case cases[] = {
        {"0 0 0 1", 0.212617 + 0.71516 + 0.072169, L""},
        {"1 1 1 1", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        // With opaque mode RGB_ZERO the loader's opacity colour is 1 - <transparent> (clamped: the
        // refused luminance is shown on a built effect, ColladaImportWriterTest).
        const Outcome o = decode(effectDocument("<transparent opaque=\"RGB_ZERO\"><color>" + std::string(c.colour) +
                                                "</color></transparent>"));
        ASSERT_EQ(o.error, "");
        const auto m = firstMaterial(o);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->opacity(), c.expected, 1e-12);
        EXPECT_EQ(o.warnings, c.warning);
    }
}

TEST_F(ColladaDecoderTest, TexturesResolveThroughTheResolveMap) {
    gnrtest::TempDir dir;
    // Despite its name the variable is the path of a TIFF file, in a folder that has to be created
    // before writing.
    const fs::path png = dir.path() / "files" / "tex.tif";
    fs::create_directories(png.parent_path());
    objdecodetest::writeText(png, objdecodetest::tinyTIFF());
    // The image is named "tex.tif" relative to the key "assets/model.dae", which makes
    // "assets/tex.tif"; the map then leads to the file on disk. The document itself is passed as
    // text.
    const auto map = objdecodetest::makeResolveMap(
        {{L"assets/model.dae", dir.path() / "files" / "model.dae"}, {L"assets/tex.tif", png}});
    // The regular chain of COLLADA 1.4: a texture names "samp", which names "surf", which names
    // the image "img". Nothing here needs the texture repair.
    const std::string params =
        "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
        "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>";
    const std::string images =
        "<library_images><image id=\"img\"><init_from>tex.tif</init_from></image></library_images>";
    // Ties the name UV0 used by the textures to the TEXCOORD input of set 0 in the triangles.
    const std::string inputs = "<bind_vertex_input semantic=\"UV0\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>";
    const Outcome o = decode(effectDocument("<ambient><texture texture=\"samp\" texcoord=\"UV0\"/></ambient>"
                                            "<diffuse><texture texture=\"samp\" texcoord=\"UV0\"/></diffuse>",
                                            params, images, inputs),
                             L"assets/model.dae", map.get());
    ASSERT_EQ(o.error, "");
    const auto g = geometryOf(o);
    const gnrx::Mesh& mesh = *g->getMeshes().at(0);
    const auto& m = *mesh.getMaterials().at(0);
    ASSERT_GE(m.diffuseMap().size(), 1u);
    ASSERT_NE(m.diffuseMap()[0], nullptr);
    EXPECT_NE(m.diffuseMap()[0]->getURI()->getText().find(L"tex.tif"), std::wstring::npos);
    // UV set 0 holds the triangle's coordinates.
    ASSERT_GE(mesh.getUVSetsCount(), 1u);
    // Three vertices with two values each, in the order of the source.
    EXPECT_EQ(mesh.getUVCoords(0), (std::vector<double>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(mesh.getFaceUVCount(0, 0), 3u);
    EXPECT_EQ(o.warnings, L"");
}

// A texture of a COLLADA file inside a 7-Zip rule package named by a file or memory URI of its own
// is refused with a warning, never read through the key-as-URI fall-back; a member of the package is
// read.
TEST_F(ColladaDecoderTest, TexturesOfAPackagedDocumentStayInside) {
    gnrtest::TempDir dir;
    // A valid image that really exists, so it would load if the decoder followed the URI; a
    // missing texture further down is then due to the refusal.
    objdecodetest::writeText(dir.path() / "outside.tif", objdecodetest::tinyTIFF());
    const std::string outside = "file:" + (dir.path() / "outside.tif").string();
    const std::string params =
        "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
        "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>";
    const std::string inputs = "<bind_vertex_input semantic=\"UV0\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>";
    // A URI naming memory is a URI of its own as well: never an address to read.
    for (const std::string& image : {std::string("tex.tif"), outside, std::string("memory://5/5.tif")}) {
        SCOPED_TRACE(image);
        const std::string images =
            "<library_images><image id=\"img\"><init_from>" + image + "</init_from></image></library_images>";
        const std::string document =
            effectDocument("<diffuse><texture texture=\"samp\" texcoord=\"UV0\"/></diffuse>", params, images, inputs);
        // Keeps what follows the last colon or slash, so each round writes a package of its own:
        // "outside.tif.rpk" and "5.tif.rpk". For the plain "tex.tif" nothing is found, and npos +
        // 1 wraps to 0, which keeps the whole name.
        const fs::path package = dir.path() / (image + ".rpk").substr(image.find_last_of(":/") + 1);
        // The package holds the document and tex.tif only, so just the first image name has a
        // member to match.
        codecstest::write7z(package, {{"model.dae", document}, {"tex.tif", objdecodetest::tinyTIFF()}});
        const codecstest::Owned<const gnr::ResolveMap> map(
            gnr::createResolveMap(objdecodetest::fileURI(package).c_str()));
        ASSERT_NE(map.get(), nullptr);
        const Outcome o = decode(document, L"model.dae", map.get());
        // A refused texture does not fail the decode; the geometry and its material still arrive.
        ASSERT_EQ(o.error, "");
        const auto& m = *geometryOf(o)->getMeshes().at(0)->getMaterials().at(0);
        // A map entry may be absent, null or invalid; only a valid texture counts as read.
        const bool read = !m.diffuseMap().empty() && m.diffuseMap()[0] != nullptr && m.diffuseMap()[0]->isValid();
        EXPECT_EQ(read, image == "tex.tif");
        // The two refusals are worded differently. For tex.tif this picks the memory text, which
        // the next check then expects to be absent.
        const std::wstring refusal = image == outside ? L"asset path outside the package: "
                                                      : L"could not resolve texture 'memory://5/5.tif': Invalid URI.";
        EXPECT_EQ(o.warnings.find(refusal) != std::wstring::npos, image != "tex.tif") << util::toOSNarrow(o.warnings);
    }
}

// --- independence ---

TEST_F(ColladaDecoderTest, ExternalEntitiesAndDocumentsAreNeverRead) {
    gnrtest::TempDir dir;
    const fs::path secret = dir.path() / "secret.txt";
    // The file exists and holds a well-formed element, so the failure below cannot be put down to
    // missing or malformed content.
    objdecodetest::writeText(secret, "<node id=\"X\"/>");
    std::string withEntity = triangleDocument();
    // A replaced length of 0 makes this an insertion: the document type goes between the XML
    // declaration and the root element.
    withEntity.replace(withEntity.find("<COLLADA"), 0,
                       "<!DOCTYPE COLLADA [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]>\n");
    // Named after the last library (inside one, the loader leaks its part loader on the error).
    withEntity.replace(withEntity.find("</COLLADA>"), 0, "&x;");
    const Outcome o = decode(withEntity);
    EXPECT_EQ(o.error.substr(0, 35), "failed to load COLLADA file at URI ") << o.error;
    // The entity is reported as not defined although it is declared and its file exists, which
    // shows that the declaration was never followed.
    EXPECT_NE(o.error.find("Entity 'x' not defined"), std::string::npos) << o.error;

    // Another document named by URL adds nothing.
    const fs::path other = dir.path() / "other.dae";
    // Contains geometry "g" and node "n", the very ids the URLs below ask for. Were it read, nodes
    // b and c would add meshes to the one from node a, so a count of 1 proves that it was not.
    objdecodetest::writeText(other, triangleDocument());
    const std::string text =
        document(geometries(geometry("g", {0, 0, 0, 1, 0, 0, 0, 1, 0},
                                     "<triangles count=\"1\">" + vertexInput("g") + "<p>0 1 2</p></triangles>")) +
                 visualScene(node("a", instanceGeometry("g")) +
                             "<node id=\"b\"><instance_geometry url=\"other.dae#g\"/></node>" +
                             "<node id=\"c\"><instance_node url=\"other.dae#n\"/></node>"));
    // The document gets a URI in the same directory, so "other.dae" would lead to the file just
    // written.
    const Outcome local = decode(text, objdecodetest::fileURI(dir.path() / "model.dae"));
    ASSERT_EQ(local.error, "");
    EXPECT_EQ(geometryOf(local)->getMeshes().size(), 1u);
}

TEST_F(ColladaDecoderTest, ConcurrencyDecodesAreIndependent) {
    std::vector<std::string> texts;
    // The documents differ in their first x and alternate their up axis, so results or settings
    // mixed up between threads would show. For i = 3 the first vertex (3, 2, 3) comes out as (3,
    // 3, -2).
    for (int i = 0; i < 8; ++i)
        texts.push_back(placedTriangle({double(i), 2, 3, 0, 0, 0, 0, 1, 0}, {i % 2 == 0 ? "Y_UP" : "Z_UP", "1"}));
    std::vector<std::vector<std::array<double, 3>>> alone;
    // Decoded one after another first, as the reference for the threaded run.
    for (const std::string& t : texts)
        alone.push_back(corners(*geometryOf(decode(t))));
    // Sized before the threads start: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<std::vector<std::array<double, 3>>> together(texts.size());
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it. The other variables are
    // captured by reference and stay valid, as the threads are joined before the test ends.
    for (std::size_t i = 0; i < texts.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                const Outcome o = decode(texts[i]);
                // If no round gives a geometry, the element stays empty and the comparison at the
                // end fails.
                if (const auto g = geometryOf(o))
                    together[i] = corners(*g);
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Compared exactly, without a tolerance, since the same input must give the same numbers on
    // any thread. The joins above have to come first, as the threads write these results.
    EXPECT_EQ(together, alone);
}

} // namespace
