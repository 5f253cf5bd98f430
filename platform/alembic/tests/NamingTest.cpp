// The naming rules and value checks: each refusal raises its text and leaves nothing behind.
#include "AlembicTestSupport.h"

#include "abcw/Schemas.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The tree that each refusal case starts from. It takes the child name "a" and the property name
// "p" at the top, which the duplicate cases then collide with. The second "p", below "a", is
// accepted because it belongs to another object's properties.
void base(abcw::Archive& archive) {
    archive.top().addChild("a").properties().addInt32("p", 1);
    archive.top().properties().addInt32("p", 1);
}

TEST(AlembicNamingRules, RefusalsRaiseTheirTextAndLeaveNothingBehind) {
    // One refused call: what labels the trace, refused makes the call that must throw, and message
    // is the complete text of the error.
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
             // The length is given explicitly because a string built from the bare literal would
             // end at the NUL and be empty. The valid "ok" comes first, so the array has to be
             // refused as a whole for the dump to stay unchanged.
             const std::vector<std::string> v{"ok", std::string("\0", 1)};
             ar.top().properties().addStringArray("s", v);
         },
         "string value holds a NUL character"},
    };
    // The dump of an archive that holds the base tree and nothing else, against which every case
    // is compared.
    const std::string expected = abctest::dumpOf(abctest::writeArchive([](abcw::Archive& ar) { base(ar); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = abctest::writeArchive([&](abcw::Archive& ar) {
            base(ar);
            // The error is caught inside the callback, so the archive is still completed after the
            // refusal and can be read back. An error of another type is not caught here and fails
            // the test.
            try {
                c.refused(ar);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        });
        const std::string dump = abctest::dumpOf(bytes);
        // A name, property or object left over from the refused call would add to the dump, so
        // equality shows that the tree is as it was before the call.
        EXPECT_EQ(dump, expected);
    }
}

TEST(AlembicNamingRules, EmptyChildNameNamesTheParentsFullName) {
    abctest::writeArchive([](abcw::Archive& ar) {
        abcw::Object& b = ar.top().addChild("a").addChild("b");
        try {
            // The message must give the whole path of the parent, "/a/b", and not just its last
            // name "b". For the top object the same message ends in "/".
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
        // The refusal comes after an accepted translation, so there is an earlier sample that it
        // could damage or add to.
        EXPECT_THROW(x.setMatrix({}), std::runtime_error);
    });
    const std::string dump = abctest::dumpOf(bytes);
    EXPECT_EQ(dump.find(".ops pod=uint8_t ext=1 md={} n=1 v=48"), std::string::npos) << dump;
    // The accepted translation must still be there. Without this check, an archive that had lost
    // the whole transform would pass the one above.
    EXPECT_NE(dump.find(".vals pod=float64_t ext=3 md={} n=1 v=1,2,3"), std::string::npos) << dump;
}

TEST(AlembicNamingRules, AMeshSampleOfBrokenArraysWritesNone) {
    // Eight floats make two whole points and leave two coordinates over, since 8 = 2 * 3 + 2. It
    // is the only non-empty array passed below, for the mesh and for the points alike.
    const std::vector<float> twoAndAHalfPoints{0, 0, 0, 1, 1, 1, 2, 2};
    const auto bytes = abctest::writeArchive([&](abcw::Archive& ar) {
        abcw::PolyMesh mesh = abcw::PolyMesh::create(ar.top(), "m");
        EXPECT_THROW(mesh.set({{}, twoAndAHalfPoints, {}, {}, {}, {}}), std::runtime_error);
        abcw::Points points = abcw::Points::create(ar.top(), "p");
        EXPECT_THROW(points.set({}, twoAndAHalfPoints, {}), std::runtime_error);
    });
    const abcr::Archive read = abcr::read(bytes);
    // Both objects exist although their samples were refused, because create had already added
    // them.
    ASSERT_EQ(read.top.children.size(), 2u);
    for (const auto& o : read.top.children) {
        // This has to stop the test on a mismatch, because the next line indexes the first
        // property.
        ASSERT_EQ(o.properties.size(), 1u);
        // The schema's compound stays but must have no properties inside: a set that wrote some of
        // its arrays before refusing the positions would leave children here.
        EXPECT_TRUE(o.properties[0].children.empty()) << o.fullName;
    }
}

TEST(AlembicChildBounds, SetAfterAThousandChildrenLandsOnTheirTransform) {
    const auto bytes = abctest::writeArchive([](abcw::Archive& ar) {
        abcw::Xform parent = abcw::Xform::create(ar.top(), "parent");
        parent.setTranslation({1, 0, 0});
        for (int i = 0; i < 1000; ++i)
            abcw::Xform::create(parent.object(), "c" + std::to_string(i)).setTranslation({0, 0, double(i)});
        // The bounds are set only after the thousand children were added, so the parent has to be
        // found again behind them. The last value, 999, is the z translation of the last child,
        // c999.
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
    // Four properties come from the translation and the fifth is .childBnds, which stands last
    // because it was set last.
    ASSERT_EQ(xform.size(), 5u);
    EXPECT_EQ(xform.back().name, ".childBnds");
    // Bounds written to the most recently created transform instead of the parent would show up
    // here.
    for (const auto& child : parent.children)
        for (const auto& p : child.properties[0].children)
            EXPECT_NE(p.name, ".childBnds");
    const std::string dump = abcr::dump(read);
    // The expected text runs on to the line of the first child, so it also fixes the order: the
    // bounds close the parent's properties, and the children follow.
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
    // At 300 characters the text is longer than a single byte can count, which ends at 255.
    const std::string longValue(300, 'v');
    const auto bytes = abctest::writeArchive([&](abcw::Archive& ar) {
        // The pair with the empty value is not written: the dump expected below shows only "long"
        // for this object.
        abcw::Object& o = ar.top().addChild("o", {{"long", longValue}, {"empty", ""}});
        o.properties().addBool("b", true, {{"long", longValue}});
        // In the stored text "=" joins a key to its value and ";" separates pairs, so a key
        // holding ";" or a value holding "=" would read back as different pairs.
        EXPECT_THROW(o.properties().addBool("c", true, {{"a;b", "x"}}), std::runtime_error);
        EXPECT_THROW(ar.top().addChild("p", {{"a", "x=y"}}), std::runtime_error);
    });
    abctest::keep("inline-metadata", bytes);
    // The whole dump is compared, so a property "c" or an object "p" left by the refused calls
    // would fail the test as well.
    EXPECT_EQ(abctest::dumpOf(bytes), "timesamplings=1\nO / md={_ai_AlembicVersion=" +
                                          std::string(abcw::WRITER_VERSION) + "}\n  O /o md={long=" + longValue +
                                          "}\n    S b pod=bool_t ext=1 md={long=" + longValue + "} n=1 v=1\n");
}

// Serialised once, metadata writes what the map writes, long texts and the table included, and
// a text that could not be read back is refused when it is made.
TEST(AlembicMetadata, ATextMadeOnceWritesWhatItsMapWrites) {
    const std::string longValue(300, 'v');
    // A short text with an empty value beside it, a long text, and no metadata at all.
    const abcw::Metadata maps[] = {{{"schema", "S"}, {"empty", ""}}, {{"long", longValue}}, {}};
    // Builds the same tree through either set of overloads: text selects the ready-made
    // MetadataText, otherwise the map itself is passed.
    const auto build = [&](bool text) {
        return abctest::writeArchive([&](abcw::Archive& ar) {
            for (std::size_t i = 0; i < std::size(maps); ++i) {
                const abcw::Metadata& md = maps[i];
                const abcw::MetadataText t = abcw::MetadataText::of(md);
                const std::string n = std::to_string(i);
                abcw::Object& o = text ? ar.top().addChild("o" + n, t) : ar.top().addChild("o" + n, md);
                abcw::Compound& c = text ? o.properties().addCompound("c", t) : o.properties().addCompound("c", md);
                const double d[2] = {1, 2};
                const float f[3] = {1, 2, 3};
                const std::uint64_t u[2] = {7, 8};
                if (text) {
                    c.addDoubles("d", d, t);
                    c.addFloatArray("f", f, 3, t);
                    c.addUint64Array("u", u, t);
                } else {
                    c.addDoubles("d", d, md);
                    c.addFloatArray("f", f, 3, md);
                    c.addUint64Array("u", u, md);
                }
            }
        });
    };
    const auto withMaps = build(false);
    // The bytes are compared and not the dumps, so the way the metadata is stored must agree too,
    // not just what it reads back as.
    EXPECT_EQ(build(true), withMaps);
    // Guards against both builds agreeing only because both dropped the long text.
    EXPECT_NE(abctest::dumpOf(withMaps).find("md={long=" + longValue), std::string::npos);
    EXPECT_THROW(abcw::MetadataText::of({{"a;b", "x"}}), std::runtime_error);
}

} // namespace
