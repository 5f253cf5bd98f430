// The public headers declare by hand the getters and setters that util/MaterialAttributes.def
// generates for the runtime: each .def row must have its declarations with the right types
// (checked at compile time below), and the headers must declare no other built-in accessor and
// keep the rows' order (checked on the header text).
#include "gnrx/BuiltinMaterialAttributes.h"
#include "gnrx/BuiltinShapeAttributes.h"
#include "gnrx/MaterialBuilder.h"

#include "util/MaterialAttributeKinds.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Getters = gnrx::BuiltinMaterialAttributes;
using Setters = gnrx::BuiltinMaterialAttributesBuilder;
using Builder = gnrx::MaterialBuilder;
using Shape = gnrx::BuiltinShapeAttributes;
using Textures = std::vector<std::shared_ptr<gnrx::Texture>>;

// Compares member pointer types exactly: const, reference and class all count. A function that is
// only inherited has the base class in its pointer type, so MaterialBuilder passes only by
// declaring each setter itself.
template <class A, class B> constexpr bool same = std::is_same_v<A, B>;

// Every row, by kind: the getter, the setters of the interface and the builder, and the shape
// view's getter, each with the type the runtime generates.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, static_assert(same<decltype(&Getters::ident), double (Getters::*)() const>, name);     \
                          static_assert(same<decltype(&Setters::ident), void (Setters::*)(double)>, name);             \
                          static_assert(same<decltype(&Builder::ident), void (Builder::*)(double)>, name);)            \
    GNR_MATERIAL_IF_TEXT(                                                                                              \
        kind, static_assert(same<decltype(&Getters::ident), const std::wstring& (Getters::*)() const>, name);)         \
    GNR_MATERIAL_IF_WRITABLE_TEXT(                                                                                     \
        kind, static_assert(same<decltype(&Setters::ident), void (Setters::*)(const std::wstring&)>, name);            \
        static_assert(same<decltype(&Builder::ident), void (Builder::*)(const std::wstring&)>, name);)                 \
    GNR_MATERIAL_IF_FLOAT(kind,                                                                                        \
                          static_assert(same<decltype(&Shape::getMaterial##Camel), double (Shape::*)() const>, name);) \
    GNR_MATERIAL_IF_SHAPE_TEXT(                                                                                        \
        kind,                                                                                                          \
        static_assert(same<decltype(&Shape::getMaterial##Camel), const std::wstring& (Shape::*)() const>, name);)
// A colour is read and written as one vector of doubles. part and key have no influence on the
// types and are ignored.
#define GNR_MATERIAL_COLOR(ident, part, key)                                                                           \
    static_assert(same<decltype(&Getters::ident), const std::vector<double>& (Getters::*)() const>, #ident);           \
    static_assert(same<decltype(&Setters::ident), void (Setters::*)(const std::vector<double>&)>, #ident);             \
    static_assert(same<decltype(&Builder::ident), void (Builder::*)(const std::vector<double>&)>, #ident);
#define GNR_MATERIAL_TEXTURES(ident, key)                                                                              \
    static_assert(same<decltype(&Getters::ident), const Textures& (Getters::*)() const>, #ident);                      \
    static_assert(                                                                                                     \
        same<decltype(&Setters::ident), void (Setters::*)(const Textures&, const std::vector<std::wstring>&)>,         \
        #ident);                                                                                                       \
    static_assert(                                                                                                     \
        same<decltype(&Builder::ident), void (Builder::*)(const Textures&, const std::vector<std::wstring>&)>,         \
        #ident);
#include "util/MaterialAttributes.def"

using Names = std::vector<std::string>;

// The .def's names of one group, in row order.
struct DefLists {
    // Filled by the row's kind. texts holds the names with a text getter, writableTexts those with
    // a text setter.
    Names floats, texts, writableTexts, colours, textures;
    // Pairing the getter's suffix with the attribute name lets the test check both the function
    // and the key written beside it.
    Names shapeFloats, shapeTexts; // "<Camel> <name>"
};

DefLists defLists() {
    DefLists d;
// Second pass over the same .def, now with bodies that collect names. It can't carry an include
// guard, or the lists would stay empty. C++ lets a macro take a different body only after it was
// undefined, and nothing here does that, so the .def has to drop the three names at its end. One
// row may feed several lists: a float goes into floats and shapeFloats.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, d.floats.push_back(#ident); d.shapeFloats.push_back(#Camel " " name);)                 \
    GNR_MATERIAL_IF_TEXT(kind, d.texts.push_back(#ident);)                                                             \
    GNR_MATERIAL_IF_WRITABLE_TEXT(kind, d.writableTexts.push_back(#ident);)                                            \
    GNR_MATERIAL_IF_SHAPE_TEXT(kind, d.shapeTexts.push_back(#Camel " " name);)
#define GNR_MATERIAL_COLOR(ident, part, key) d.colours.push_back(#ident);
#define GNR_MATERIAL_TEXTURES(ident, key) d.textures.push_back(#ident);
#include "util/MaterialAttributes.def"
    return d;
}

// The directory comes from GNR_CORE_INCLUDE_DIR, which has to be a string. A header that can't be
// opened is reported here, but the function still returns, with an empty text; the ASSERT_FALSE on
// the class body then ends the calling test.
std::string readHeader(const std::string& name) {
    std::ifstream in(std::string(GNR_CORE_INCLUDE_DIR) + "/gnrx/" + name);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the class from "class GNR_API <name> " to the next "};".
std::string classBody(const std::string& header, const std::string& name) {
    // The space after the name matters: BuiltinMaterialAttributes is also the start of
    // BuiltinMaterialAttributesBuilder, and without it the search could stop at the wrong class.
    const std::size_t begin = header.find("class GNR_API " + name + " ");
    if (begin == std::string::npos)
        return {};
    // The closing brace has to stand at the start of a line; an indented one inside the class does
    // not end the body.
    return header.substr(begin, header.find("\n};", begin) - begin);
}

// The first capture group of each match, joined with the second (after a space) when there is one.
Names matches(const std::string& text, const std::string& pattern) {
    Names out;
    const boost::regex re(pattern);
    // size() counts the whole match too, so a value above 2 means that the pattern has a second
    // group. Matches come in text order, which makes the result comparable with the row order.
    for (auto it = boost::sregex_iterator(text.begin(), text.end(), re); it != boost::sregex_iterator(); ++it)
        out.push_back(it->size() > 2 ? (*it)[1].str() + " " + (*it)[2].str() : (*it)[1].str());
    return out;
}

// The parameters may be wrapped onto a second line.
const std::string kTextures =
    R"(const std::vector<std::shared_ptr<Texture>>& textures,\s+const std::vector<std::wstring>& uris)";

// The lists are compared as whole vectors, so an accessor without a row, a row without an accessor
// and a wrong order each fail. The compile-time checks can see only the second case.
TEST(MaterialAttributesDef, TheMaterialInterfaceDeclaresExactlyTheRows) {
    const DefLists d = defLists();
    const std::string header = readHeader("BuiltinMaterialAttributes.h");
    const std::string getters = classBody(header, "BuiltinMaterialAttributes");
    const std::string setters = classBody(header, "BuiltinMaterialAttributesBuilder");
    ASSERT_FALSE(getters.empty());
    ASSERT_FALSE(setters.empty());

    // The patterns fix spacing, the = 0 and the parameter names: a declaration written in another
    // way is not matched and counts as absent, even though it compiles.
    EXPECT_EQ(matches(getters, R"(virtual double (\w+)\(\) const = 0;)"), d.floats);
    EXPECT_EQ(matches(getters, R"(virtual const std::wstring& (\w+)\(\) const = 0;)"), d.texts);
    EXPECT_EQ(matches(getters, R"(virtual const std::vector<double>& (\w+)\(\) const = 0;)"), d.colours);
    EXPECT_EQ(matches(getters, R"(virtual const std::vector<std::shared_ptr<Texture>>& (\w+)\(\) const = 0;)"),
              d.textures);

    EXPECT_EQ(matches(setters, R"(virtual void (\w+)\(double value\) = 0;)"), d.floats);
    // Compared with writableTexts, not texts: a text may have a getter but no setter.
    EXPECT_EQ(matches(setters, R"(virtual void (\w+)\(const std::wstring& value\) = 0;)"), d.writableTexts);
    EXPECT_EQ(matches(setters, R"(virtual void (\w+)\(const std::vector<double>& values\) = 0;)"), d.colours);
    EXPECT_EQ(matches(setters, R"(virtual void (\w+)\()" + kTextures + R"(\) = 0;)"), d.textures);
}

// Each pattern starts at a line break with four spaces and ends in override, so other members of
// the class do not enter the lists. A change of the header's indentation would empty them.
TEST(MaterialAttributesDef, TheMaterialBuilderOverridesExactlyTheRows) {
    const DefLists d = defLists();
    const std::string builder = classBody(readHeader("MaterialBuilder.h"), "MaterialBuilder");
    ASSERT_FALSE(builder.empty());

    EXPECT_EQ(matches(builder, R"(\n    void (\w+)\(double value\) override;)"), d.floats);
    EXPECT_EQ(matches(builder, R"(\n    void (\w+)\(const std::wstring& value\) override;)"), d.writableTexts);
    EXPECT_EQ(matches(builder, R"(\n    void (\w+)\(const std::vector<double>& values\) override;)"), d.colours);
    EXPECT_EQ(matches(builder, R"(\n    void (\w+)\()" + kTextures + R"(\) override;)"), d.textures);
}

// The key is taken from the comment behind each getter, so those comments are part of what is
// tested: changing or dropping one fails the comparison.
TEST(MaterialAttributesDef, TheShapeAttributesDeclareExactlyTheRows) {
    const DefLists d = defLists();
    const std::string shape = classBody(readHeader("BuiltinShapeAttributes.h"), "BuiltinShapeAttributes");
    ASSERT_FALSE(shape.empty());

    // Each getter with the key its comment names.
    EXPECT_EQ(matches(shape, R"(virtual double getMaterial(\w+)\(\) const = 0; +// material\.(\S+))"), d.shapeFloats);
    EXPECT_EQ(matches(shape, R"(virtual const std::wstring& getMaterial(\w+)\(\) const = 0; +// material\.(\S+))"),
              d.shapeTexts);
    // Counts the getters whatever their return type or comment, which catches one that both
    // patterns above pass over. The same text inside a comment of the class would be counted too.
    EXPECT_EQ(matches(shape, R"(getMaterial(\w+)\(\))").size(), d.shapeFloats.size() + d.shapeTexts.size());
}

} // namespace
