// Derivation contexts built from initial shapes of the builder, over an assembled rule file that
// the cache holds under the URI a resolve map gives for the rule-file name.
#include "derivation/DerivationContext.h"

#include "util/tests/mesh/MeshTestSupport.h"

#include "gnrtest/CachedRuleFile.h"
#include "gnrtest/LogRecorder.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/CacheObject.h"
#include "gnr/InitialShape.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/InitialShape.h"
#include "gnrx/StatusException.h"
#include "srbasm/RuleFile.h"

#include "gnrtest/OwnedObject.h"
#include "util/Geometry.h"
#include "util/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using gnrtest::Owned;

// The name that shapes carry. The resolve map turns it into the URI below, and the cache entry is
// filed under that URI, so the two constants must be used as a pair.
constexpr wchar_t RULE_FILE[] = L"rules/lot.srb";
constexpr wchar_t RULE_FILE_URI[] = L"file:/project/bin/lot.srb";

// The rule file with start rule Lot, decoded and filed in the cache under its URI as the data
// backend files what it decodes.
class InitialShapeContext : public testing::Test {
protected:
    // Files the rule file before a test body runs, since makeContext() passes null as second
    // argument and relies on the cache. EXPECT is used because googletest's ASSERT macros return
    // from the function and cannot stand in a constructor.
    InitialShapeContext() {
        srbasm::RuleFile rules;
        rules.startRule("Lot").code().ret();
        gnrtest::cacheRuleFile(*cache, rules, RULE_FILE_URI);

        Owned<gnr::ResolveMapBuilder> maps(gnr::ResolveMapBuilder::create());
        EXPECT_EQ(maps->addEntry(RULE_FILE, RULE_FILE_URI), gnr::STATUS_OK);
        resolveMap.reset(maps->createResolveMap());
    }

    // Builds a shape the way a client does, through the public builder. coords holds three numbers
    // per point, indices lists the corners of the faces one after another, and counts says how
    // many belong to each face, so its sum must equal the number of indices.
    Owned<const gnr::InitialShape> makeShape(const std::vector<double>& coords,
                                             const std::vector<std::uint32_t>& indices,
                                             const std::vector<std::uint32_t>& counts,
                                             const gnr::AttributeMap* attributes) {
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        EXPECT_EQ(builder->setAttributes(RULE_FILE, L"Default$Lot", 7, L"parcel", attributes, resolveMap.get()),
                  gnr::STATUS_OK);
        // The first size is the number of doubles and not of points: the lot's four points are
        // passed as 12.
        EXPECT_EQ(builder->setGeometry(coords.data(), coords.size(), indices.data(), indices.size(), counts.data(),
                                       counts.size()),
                  gnr::STATUS_OK);
        // Starts as an error, so the check below also fails if the builder does not write a
        // status.
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset(&status));
        EXPECT_EQ(status, gnr::STATUS_OK);
        return shape;
    }

    std::unique_ptr<core::DerivationContext> makeContext(const gnr::InitialShape& shape) {
        // The constructor needs the internal interface behind the public shape. A cast to a
        // reference throws std::bad_cast on a mismatch, so no null check is needed.
        return std::make_unique<core::DerivationContext>(dynamic_cast<const gnrx::InitialShape&>(shape), nullptr,
                                                         cache.get(), std::vector<const gnr::OcclusionSet*>{}, 2, 1);
    }

    // Members with initializers are ready before the constructor body runs, which is why the body
    // can already file into the cache. Contexts and shapes are locals of the tests and are gone
    // before the cache is released.
    Owned<gnr::CacheObject> cache{gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
    Owned<const gnr::ResolveMap> resolveMap;
};

// A 10 x 10 lot at y = 5, about (105, 5, 205), facing up.
const std::vector<double> LOT{100, 5, 200, 110, 5, 200, 110, 5, 210, 100, 5, 210};
// Two faces: the lot and a wall on its first edge.
const std::vector<double> LOT_AND_WALL{100, 5, 200, 110, 5, 200, 110, 5, 210, 100, 5, 210, 100, 8, 200, 110, 8, 200};

// An initial shape's geometry, and whether its conversion warns.
struct GeometryCase {
    const char* name;
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> counts;
    // Whether a context made from this shape must carry one asset error, or none.
    bool warns;
};

TEST_F(InitialShapeContext, TheStartShapeSitsOnTheCentredGeometry) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    // An empty map, not a null pointer, is what the shapes without attributes get in these tests.
    const Owned<const gnr::AttributeMap> attributes(builder->createAttributeMap());
    const auto shape = makeShape(LOT, {0, 3, 2, 1}, {4}, attributes.get());
    const auto dc = makeContext(*shape);

    EXPECT_NE(dc->ruleFile, nullptr);
    EXPECT_EQ(dc->initialShapeName, L"parcel");
    EXPECT_EQ(dc->resolveMap, dynamic_cast<const gnrx::ResolveMap*>(resolveMap.get()));
    EXPECT_TRUE(dc->assetErrors.empty());
    EXPECT_EQ(dc->initialShape->random.seed, 7u);
    // The exact index is left open; it is enough that the start rule was found, since a missing
    // one would give -1.
    EXPECT_GE(dc->initialShape->ruleIndex, 0);

    // The geometry was moved to its centroid; pivot and that offset give back the first corner.
    const core::Shape& s = *dc->initialShape;
    // Centring moves the lot by about (105, 5, 205), so its first corner lies near (-5, 0, -5);
    // adding the two gives (100, 5, 200). The tolerance allows for single-precision coordinates.
    EXPECT_NEAR(dc->worldOrigin[0], 100.0, 1e-4);
    EXPECT_NEAR(dc->worldOrigin[1], 5.0, 1e-4);
    EXPECT_NEAR(dc->worldOrigin[2], 200.0, 1e-4);
    EXPECT_NEAR(s.scopeSize.x, 10.0f, 1e-4);
    EXPECT_NEAR(s.scopeSize.z, 10.0f, 1e-4);
    ASSERT_TRUE(s.geometry);
    ASSERT_EQ(s.geometry->getMeshCount(), 1u);
    EXPECT_EQ(s.geometry->getMesh(0).faces.size(), 1u);
}

TEST_F(InitialShapeContext, EdgeAttributesFollowTheCornersTheConversionKept) {
    // Face 0 is a line, which the conversion drops with a warning; the square's corners were
    // edges 2 to 5 of the initial shape.
    const double widths[] = {1, 2, 10, 11, 12, 13};
    const wchar_t* names[] = {L"l0", L"l1", L"a", L"b", L"c", L"d"};
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setFloatArray(L"/edgeattr/w", widths, 6);
    builder->setStringArray(L"/edgeattr/n", names, 6);
    const Owned<const gnr::AttributeMap> attributes(builder->createAttributeMap());

    // Edges are numbered through the whole index list: the line takes 0 and 1, the square 2 to 5.
    // Dropping the line leaves the values 10 to 13 and the names a to d.
    const auto shape = makeShape(LOT, {0, 1, 0, 3, 2, 1}, {2, 4}, attributes.get());
    const auto dc = makeContext(*shape);
    const core::EdgeAttributes& e = *dc->edgeAttributes;
    EXPECT_EQ(e.shape, dc->initialShape.get());
    // Six values shrink to four, one for each edge that remains, so the result's length follows
    // the converted geometry here.
    EXPECT_EQ(e.floatArrays->at(L"w"), (std::vector<double>{10, 11, 12, 13}));
    EXPECT_EQ(e.stringArrays->at(L"n"), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
    // A value type without edge attributes has no map at all, so this pointer is null while the
    // other two are set.
    EXPECT_EQ(e.boolArrays, nullptr);
    ASSERT_EQ(dc->assetErrors.size(), 1u);
    EXPECT_EQ(dc->assetErrors[0]->getKey(), L"<initial shape geometry>");
    EXPECT_NE(dc->assetErrors[0]->getMessage().find(L"only faces are kept"), std::wstring::npos);
}

TEST_F(InitialShapeContext, EdgeAttributesStayAsGivenWhenTheConversionChangedNothing) {
    // Five values for a face with four edges. A remapping would cut the list to four, so the
    // surplus 14 in the result proves that the array was passed through untouched.
    const double widths[] = {10, 11, 12, 13, 14};
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setFloatArray(L"/edgeattr/w", widths, 5);
    const Owned<const gnr::AttributeMap> attributes(builder->createAttributeMap());
    const auto shape = makeShape(LOT, {0, 3, 2, 1}, {4}, attributes.get());
    const auto dc = makeContext(*shape);
    EXPECT_EQ(dc->edgeAttributes->floatArrays->at(L"w"), (std::vector<double>{10, 11, 12, 13, 14}));
    EXPECT_TRUE(dc->assetErrors.empty());
}

TEST_F(InitialShapeContext, AnInitialShapeWithoutRuleFileIsRefused) {
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    Owned<gnr::AttributeMapBuilder> maps(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> attributes(maps->createAttributeMap());
    const std::vector<std::uint32_t> indices{0, 3, 2, 1};
    const std::vector<std::uint32_t> counts{4};
    // The builder accepts an empty rule file name; the refusal is left to the context. The
    // attributes call therefore has to succeed here, or the test would not reach the case it is
    // about.
    ASSERT_EQ(builder->setAttributes(L"", L"Default$Lot", 0, L"", attributes.get()), gnr::STATUS_OK);
    ASSERT_EQ(builder->setGeometry(LOT.data(), LOT.size(), indices.data(), 4, counts.data(), 1), gnr::STATUS_OK);
    const Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset());
    try {
        makeContext(*shape);
        // Reached only if construction succeeds; without it the test would pass when nothing is
        // thrown.
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_NO_RULEFILE);
    }
}

TEST_F(InitialShapeContext, CoreShapeIsTheStartShapeWithItsPivot) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> attributes(builder->createAttributeMap());
    const GeometryCase cases[] = {
        {"one face, placed as a lot", LOT, {0, 3, 2, 1}, {4}, false},
        {"two faces, scope aligned", LOT_AND_WALL, {0, 3, 2, 1, 0, 1, 5, 4}, {4, 4}, false},
        {"a line dropped with a warning", LOT, {0, 1, 0, 3, 2, 1}, {2, 4}, true},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = makeShape(c.coords, c.indices, c.counts, attributes.get());
        const auto dc = makeContext(*shape);
        std::array<double, 3> origin{};
        // Begins with old text to show that createCoreShape() replaces the string and does not
        // append: a conversion without warnings must leave it empty.
        std::wstring warnings = L"stale";
        const std::unique_ptr<core::Shape> made =
            core::createCoreShape(dynamic_cast<const gnrx::InitialShape&>(*shape), origin, warnings);
        ASSERT_NE(made, nullptr);
        // The context moved the pivot into its world origin; the core shape keeps it.
        for (int axis = 0; axis < 3; ++axis) {
            // The single-precision pivot is widened before the origin is added in double. Exact
            // equality is demanded, so doing the sum in float could break the match.
            const float pivot[3] = {made->pivotPosition.x, made->pivotPosition.y, made->pivotPosition.z};
            EXPECT_EQ(double(pivot[axis]) + origin[axis], dc->worldOrigin[axis]);
        }
        // Rotation follows the same split as position: the core shape keeps it in its pivot, the
        // context in worldOrientation.
        EXPECT_EQ(made->pivotRotation, dc->worldOrientation);
        EXPECT_EQ(made->scopeSize, dc->initialShape->scopeSize);
        EXPECT_EQ(made->scopeTranslation, dc->initialShape->scopeTranslation);
        EXPECT_EQ(made->scopeRotation, dc->initialShape->scopeRotation);
        ASSERT_EQ(made->geometry->getMeshCount(), dc->initialShape->geometry->getMeshCount());
        EXPECT_EQ(made->geometry->getMesh(0).vertices, dc->initialShape->geometry->getMesh(0).vertices);
        if (c.warns) {
            // Both routes must word the warning alike, so the text from createCoreShape() is
            // compared with the context's own asset error.
            ASSERT_EQ(dc->assetErrors.size(), 1u);
            EXPECT_EQ(warnings, dc->assetErrors[0]->getMessage());
        } else {
            EXPECT_EQ(warnings, L"");
        }
    }
}

TEST_F(InitialShapeContext, EveryContextOfAnInitialShapeStartsAlike) {
    // The first context takes the conversion as its own and places it in place, the second
    // converts again and keeps that geometry, later ones place copies of the kept one.
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> attributes(builder->createAttributeMap());
    // The two faces with a corner 1e-4 beyond the lot's first one: a 0-length edge the conversion removes.
    std::vector<double> shortEdge = LOT_AND_WALL;
    // The six points of the lot and wall are 0 to 5, so this one becomes index 6. In the face 0,
    // 3, 2, 1, 6 it sits between corners 1 and 0, which makes the edge from 6 to 0 the short one.
    shortEdge.insert(shortEdge.end(), {100.0001, 5, 200});
    const GeometryCase cases[] = {
        {"lot and wall", LOT_AND_WALL, {0, 3, 2, 1, 0, 1, 5, 4}, {4, 4}, false},
        {"a 0-length edge removed", shortEdge, {0, 3, 2, 1, 6, 0, 1, 5, 4}, {5, 4}, true},
        {"one face, placed as a lot", LOT, {0, 3, 2, 1}, {4}, false},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = makeShape(c.coords, c.indices, c.counts, attributes.get());
        // One recorder per case, set up before the first context, so the count at the end covers
        // the four contexts of this shape and no other case.
        gnrtest::ScopedLogRecorder log;
        const auto first = makeContext(*shape);
        const util::Geometry* firstGeometry = first->initialShape->geometry.get();
        // A copy, not a reference: it is compared at the end, when later contexts have had the
        // chance to alter the first one's mesh.
        const std::vector<util::Vector3f> firstVertices = first->initialShape->geometry->getMesh(0).vertices;
        std::vector<std::unique_ptr<core::DerivationContext>> later;
        // Three more contexts are needed to reach the remaining paths: the first of them converts
        // again, the second takes a copy of the kept geometry, and the third would reveal a copy
        // that had changed the kept one.
        for (int k = 0; k < 3; ++k)
            later.push_back(makeContext(*shape));
        for (const auto& dc : later) {
            const core::Shape& a = *first->initialShape;
            const core::Shape& b = *dc->initialShape;
            // The first context is still alive, so a different address means a separate geometry.
            // Sharing it would let one context's changes show up in another.
            EXPECT_NE(b.geometry.get(), firstGeometry);
            // Exact comparisons from here on: converting again or copying must not bring in even a
            // rounding difference.
            EXPECT_EQ(dc->worldOrigin, first->worldOrigin);
            EXPECT_EQ(dc->worldOrientation, first->worldOrientation);
            EXPECT_EQ(b.pivotPosition, a.pivotPosition);
            EXPECT_EQ(b.pivotRotation, a.pivotRotation);
            EXPECT_EQ(b.scopeSize, a.scopeSize);
            EXPECT_EQ(b.scopeTranslation, a.scopeTranslation);
            EXPECT_EQ(b.scopeRotation, a.scopeRotation);
            EXPECT_EQ(b.geometry->getFitSize(), a.geometry->getFitSize());
            EXPECT_EQ(b.geometry->getFitOffset(), a.geometry->getFitOffset());
            // Stops on different counts, because the loop below indexes both geometries with the
            // same i.
            ASSERT_EQ(b.geometry->getMeshCount(), a.geometry->getMeshCount());
            for (std::size_t i = 0; i < a.geometry->getMeshCount(); ++i)
                meshtest::expectSameMesh(b.geometry->getMesh(i), a.geometry->getMesh(i));
            ASSERT_EQ(dc->assetErrors.size(), first->assetErrors.size());
            for (std::size_t i = 0; i < first->assetErrors.size(); ++i)
                EXPECT_EQ(dc->assetErrors[i]->getMessage(), first->assetErrors[i]->getMessage());
        }
        // No later context changed the first one's geometry.
        EXPECT_EQ(first->initialShape->geometry->getMesh(0).vertices, firstVertices);
        // Every context carries the warning itself, as the loop above compared their errors with
        // the first one's; the log line, in contrast, is expected once per shape.
        EXPECT_EQ(first->assetErrors.size(), c.warns ? 1u : 0u);
        // The log hears of the clean-up once, however often the geometry is converted.
        const auto info = log.lines(gnr::LOG_INFO);
        // Searching backwards from position 0 can match at the very start alone, so rfind() works
        // as a prefix test here.
        EXPECT_EQ(std::count_if(info.begin(), info.end(),
                                [](const std::wstring& l) { return l.rfind(L"mesh cleanup: ", 0) == 0; }),
                  c.warns ? 1 : 0);
    }
}

} // namespace
