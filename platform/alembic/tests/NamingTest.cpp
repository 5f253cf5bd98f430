// The naming rules and value checks: each refusal raises its text and leaves nothing behind.
#include "AlembicTestSupport.h"

#include "abcw/Schemas.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

void base(abcw::Archive& archive) {
    archive.top().addChild("a").properties().addInt32("p", 1);
    archive.top().properties().addInt32("p", 1);
}

TEST(AlembicNamingRules, RefusalsRaiseTheirTextAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::function<void(abcw::Archive&)> refused;
        const char* message;
    };
    const Case cases[] = {
        {"duplicate child", [](abcw::Archive& ar) { ar.top().addChild("a"); }, "Already have an Object named: a"},
        {"name with a slash", [](abcw::Archive& ar) { ar.top().addChild("a/b"); }, "Object has illegal name: a/b"},
        {"empty name at the top", [](abcw::Archive& ar) { ar.top().addChild(""); },
         "Object not given a name, parent is: /"},
        {"duplicate property", [](abcw::Archive& ar) { ar.top().properties().addString("p", "x"); },
         "Already have a property named: p"},
        {"empty property name", [](abcw::Archive& ar) { ar.top().properties().addBool("", true); },
         "Invalid property name: ''"},
        {"property name with a slash", [](abcw::Archive& ar) { ar.top().properties().addCompound("x/y"); },
         "Invalid property name: 'x/y'"},
        {"string with NUL", [](abcw::Archive& ar) { ar.top().properties().addString("s", std::string("a\0b", 3)); },
         "string value holds a NUL character"},
        {"string array with NUL",
         [](abcw::Archive& ar) {
             const std::vector<std::string> v{"ok", std::string("\0", 1)};
             ar.top().properties().addStringArray("s", v);
         },
         "string value holds a NUL character"},
    };
    const std::string expected = abctest::dumpOf(abctest::writeArchive([](abcw::Archive& ar) { base(ar); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = abctest::writeArchive([&](abcw::Archive& ar) {
            base(ar);
            try {
                c.refused(ar);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        });
        const std::string dump = abctest::dumpOf(bytes);
        EXPECT_EQ(dump, expected);
    }
}

TEST(AlembicNamingRules, EmptyChildNameNamesTheParentsFullName) {
    abctest::writeArchive([](abcw::Archive& ar) {
        abcw::Object& b = ar.top().addChild("a").addChild("b");
        try {
            b.addChild("");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Object not given a name, parent is: /a/b");
        }
    });
}

TEST(AlembicNamingRules, ARefusedSchemaSampleWritesNone) {
    const auto bytes = abctest::writeArchive([](abcw::Archive& ar) {
        abcw::Xform x = abcw::Xform::create(ar.top(), "x");
        x.setTranslation({1, 2, 3});
        EXPECT_THROW(x.setMatrix({}), std::runtime_error);
    });
    const std::string dump = abctest::dumpOf(bytes);
    EXPECT_EQ(dump.find(".ops pod=uint8_t ext=1 md={} n=1 v=48"), std::string::npos) << dump;
    EXPECT_NE(dump.find(".vals pod=float64_t ext=3 md={} n=1 v=1,2,3"), std::string::npos) << dump;
}

TEST(AlembicNamingRules, AMeshSampleOfBrokenArraysWritesNone) {
    const std::vector<float> twoAndAHalfPoints{0, 0, 0, 1, 1, 1, 2, 2};
    const auto bytes = abctest::writeArchive([&](abcw::Archive& ar) {
        abcw::PolyMesh mesh = abcw::PolyMesh::create(ar.top(), "m");
        EXPECT_THROW(mesh.set({{}, twoAndAHalfPoints, {}, {}, {}, {}}), std::runtime_error);
        abcw::Points points = abcw::Points::create(ar.top(), "p");
        EXPECT_THROW(points.set({}, twoAndAHalfPoints, {}), std::runtime_error);
    });
    const abcr::Archive read = abcr::read(bytes);
    ASSERT_EQ(read.top.children.size(), 2u);
    for (const auto& o : read.top.children) {
        ASSERT_EQ(o.properties.size(), 1u);
        EXPECT_TRUE(o.properties[0].children.empty()) << o.fullName;
    }
}

TEST(AlembicChildBounds, SetAfterAThousandChildrenLandsOnTheirTransform) {
    const auto bytes = abctest::writeArchive([](abcw::Archive& ar) {
        abcw::Xform parent = abcw::Xform::create(ar.top(), "parent");
        parent.setTranslation({1, 0, 0});
        for (int i = 0; i < 1000; ++i)
            abcw::Xform::create(parent.object(), "c" + std::to_string(i)).setTranslation({0, 0, double(i)});
        parent.setChildBounds({0, 0, 0, 1, 1, 999});
    });
    abctest::keep("thousand-children", bytes);
    const abcr::Archive read = abcr::read(bytes);
    ASSERT_EQ(read.top.children.size(), 1u);
    const abcr::Object& parent = read.top.children[0];
    ASSERT_EQ(parent.children.size(), 1000u);
    EXPECT_EQ(parent.children[999].fullName, "/parent/c999");
    ASSERT_EQ(parent.properties.size(), 1u);
    const auto& xform = parent.properties[0].children;
    ASSERT_EQ(xform.size(), 5u);
    EXPECT_EQ(xform.back().name, ".childBnds");
    for (const auto& child : parent.children)
        for (const auto& p : child.properties[0].children)
            EXPECT_NE(p.name, ".childBnds");
    const std::string dump = abcr::dump(read);
    EXPECT_NE(dump.find("    C .xform md={schema=AbcGeom_Xform_v3}\n"
                        "      S .inherits pod=bool_t ext=1 md={} n=1 v=1\n"
                        "      S .ops pod=uint8_t ext=1 md={} n=1 v=16\n"
                        "      S .vals pod=float64_t ext=3 md={} n=1 v=1,0,0\n"
                        "      S isNotConstantIdentity pod=bool_t ext=1 md={} n=1 v=1\n"
                        "      S .childBnds pod=float64_t ext=6 md={interpretation=box} n=1 v=0,0,0,1,1,999\n"
                        "    O /parent/c0 "),
              std::string::npos);
}

TEST(AlembicMetadata, LongTextGoesInlineAndBadPairsAreRefused) {
    const std::string longValue(300, 'v');
    const auto bytes = abctest::writeArchive([&](abcw::Archive& ar) {
        abcw::Object& o = ar.top().addChild("o", {{"long", longValue}, {"empty", ""}});
        o.properties().addBool("b", true, {{"long", longValue}});
        EXPECT_THROW(o.properties().addBool("c", true, {{"a;b", "x"}}), std::runtime_error);
        EXPECT_THROW(ar.top().addChild("p", {{"a", "x=y"}}), std::runtime_error);
    });
    abctest::keep("inline-metadata", bytes);
    EXPECT_EQ(abctest::dumpOf(bytes), "timesamplings=1\nO / md={_ai_AlembicVersion=" +
                                          std::string(abcw::WRITER_VERSION) + "}\n  O /o md={long=" + longValue +
                                          "}\n    S b pod=bool_t ext=1 md={long=" + longValue + "} n=1 v=1\n");
}

} // namespace
