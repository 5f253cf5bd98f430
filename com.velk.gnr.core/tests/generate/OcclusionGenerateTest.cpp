// gnr::generateOccluders end to end: closed initial shapes become entries of an occlusion set
// that answers queries, is described and is emptied by handle.
#include "GenerateEntryTestSupport.h"

#include "occlusion/OcclusionSetImpl.h"

#include "gnrtest/CachedRuleFile.h"

#include "gnr/OcclusionSet.h"
#include "gnr/ResolveMapBuilder.h"
#include "srbasm/RuleFile.h"
#include "util/TriangleMesh.h"
#include "util/Triangulator.h"
#include "util/UnitCube.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using gentest::Owned;

constexpr wchar_t RULE_FILE[] = L"rules/leaf.srb";
constexpr wchar_t RULE_FILE_URI[] = L"file:/project/bin/leaf.srb";

using WorldBox = std::array<double, 6>;

// Initial shapes over a start rule that leaves the shape a leaf.
class OccluderShapes {
public:
    OccluderShapes() : cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)) {
        srbasm::RuleFile rules;
        rules.startRule("Lot").code().ret();
        rules.init().code().ret();
        gnrtest::cacheRuleFile(*cache, rules, RULE_FILE_URI);
        Owned<gnr::ResolveMapBuilder> maps(gnr::ResolveMapBuilder::create());
        EXPECT_EQ(maps->addEntry(RULE_FILE, RULE_FILE_URI), gnr::STATUS_OK);
        resolveMap.reset(maps->createResolveMap());
    }

    // A closed box: eight corners, six outward quads.
    void addBox(const wchar_t* name, const WorldBox& b) {
        std::vector<double> v;
        for (const auto& c : util::UNIT_CUBE_VERTICES)
            v.insert(v.end(), {c[0] == 0 ? b[0] : b[3], c[1] == 0 ? b[1] : b[4], c[2] == 0 ? b[2] : b[5]});
        std::vector<std::uint32_t> indices;
        for (const auto& f : util::UNIT_CUBE_FACES)
            indices.insert(indices.end(), f.begin(), f.end());
        add(name, v, indices, std::vector<std::uint32_t>(6, 4));
    }
    void add(const wchar_t* name, const std::vector<double>& v, const std::vector<std::uint32_t>& indices,
             const std::vector<std::uint32_t>& counts) {
        Owned<gnr::AttributeMapBuilder> attributes(gnr::AttributeMapBuilder::create());
        maps.emplace_back(attributes->createAttributeMap());
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        EXPECT_EQ(builder->setAttributes(RULE_FILE, L"Default$Lot", 7, name, maps.back().get(), resolveMap.get()),
                  gnr::STATUS_OK);
        EXPECT_EQ(
            builder->setGeometry(v.data(), v.size(), indices.data(), indices.size(), counts.data(), counts.size()),
            gnr::STATUS_OK);
        shapes.emplace_back(builder->createInitialShapeAndReset());
        pointers.push_back(shapes.back().get());
    }

    Owned<gnr::CacheObject> cache;
    Owned<const gnr::ResolveMap> resolveMap;
    std::vector<Owned<const gnr::AttributeMap>> maps;
    std::vector<Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;
};

std::shared_ptr<util::TriangleMesh> queryBox(const WorldBox& b) {
    std::vector<util::Vector3f> v;
    for (const auto& c : util::UNIT_CUBE_VERTICES)
        v.push_back({float(c[0] == 0 ? b[0] : b[3]), float(c[1] == 0 ? b[1] : b[4]), float(c[2] == 0 ? b[2] : b[5])});
    std::vector<util::Mesh::Polygon> faces;
    for (const auto& f : util::UNIT_CUBE_FACES)
        faces.emplace_back(std::vector<std::uint32_t>(f.begin(), f.end()));
    const util::Mesh mesh("query", v, faces);
    std::vector<float> flat;
    for (const auto& p : v)
        flat.insert(flat.end(), {p.x, p.y, p.z});
    util::Triangulator t;
    return t.triangulateFace(mesh, std::move(flat), 0);
}

bool within(const WorldBox& q, const WorldBox& e) {
    for (int a = 0; a < 3; ++a) {
        if (q[a] < e[a] || q[3 + a] > e[3 + a])
            return false;
    }
    return true;
}
bool openOverlap(const WorldBox& q, const WorldBox& e) {
    for (int a = 0; a < 3; ++a) {
        if (!(q[a] < e[3 + a] && e[a] < q[3 + a]))
            return false;
    }
    return true;
}

TEST(OcclusionGenerate, ClosedInitialShapesBecomeEntriesThatAnswerQueries) {
    gentest::startRuntimeWithTestEncoders();
    OccluderShapes input;
    const WorldBox a{100, 0, 200, 102, 3, 202};
    const WorldBox b{110, 0, 200, 111, 1, 204};
    input.addBox(L"boxA", a);
    input.addBox(L"boxB", b);
    input.add(L"quad", {100, 0, 220, 110, 0, 220, 110, 0, 230}, {0, 1, 2}, {3});

    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    gnr::OcclusionSet* set = gnr::OcclusionSet::create(&status);
    ASSERT_NE(set, nullptr);
    gentest::RecordingCallbacks callbacks;
    gnr::OcclusionSet::Handle handles[3] = {7, 7, 7};
    EXPECT_EQ(gnr::generateOccluders(input.pointers.data(), 3, handles, nullptr, 0, nullptr, &callbacks,
                                     input.cache.get(), set, nullptr),
              gnr::STATUS_OK);
    EXPECT_NE(handles[0], 0u);
    EXPECT_NE(handles[1], 0u);
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_EQ(handles[2], 0u); // open: no entry

    size_t size = 0;
    set->toXML(nullptr, &size);
    std::string text(size, '\0');
    set->toXML(text.data(), &size);
    EXPECT_THAT(text, testing::HasSubstr("value=\"2\" type=\"int\""));
    EXPECT_THAT(text, testing::HasSubstr("value=\"boxA\" type=\"str\"/>\n\t<attribute key=\"handle\" value=\"" +
                                         std::to_string(handles[0])));
    EXPECT_THAT(text, testing::HasSubstr("value=\"boxB\" type=\"str\"/>\n\t<attribute key=\"handle\" value=\"" +
                                         std::to_string(handles[1])));

    // Queries in world coordinates (query origin 0): inside and overlaps as the boxes say.
    const core::InterOccluder& occluder = dynamic_cast<core::OcclusionSetImpl*>(set)->getInterOccluder();
    const WorldBox queries[] = {
        {100.5, 0.5, 200.5, 101.5, 2.5, 201.5}, // inside A
        {100, 0, 200, 102, 3, 202},             // A itself
        {101, 1, 201, 105, 2, 202},             // half in A
        {102, 0, 200, 104, 1, 201},             // face to face with A
        {105, 0, 199, 115, 5, 210},             // around B
        {120, 0, 200, 121, 1, 201},             // nowhere
    };
    for (const WorldBox& q : queries) {
        const auto mesh = queryBox(q);
        const bool inside = within(q, a) || within(q, b);
        const bool overlaps = openOverlap(q, a) || openOverlap(q, b);
        EXPECT_EQ(occluder.inside(*mesh, {0, 0, 0}, 0.001, 0, L""), inside) << q[0] << " " << q[3];
        EXPECT_EQ(occluder.overlaps(*mesh, true, {0, 0, 0}, 0.001, 0, L""), overlaps) << q[0] << " " << q[3];
    }
    // The shape's own handle hides its entry.
    EXPECT_FALSE(occluder.inside(*queryBox(queries[0]), {0, 0, 0}, 0.001, handles[0], L""));

    EXPECT_EQ(set->dispose(handles, 3), gnr::STATUS_OK);
    EXPECT_EQ(occluder.countByLabel(0, L""), 0u);
    EXPECT_EQ(occluder.entryCount(), 0u);
    set->destroy();
}

} // namespace
