/*
 * Pins down the path grammar: which texts parse, how a path splits into name, parent and prim
 * path, and how appending, prefix tests and hashing behave. Parsing and appending are held to the
 * same rules, so a path built step by step equals the one parsed from its text, and a bad name
 * throws std::invalid_argument either way.
 */
#include "usdl/Path.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using usdl::SdfPath;
using usdl::TfToken;

TEST(UsdPath, FormsAndTheirParts) {
    struct Case {
        std::string text;
        bool prim, property;
        std::string name, parent, prim_path;
    };
    // The empty path and the root are neither prim nor property paths. The root's parent is the
    // empty path, while its prim path is itself. For a property such as /a.b, parent and prim path
    // are both the owning prim /a.
    const std::vector<Case> cases{
        {"", false, false, "", "", ""},
        {"/", false, false, "", "", "/"},
        {"/generated", true, false, "generated", "/", "/generated"},
        {"/base/city/north", true, false, "north", "/base/city", "/base/city/north"},
        {"/Materials/m0.outputs:surface", false, true, "outputs:surface", "/Materials/m0", "/Materials/m0"},
        {"/a.b", false, true, "b", "/a", "/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SdfPath path(c.text);
        EXPECT_EQ(path.GetString(), c.text);
        EXPECT_EQ(path.IsPrimPath(), c.prim);
        EXPECT_EQ(path.IsPropertyPath(), c.property);
        EXPECT_EQ(path.GetName(), c.name);
        EXPECT_EQ(path.GetParentPath().GetString(), c.parent);
        EXPECT_EQ(path.GetPrimPath().GetString(), c.prim_path);
    }
    EXPECT_TRUE(SdfPath::AbsoluteRootPath().IsAbsoluteRootPath());
    EXPECT_TRUE(SdfPath::EmptyPath().IsEmpty());
}

TEST(UsdPath, IllFormedTextsAreRefused) {
    for (const std::string text : {"a", "a/b", "//", "/a/", "/a//b", "/9a", "/a b", "/a-b", "/a.", "/a.b:", "/a.b.c",
                                   "/a.9", "/.b", "/a/b.c/d", "/caf\xc3\xa9", "/a[b]", "/a{v=x}"}) {
        SCOPED_TRACE(text);
        // The braces matter: SdfPath(text) as a statement would declare a new variable named text,
        // and nothing would be parsed.
        EXPECT_THROW(SdfPath{text}, std::invalid_argument);
    }
}

TEST(UsdPath, AppendingChecksTheName) {
    const SdfPath root = SdfPath::AbsoluteRootPath();
    const SdfPath generated = root.AppendChild(TfToken("generated"));
    EXPECT_EQ(generated.GetString(), "/generated");
    const SdfPath mesh = generated.AppendChild(TfToken("mesh_0"));
    EXPECT_EQ(mesh.GetString(), "/generated/mesh_0");
    const SdfPath uv = mesh.AppendProperty(TfToken("primvars:uv0:indices"));
    EXPECT_EQ(uv.GetString(), "/generated/mesh_0.primvars:uv0:indices");
    EXPECT_EQ(uv.GetNameToken(), TfToken("primvars:uv0:indices"));
    EXPECT_EQ(SdfPath(uv.GetString()), uv); // the same as parsed

    EXPECT_THROW(root.AppendChild(TfToken("9")), std::invalid_argument);
    EXPECT_THROW(root.AppendChild(TfToken("")), std::invalid_argument);
    EXPECT_THROW(mesh.AppendChild(TfToken("a/b")), std::invalid_argument);
    // A property path can take neither a child nor a further property, and the empty path has
    // nothing to append to.
    EXPECT_THROW(uv.AppendChild(TfToken("x")), std::invalid_argument);
    EXPECT_THROW(SdfPath().AppendChild(TfToken("x")), std::invalid_argument);
    // The root is not a prim, so it cannot own a property, though it can have children.
    EXPECT_THROW(root.AppendProperty(TfToken("x")), std::invalid_argument);
    EXPECT_THROW(mesh.AppendProperty(TfToken("a:")), std::invalid_argument);
    EXPECT_THROW(uv.AppendProperty(TfToken("x")), std::invalid_argument);
}

TEST(UsdPath, PrefixesOrderAndHash) {
    const SdfPath a("/a");
    EXPECT_TRUE(SdfPath("/a/b").HasPrefix(a));
    EXPECT_TRUE(SdfPath("/a.p").HasPrefix(a));
    EXPECT_TRUE(a.HasPrefix(a));
    EXPECT_TRUE(a.HasPrefix(SdfPath::AbsoluteRootPath()));
    // Prefixes go by whole elements: "/ab" begins with the characters "/a" but is not below it.
    EXPECT_FALSE(SdfPath("/ab").HasPrefix(a));
    EXPECT_FALSE(a.HasPrefix(SdfPath("/a/b")));
    // The empty path is not a prefix of other paths, and the root is not a prefix of it.
    EXPECT_FALSE(a.HasPrefix(SdfPath()));
    EXPECT_FALSE(SdfPath().HasPrefix(SdfPath::AbsoluteRootPath()));
    EXPECT_LT(SdfPath("/a"), SdfPath("/b"));
    const std::unordered_set<SdfPath> paths{SdfPath("/a"), SdfPath("/a"), SdfPath("/b")};
    EXPECT_EQ(paths.size(), 2u);
    const std::unordered_set<TfToken> tokens{TfToken("x"), TfToken(std::string("x")), TfToken("y")};
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_TRUE(TfToken().IsEmpty());
    // A null C string has to give the empty token; building a std::string from it would not be
    // allowed.
    EXPECT_STREQ(TfToken(static_cast<const char*>(nullptr)).GetText(), "");
}

} // namespace
