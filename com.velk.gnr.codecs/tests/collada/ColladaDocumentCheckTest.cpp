// The document check before the loader: every shape the loader does not survive is refused with
// the decoder's failure (under asan: no crash, no leak), documents the loader reads pass unchanged,
// and documents of no COLLADA version keep the version failure.

#include "ColladaDecodeSupport.h"

#include "collada/ColladaDocumentCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using namespace colladadecodetest;
using collada::DocumentCheck;

// Base of the tests that call decode(), which are held back unless the shared World is running.
// The tests declared with plain TEST further down only call collada::checkDocument() and do
// without it. They carry another suite name because googletest does not let TEST and TEST_F share
// one.
class ColladaDocumentCheckTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps googletest from running the test body, so a World that is not
    // up is reported with its own reason and not as a row of decode mismatches.
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }
};

// Changes the first occurrence of `from` and no later one, so a pattern has to be long enough to
// meet the intended place first. A pattern that is missing counts as a test failure; without that,
// a case whose pattern no longer matches what the support helpers write would go on with the
// unedited document.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // The expectation above does not leave the function, and std::string::replace throws
    // std::out_of_range when given npos as a position.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Without the first `open` and all up to the end of the `close` after it.
std::string erased(std::string text, const std::string& open, const std::string& close) {
    const std::size_t begin = text.find(open);
    // Searching from begin keeps a `close` that stands before `open` from matching. If `open` was
    // not found, begin is npos and this search yields npos as well.
    const std::size_t end = text.find(close, begin);
    EXPECT_TRUE(begin != std::string::npos && end != std::string::npos) << open;
    // `end` is where `close` starts, so its length is added to remove the closing tag too. With
    // `open` at 10 and a `close` of 5 characters at 30, 30 + 5 - 10 = 25 characters go, 10 to 34.
    if (begin != std::string::npos && end != std::string::npos)
        text.erase(begin, end + close.size() - begin);
    return text;
}

// Three corners of x, y, z. The edits below search for count="9" and stride="3", which follow from
// these nine numbers, so another number of corners would leave those patterns without a match.
const std::vector<double> TRIANGLE{0, 0, 0, 1, 0, 0, 0, 1, 0};

// One triangle of geometry "g" with the given primitive text (and more sources), placed once.
std::string meshDocument(const std::string& primitive, const std::string& moreSources = "") {
    return document(geometries(geometry("g", TRIANGLE, primitive, moreSources)) +
                    visualScene(node("n", instanceGeometry("g"))));
}

// The input stands before the index list on purpose: the check wants a position input known by the
// time it meets <p>, and a case below that turns the two round is refused.
const std::string TRIANGLES = "<triangles count=\"1\">" + vertexInput("g") + "<p>0 1 2</p></triangles>";
const std::string FAN = "<trifans count=\"1\">" + vertexInput("g") + "<p>0 1 2</p></trifans>";

// A textured triangle: effect "e" with the given parameters and diffuse texture, material "M".
std::string effectDocument(const std::string& params, const std::string& diffuse,
                           const std::string& version = "1.4.1") {
    // The names form a chain: the triangles' material "sm" is the symbol bound to "#M", whose
    // effect is "#e", whose diffuse may name a sampler in `params`. `params` may be empty and
    // `diffuse` a plain color, which gives an effect without any texture.
    std::string text =
        document("<library_images><image id=\"img\"><init_from>tex.png</init_from></image></library_images>"
                 "<library_effects><effect id=\"e\"><profile_COMMON>" +
                 params + "<technique sid=\"t\"><lambert><diffuse>" + diffuse +
                 "</diffuse></lambert></technique></profile_COMMON></effect></library_effects>"
                 "<library_materials><material id=\"M\"><instance_effect url=\"#e\"/></material></library_materials>" +
                 geometries(geometry("g", TRIANGLE,
                                     "<triangles count=\"1\" material=\"sm\">" + vertexInput("g") +
                                         "<input semantic=\"TEXCOORD\" source=\"#g-uv\" offset=\"0\" set=\"0\"/>"
                                         "<p>0 1 2</p></triangles>",
                                     source("g-uv", {0, 0, 1, 0, 0, 1}, 2))) +
                 visualScene(node("n", instanceGeometry("g", "<instance_material symbol=\"sm\" target=\"#M\"/>"))));
    // Namespace and version attribute are exchanged in one edit, so the root cannot end up with
    // one of each. Only "1.5.0" is acted on; another value leaves the 1.4.1 document as it is.
    if (version == "1.5.0")
        text = replaced(text, "2005/11/COLLADASchema\" version=\"1.4.1\"", "2008/03/COLLADASchema\" version=\"1.5.0\"");
    return text;
}

// This and the next two constants are the links of a 1.4 texture: the texture names "samp", that
// sampler names "surf", and that surface names "img". A case breaks the chain by editing, doubling
// or dropping one link. In 1.5 the sampler refers to its image directly through instance_image, so
// this same pair is refused there.
const std::string SURFACE =
    "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>";
const std::string SAMPLER = "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>";
const std::string TEXTURE = "<texture texture=\"samp\" texcoord=\"UV0\"/>";

// A failed load's reason shortened to "check: <what>" or "XML: <libxml2's message>" (the line
// numbers left out); the error itself when it is no failed load.
std::string failure(const std::string& error) {
    // The prefix is spelled out with the URI, so an error of another kind or for another document
    // falls through to the plain return and appears whole in the failed comparison.
    const std::string load = "failed to load COLLADA file at URI 'file:/nowhere/model.dae': ";
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    // The same idiom is used below.
    if (error.rfind(load, 0) != 0)
        return error;
    std::string rest = error.substr(load.size());
    // The first pair is written with its type because the element type of the braced list is
    // deduced from it; bare inner braces have no type to deduce from, and the second entry is then
    // converted.
    for (const auto& [kind, shortName] :
         {std::pair<std::string, std::string>{"COLLADA document check: line ", "check: "},
          {"COLLADA parsing error: line ", "XML: "}}) {
        const std::size_t colon = rest.find(": ", kind.size());
        if (rest.rfind(kind, 0) == 0 && colon != std::string::npos)
            return shortName + rest.substr(colon + 2);
    }
    return error;
}

// Each shape the loader cannot survive, named after what the loader does with it.
TEST_F(ColladaDocumentCheckTest, RefusesWhatTheLoaderCannotSurvive) {
    // The starting point of the edits below. It passes the check unedited
    // (PassesWhatTheLoaderReads has it as its first case), so a refusal is down to the edit.
    const std::string triangle = meshDocument(TRIANGLES);
    // The same triangle as a 1.5.0 document, for the cases that have to hold under that version as
    // well, such as the cut document and the scale of four values.
    const std::string v15 =
        replaced(triangle, "2005/11/COLLADASchema\" version=\"1.4.1\"", "2008/03/COLLADASchema\" version=\"1.5.0\"");
    struct Case {
        const char* what;
        std::string text;
        // May stop early where libxml2's message goes on with details: after "Premature end of
        // data in tag node" it adds a line number that would change with the layout of the support
        // helpers' text.
        std::string reason; // as failure() gives it, or its start
    };
    // Two counts are chosen for what they become modulo 2^64: 18446744073709551625 is 2^64 + 9 and
    // would wrap to 9, the true number of values, and 18446744073709551617 is 2^64 + 1 and would
    // wrap to 1, the true number of triangles. A parser that let them overflow would accept both.
    // The stray value in the translate follows a newline, so any white space has to separate
    // values, while the sampler's " surf " shows that names are compared without trimming. The cut
    // at "<asset>" adds 7, the tag's length, to keep the tag itself.
    const Case cases[] = {
        // Strings made of a missing attribute: a null strlen, or an exception through libxml2.
        {"accessor param without type: null strlen",
         replaced(triangle, "<param name=\"X\" type=\"float\"/>", "<param name=\"X\"/>"),
         "check: an accessor param without type"},
        {"vertices input without source",
         replaced(triangle, "<input semantic=\"POSITION\" source=\"#g-p\"/>", "<input semantic=\"POSITION\"/>"),
         "check: an input without source"},
        {"primitive input without semantic",
         meshDocument("<triangles count=\"1\"><input source=\"#g-v\" offset=\"0\"/>"
                      "<p>0 1 2</p></triangles>"),
         "check: an input without semantic"},
        {"bind_vertex_input without semantic",
         replaced(effectDocument(SURFACE + SAMPLER, TEXTURE), "<instance_material symbol=\"sm\" target=\"#M\"/>",
                  "<instance_material symbol=\"sm\" target=\"#M\"><bind_vertex_input input_semantic=\"TEXCOORD\"/>"
                  "</instance_material>"),
         "check: a bind_vertex_input without semantic"},
        {"texture without texture", effectDocument(SURFACE + SAMPLER, "<texture texcoord=\"UV0\"/>"),
         "check: a texture without texture"},
        // Arrays: `count` values are reserved first, from an unread count when it is not a number.
        {"float_array count far beyond its values", replaced(triangle, "count=\"9\"", "count=\"4000000000000\""),
         "check: a float_array count of 4000000000000 for 9 values"},
        {"float_array count below its values", replaced(triangle, "count=\"9\"", "count=\"8\""),
         "check: a float_array count of 8 for 9 values"},
        {"float_array without count", replaced(triangle, " count=\"9\"", ""), "check: a float_array without count"},
        {"float_array count with a sign", replaced(triangle, "count=\"9\"", "count=\"+9\""),
         "check: a float_array count that is not a decimal number"},
        {"float_array count beyond 64 bits", replaced(triangle, "count=\"9\"", "count=\"18446744073709551625\""),
         "check: a float_array count that is not a decimal number"},
        // Meshes.
        {"vertices without input: index before an empty list",
         replaced(triangle, "<input semantic=\"POSITION\" source=\"#g-p\"/>", ""),
         "check: a VERTEX input before the mesh's vertices have an input"},
        {"mesh without vertices",
         replaced(triangle, "<vertices id=\"g-v\"><input semantic=\"POSITION\" source=\"#g-p\"/></vertices>", ""),
         "check: a VERTEX input before the mesh's vertices have an input"},
        {"fan without input: null position input", meshDocument("<trifans count=\"1\"><p>0 1 2</p></trifans>"),
         "check: a primitive without a position input"},
        {"polygon hole without input",
         meshDocument("<polygons count=\"1\"><ph><p>0 1 2</p><h>0 1 2</h></ph></polygons>"),
         "check: a primitive without a position input"},
        {"vertices of normals only",
         replaced(triangle, "<input semantic=\"POSITION\" source=\"#g-p\"/>",
                  "<input semantic=\"NORMAL\" source=\"#g-p\"/>"),
         "check: a primitive without a position input"},
        {"VERTEX input after the index list",
         meshDocument("<triangles count=\"1\"><p>0 1 2</p>" + vertexInput("g") + "</triangles>"),
         "check: a primitive without a position input"},
        {"positions naming no source",
         replaced(triangle, "source=\"#g-p\"/></vertices>", "source=\"#nowhere\"/></vertices>"),
         "check: positions naming 'nowhere', no source with an array read before them"},
        {"positions of stride 2", replaced(triangle, "stride=\"3\"", "stride=\"2\""),
         "check: positions of stride 2, not 3"},
        {"positions without accessor", erased(triangle, "<technique_common>", "</technique_common>"),
         "check: positions of stride 0, not 3"},
        {"texture coordinates of stride 0: division by zero",
         meshDocument("<triangles count=\"1\">" + vertexInput("g") +
                          "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"0\"/><p>0 1 2</p></triangles>",
                      "<source id=\"uv\"><float_array id=\"uv-a\" count=\"2\">0 1</float_array></source>"),
         "check: an input naming 'uv', a source of stride 0"},
        {"primitive count far beyond its indices",
         replaced(triangle, "<triangles count=\"1\">", "<triangles count=\"400000000\">"),
         "check: a primitive count of 400000000 for 3 index values"},
        {"primitive count beyond 64 bits (found by fuzzing)",
         replaced(triangle, "<triangles count=\"1\">", "<triangles count=\"18446744073709551617\">"),
         "check: a primitive count that is not a decimal number"},
        {"primitive count with a sign", replaced(triangle, "<triangles count=\"1\">", "<triangles count=\"-1\">"),
         "check: a primitive count that is not a decimal number"},
        {"two meshes in a geometry", replaced(triangle, "</mesh>", "</mesh><mesh/>"),
         "check: a geometry of more than one mesh, convex_mesh, spline or brep"},
        {"two visual scene instances",
         replaced(triangle, "<instance_visual_scene url=\"#s\"/>",
                  "<instance_visual_scene url=\"#s\"/><instance_visual_scene url=\"#s\"/>"),
         "check: a scene of more than one instance_visual_scene"},
        {"two arrays in a source",
         replaced(triangle, "</float_array>", "</float_array><float_array id=\"b\" count=\"1\">0</float_array>"),
         "check: a source of more than one array"},
        // Loader states begun again inside themselves.
        {"a document inside the document",
         replaced(triangle, "</technique_common>", "<COLLADA xmlns=\"x\"><asset/></COLLADA></technique_common>"),
         "check: a COLLADA below the root"},
        {"a library inside another",
         replaced(triangle, "</technique_common>", "<library_geometries/></technique_common>"),
         "check: a library_geometries below the root"},
        {"a primitive inside a primitive",
         meshDocument("<polylist count=\"1\">" + vertexInput("g") + TRIANGLES +
                      "<vcount>3</vcount><p>0 1 2</p></polylist>"),
         "check: a triangles inside an element of its kind"},
        {"a source inside a source", replaced(triangle, "</technique_common>", "</technique_common><source id=\"x\"/>"),
         "check: a source inside an element of its kind"},
        // Effects: an unresolved sampler leaks; a sampler without its surface leaves a slot of the
        // profile's sampler array unset, read by the conversion and deleted by the loader.
        {"texture naming no sampler", effectDocument(SURFACE + SAMPLER, "<texture texture=\"nope\" texcoord=\"UV0\"/>"),
         "check: a texture naming 'nope', no sampler2D parameter of its effect"},
        {"sampler naming no surface", effectDocument(replaced(SURFACE, "surf", "other") + SAMPLER, TEXTURE),
         "check: sampler 'samp' naming 'surf', no surface parameter of its effect"},
        {"sampler naming its surface with spaces",
         effectDocument(SURFACE + replaced(SAMPLER, ">surf<", "> surf <"), TEXTURE),
         "check: sampler 'samp' naming ' surf ', no surface parameter of its effect"},
        {"surface parameter without sid", effectDocument(replaced(SURFACE, " sid=\"surf\"", "") + SAMPLER, TEXTURE),
         "check: sampler 'samp' naming 'surf', no surface parameter of its effect"},
        {"two sampler2D parameters of one sid", effectDocument(SURFACE + SAMPLER + SAMPLER, TEXTURE),
         "check: a second sampler2D parameter 'samp'"},
        {"1.5 sampler image without url",
         effectDocument("<newparam sid=\"samp\"><sampler2D><instance_image/></sampler2D></newparam>", TEXTURE, "1.5.0"),
         "check: sampler 'samp' without an image"},
        {"1.5 sampler of a surface", effectDocument(SURFACE + SAMPLER, TEXTURE, "1.5.0"),
         "check: sampler 'samp' without an image"},
        {"1.4 sampler of an image",
         effectDocument("<newparam sid=\"samp\"><sampler2D><instance_image url=\"#img\"/></sampler2D></newparam>",
                        TEXTURE),
         "check: sampler 'samp' naming '', no surface parameter of its effect"},
        // Not well-formed: the loader stops and leaks the part loaders it has begun.
        {"visual scene cut inside a node", triangle.substr(0, triangle.find("</node>")),
         "XML: Premature end of data in tag node"},
        {"mismatched end tag", replaced(triangle, "</library_geometries>", "</library_geOmetries>"),
         "XML: Opening and ending tag mismatch: library_geometries"},
        {"undefined entity in a library", replaced(triangle, "<p>0 1 2</p>", "<p>0 1 &x;</p>"),
         "XML: Entity 'x' not defined"},
        {"1.5 document cut short", v15.substr(0, v15.find("<asset>") + 7), "XML: Premature end of data in tag asset"},
        // Transformations the loader writes by index: a value more goes past their end (found by
        // fuzzing: a heap overwrite in the uninstrumented loader).
        {"matrix of 17 values",
         replaced(triangle, "<instance_geometry",
                  "<matrix>1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry"),
         "check: a matrix of 17 values"},
        {"translate of 4 values",
         replaced(triangle, "<instance_geometry", "<translate sid=\"t\">1 2 3\n4</translate><instance_geometry"),
         "check: a translate of 4 values"},
        {"scale of 4 values", replaced(v15, "<instance_geometry", "<scale>1 1 1 1</scale><instance_geometry"),
         "check: a scale of 4 values"},
    };
    for (const Case& c : cases) {
        // The cases share the expectations below, so the trace is what tells which shape failed.
        SCOPED_TRACE(c.what);
        const Outcome o = decode(c.text);
        // A refused document must give no partial geometry next to its error.
        EXPECT_TRUE(o.results.empty());
        // Only as much of the shortened error is compared as the case gives. If the error is
        // shorter, substr returns what there is and the comparison fails without throwing; the
        // full error is printed then.
        EXPECT_EQ(failure(o.error).substr(0, c.reason.size()), c.reason) << o.error;
    }
    // Full transformations pass.
    const Outcome placed =
        decode(replaced(triangle, "<instance_geometry",
                        "<matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix><translate>1 2 3</translate>"
                        "<scale>1 1 1</scale><instance_geometry"));
    // 16 values for the matrix and 3 each for translate and scale are exactly full. With the 17
    // and 4 refused above, this fixes the limit from both sides, so a check that is off by one
    // fails here.
    EXPECT_EQ(placed.error, "");
    EXPECT_EQ(placed.results.size(), 1u);
    // The line is the refused element's.
    EXPECT_EQ(decode(replaced(triangle, "<param name=\"X\" type=\"float\"/>", "\n<param name=\"X\"/>")).error,
              "failed to load COLLADA file at URI 'file:/nowhere/model.dae': COLLADA document check: line 5: "
              "an accessor param without type");
}

// The document shapes of the landed findings: cut short after the root, 68 to 74 bytes.
TEST_F(ColladaDocumentCheckTest, DocumentsCutShortAfterTheRootAreRefused) {
    // None of these roots has a version attribute, and three end before the asset tag is even
    // closed. The namespace alone has to mark them as COLLADA, for both schema years; otherwise
    // they would get the version failure of the next test instead of the parsing error expected
    // here.
    const char* cases[] = {
        "<?x?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\"><asset>",
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\"><asset",
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\">\n<asset",
        "<COLLADA xmlns=\"http://www.collada.org/2008/03/COLLADASchema\"><asset",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const Outcome o = decode(text);
        EXPECT_TRUE(o.results.empty());
        // Only the start is compared, since the line and libxml2's message differ between the four
        // texts.
        EXPECT_EQ(o.error.rfind(
                      "failed to load COLLADA file at URI 'file:/nowhere/model.dae': COLLADA parsing error: line ", 0),
                  0u)
            << o.error;
    }
}

// What names no COLLADA version keeps the loader's version failure, the XML error before the
// root in its errors part.
TEST_F(ColladaDocumentCheckTest, DocumentsOfNoVersionKeepTheVersionFailure) {
    // This local string hides the helper function of the same name: the tests here compare the
    // whole error, with nothing shortened.
    const std::string failure =
        "ColladaDecoder exception occurred: 'cannot read COLLADA files other than versions 1.4.x and 1.5.0'";
    struct Case {
        const char* what;
        std::string text;
        std::string rest;
    };
    // The last text is not well-formed either, as its <asset> is never closed, yet no parsing
    // error is expected in its message: that error comes after the root, and the foreign namespace
    // has already decided the outcome. For "hello" the error comes before any root, so it is
    // listed. The version="1.4.1" beside the foreign namespace shows that the attribute alone does
    // not make a document COLLADA.
    const Case cases[] = {
        {"empty", "", "; uri = file:/nowhere/model.dae"},
        {"not XML", "hello",
         "; collada errors: 'COLLADA parsing error: line 1: Start tag expected, '<' not found'; uri = "
         "file:/nowhere/model.dae"},
        {"another root", "<?xml version=\"1.0\"?><mesh><source/></mesh>", "; uri = file:/nowhere/model.dae"},
        {"another namespace", "<COLLADA xmlns=\"urn:x\" version=\"1.4.1\"><asset></COLLADA>",
         "; uri = file:/nowhere/model.dae"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = decode(c.text);
        EXPECT_TRUE(o.results.empty());
        EXPECT_EQ(o.error, failure + c.rest);
    }
}

// The loader parses animations for the scene and loses each curve when animations are not asked
// for: their library becomes white space on the same lines, and the geometry stays.
TEST_F(ColladaDocumentCheckTest, AnimationLibrariesAreBlankedBeforeTheLoader) {
    // The trailing newline is part of the inserted text but not of the library element, which is
    // why the expected range below is one character shorter than this string.
    const std::string animations =
        "<library_animations><animation id=\"a\">" + source("a-in", {0, 1}, 1) + source("a-out", {0, 5}, 1) +
        "<sampler id=\"a-s\"><input semantic=\"INPUT\" source=\"#a-in\"/><input semantic=\"OUTPUT\" source=\"#a-out\"/>"
        "</sampler><channel source=\"#a-s\" target=\"n/t.X\"/></animation></library_animations>\n";
    const std::string plain = meshDocument(TRIANGLES);
    const std::string animated = replaced(plain, "</asset>\n", "</asset>\n" + animations);

    const DocumentCheck check = collada::checkDocument(animated);
    // Verdict and unread parts are separate answers: a document with parts to blank is still
    // Loadable.
    ASSERT_EQ(check.verdict, DocumentCheck::Verdict::Loadable) << check.reason;
    ASSERT_EQ(check.unreadParts.size(), 1u);
    // Byte offsets into the text that was checked, half open: `begin` is the '<' of the start tag
    // and `end` lies just behind the '>' of the end tag.
    const auto [begin, end] = check.unreadParts[0];
    EXPECT_EQ(animated.substr(begin, end - begin), animations.substr(0, animations.size() - 1));
    std::string blanked = animated;
    // Works in place and needs the very text the check was made on, because the offsets fit no
    // other.
    collada::blankUnreadParts(blanked, check);
    // Equal length is what keeps every offset after the blanked range valid; removing the library
    // instead would move all that follows.
    ASSERT_EQ(blanked.size(), animated.size());
    EXPECT_EQ(blanked.substr(0, begin), animated.substr(0, begin));
    EXPECT_EQ(blanked.substr(end), animated.substr(end));
    // The expected filling: each character becomes a space except newlines, which stay so that
    // line numbers in later messages still point at the right place in the caller's document.
    std::string spaces = animated.substr(begin, end - begin);
    std::replace_if(
        spaces.begin(), spaces.end(), [](char c) { return c != '\n'; }, ' ');
    EXPECT_EQ(blanked.substr(begin, end - begin), spaces);

    const Outcome ours = decode(animated);
    ASSERT_EQ(ours.error, "");
    // Compared with the decode of the document that never had animations, so blanking may neither
    // lose nor change a corner.
    EXPECT_EQ(corners(*objdecodetest::geometryOf(ours)), corners(*objdecodetest::geometryOf(decode(plain))));

    // Through a conversion of a one-byte encoding the ranges are the same; in UTF-16 and UTF-7
    // (found by fuzzing: the loader lost its curves) the bytes are not the tags or their places
    // are unknown: the document is read in UTF-8, blanked there.
    const std::string latin1 = replaced(animated, "encoding=\"utf-8\"", "encoding=\"ISO-8859-1\"");
    const DocumentCheck converted = collada::checkDocument(latin1);
    ASSERT_EQ(converted.unreadParts.size(), 1u);
    EXPECT_FALSE(converted.unlocatedParts);
    // Offsets count from the start of the given bytes: "ISO-8859-1" is five characters longer than
    // "utf-8", so this range lies five further on than in `animated`, while the text inside it is
    // the same.
    const auto [from, to] = converted.unreadParts[0];
    EXPECT_EQ(latin1.substr(from, to - from), animated.substr(begin, end - begin));
    EXPECT_EQ(decode(latin1).error, "");
    // The byte order mark of little-endian UTF-16, so each character below is written low byte
    // first.
    std::string utf16 = "\xff\xfe";
    // Padding with a zero byte is enough because the document is plain ASCII. The braces matter:
    // std::string{c, '\0'} is a string of those two characters, whereas parentheses would select
    // the constructor taking a count and a character.
    for (const char c : replaced(animated, "encoding=\"utf-8\"", "encoding=\"UTF-16\""))
        utf16 += std::string{c, '\0'};
    // Only the declared name changes here, so the tags are still readable byte for byte; the check
    // nevertheless has to report their places as unknown.
    const std::string utf7 = replaced(animated, "encoding=\"utf-8\"", "encoding=\"UTF-7\"");
    for (const std::string& other : {utf16, utf7}) {
        const DocumentCheck wide = collada::checkDocument(other);
        EXPECT_EQ(wide.verdict, DocumentCheck::Verdict::Loadable) << wide.reason;
        // An empty list does not mean there is nothing to blank. A caller has to look at
        // unlocatedParts as well, or the animations would reach the loader untouched.
        EXPECT_TRUE(wide.unreadParts.empty());
        EXPECT_TRUE(wide.unlocatedParts);
        const std::optional<std::string> utf8 = collada::documentInUTF8(other);
        ASSERT_TRUE(utf8);
        // The declaration has to name the new encoding, or the next parser would decode the UTF-8
        // bytes by the old name.
        EXPECT_EQ(utf8->rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << *utf8;
        // The check is run again on the converted text because the first run gave no ranges, and
        // ranges are only good for the bytes they were taken from.
        const DocumentCheck again = collada::checkDocument(*utf8);
        EXPECT_EQ(again.unreadParts.size(), 1u);
        EXPECT_FALSE(again.unlocatedParts);
        // decode() is given the original bytes, not the converted ones, so this covers the
        // conversion and blanking on its own path.
        const Outcome o = decode(other);
        ASSERT_EQ(o.error, "");
        EXPECT_EQ(corners(*objdecodetest::geometryOf(o)), corners(*objdecodetest::geometryOf(decode(plain))));
    }
}

// The 1.5 parser loses the samplers of profiles other than the common one, which the decoder
// does not read: they are blanked, the common profile's material stays.
TEST_F(ColladaDocumentCheckTest, OtherProfilesAreBlankedBeforeTheLoader) {
    // Two samplers in a profile beside the common one. They use the 1.5 form, each with an
    // instance_image, so they are well-formed content and not a reason for refusal.
    const std::string glsl = "<profile_GLSL><newparam sid=\"g1\"><sampler2D><instance_image url=\"#img\"/></sampler2D>"
                             "</newparam><newparam sid=\"g2\"><sampler2D><instance_image url=\"#img\"/></sampler2D>"
                             "</newparam><technique sid=\"g\"><pass sid=\"p\"/></technique></profile_GLSL>";
    const std::string plain = effectDocument("", "<color>1 0 0 1</color>", "1.5.0");
    // Placed behind the common profile as its sibling within the same effect, so the blanked range
    // has to end exactly at the profile's tags to leave the effect intact.
    const std::string withGLSL = replaced(plain, "</profile_COMMON>", "</profile_COMMON>" + glsl);
    const DocumentCheck check = collada::checkDocument(withGLSL);
    ASSERT_EQ(check.verdict, DocumentCheck::Verdict::Loadable) << check.reason;
    // One range for the whole profile, not one for each sampler in it.
    ASSERT_EQ(check.unreadParts.size(), 1u);
    EXPECT_EQ(withGLSL.substr(check.unreadParts[0].first, check.unreadParts[0].second - check.unreadParts[0].first),
              glsl);

    const Outcome o = decode(withGLSL);
    ASSERT_EQ(o.error, "");
    const auto geometry = objdecodetest::geometryOf(o);
    ASSERT_NE(geometry, nullptr);
    // The color in the document is "1 0 0 1"; the expected diffuse color has three components,
    // without the fourth value. It shows that the common profile was still read after its
    // neighbour was blanked.
    EXPECT_EQ(geometry->getMeshes().at(0)->getMaterials().at(0)->diffuseColor(), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(corners(*geometry), corners(*objdecodetest::geometryOf(decode(plain))));
}

// Shapes the loader reads: each passes, and its decode is the landed one.
TEST(ColladaDocumentCheck, PassesWhatTheLoaderReads) {
    const std::string triangle = meshDocument(TRIANGLES);
    struct Case {
        const char* what;
        std::string text;
    };
    // The near neighbours of the refused shapes. A surface may follow its sampler or belong to the
    // effect, so a sampler cannot be judged at the moment it is read, and one that no texture uses
    // may name nothing. Spaces around a count are accepted where a sign is not. A primitive count
    // of 65536 passes for 3 index values where 400000000 does not, so that limit has slack.
    // Inputs, textures and arrays inside extra data or a technique with a profile are left alone,
    // even with attributes missing.
    const Case cases[] = {
        {"a triangle", triangle},
        {"a fan", meshDocument(FAN)},
        {"a textured triangle", effectDocument(SURFACE + SAMPLER, TEXTURE)},
        {"surface after its sampler", effectDocument(SAMPLER + SURFACE, TEXTURE)},
        {"surface of the effect",
         replaced(effectDocument(SAMPLER, TEXTURE), "<effect id=\"e\">", "<effect id=\"e\">" + SURFACE)},
        {"an unused sampler naming nothing",
         effectDocument(replaced(SAMPLER, ">surf<", ">nope<"), "<color>1 0 0 1</color>")},
        {"1.5 sampler of an image",
         effectDocument("<newparam sid=\"samp\"><sampler2D><instance_image url=\"#img\"/></sampler2D></newparam>",
                        TEXTURE, "1.5.0")},
        {"counts between spaces", replaced(triangle, "count=\"9\"", "count=\" 9 \"")},
        {"a float_array outside a source",
         replaced(triangle, "<vertices", "<float_array count=\"x\">1</float_array><vertices")},
        {"primitive count within its slack",
         replaced(triangle, "<triangles count=\"1\">", "<triangles count=\"65536\">")},
        {"inputs in extra data and profile techniques",
         replaced(replaced(triangle, "</mesh>",
                           "<extra><technique profile=\"X\"><input/><texture/><param/></technique></extra></mesh>"),
                  "</technique_common></source>",
                  "</technique_common><technique profile=\"Y\"><float_array/><input/></technique></source>")},
        {"texture in extra data naming no sampler",
         replaced(effectDocument(SURFACE + SAMPLER, TEXTURE), "</technique></profile_COMMON>",
                  "<extra><technique profile=\"X\"><texture texture=\"nope\"/></technique></extra></technique>"
                  "</profile_COMMON>")},
        {"a DOCTYPE", replaced(triangle, "<COLLADA", "<!DOCTYPE COLLADA>\n<COLLADA")},
        {"an entity of XML", replaced(triangle, "name=\"g\"", "name=\"a&amp;b\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DocumentCheck check = collada::checkDocument(c.text);
        // Printing the reason tells which rule refused a document that ought to pass.
        EXPECT_EQ(check.verdict, DocumentCheck::Verdict::Loadable) << check.reason;
    }
}

// Values are counted over the text pieces libxml2 hands on (a few hundred bytes each).
TEST(ColladaDocumentCheck, CountsTheValuesOfLongArrays) {
    // 30000 values are 10000 positions, text enough to arrive in many pieces. A value cut by the
    // border between two pieces must count once, not twice.
    std::vector<double> positions(30000);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<double>(i % 7) - 3.5;
    const std::string text =
        document(geometries(geometry("g", positions, TRIANGLES)) + visualScene(node("n", instanceGeometry("g"))));
    EXPECT_EQ(collada::checkDocument(text).verdict, DocumentCheck::Verdict::Loadable);
    // One below and one above the true number. Array counts have no slack, unlike primitive
    // counts, so a single value miscounted at a piece border would show up here or in the passing
    // check above.
    for (const char* count : {"29999", "30001"}) {
        const DocumentCheck check =
            collada::checkDocument(replaced(text, "count=\"30000\"", std::string("count=\"") + count + "\""));
        EXPECT_EQ(check.verdict, DocumentCheck::Verdict::Damaged);
        EXPECT_NE(check.reason.find(std::string("a float_array count of ") + count + " for 30000 values"),
                  std::string::npos)
            << check.reason;
    }
}

TEST(ColladaDocumentCheck, PassesTheGoldenDocuments) {
    namespace fs = std::filesystem;
    for (const char* name : {"model_1_4_1.dae", "model_1_5_0.dae"}) {
        SCOPED_TRACE(name);
        // Binary mode keeps the bytes as they are on disk, with no line end conversion before the
        // check.
        std::ifstream in(fs::path(GNR_CODECS_GOLDEN_DIR) / "collada" / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // A file that could not be opened also reads as an empty string; stopping here names that
        // cause before the verdict is looked at.
        ASSERT_FALSE(text.empty());
        const DocumentCheck check = collada::checkDocument(text);
        EXPECT_EQ(check.verdict, DocumentCheck::Verdict::Loadable) << check.reason;
    }
}

} // namespace
