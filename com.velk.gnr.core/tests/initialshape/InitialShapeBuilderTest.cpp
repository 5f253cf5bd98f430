// Initial shapes and their builder: parts, holes, resolved geometry, attributes, creates, keys.
#include "extension/ExtensionManagerImpl.h"
#include "extgeometry/GeometryImpl.h"
#include "initialshape/InitialShapeBuilderImpl.h"
#include "material/MaterialAttributes.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/InitialShape.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/InitialShape.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include "gnrtest/BuiltinGeometrySeam.h"
#include "gnrtest/ForeignResolveMap.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrtest/TestGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ends a group in a hole list. A group is the face that has the holes, then the hole faces, then
// this value. As the largest 32-bit number it cannot be mistaken for a real face index in these
// tests.
constexpr std::uint32_t T = 0xFFFFFFFFu;
// The tests compare a shape's whole warning text with these two strings, so the newline at the end
// counts.
constexpr wchar_t HOLES_POINTER[] = L"initial shape creation: invalid holes pointer, ignoring holes.\n";
constexpr wchar_t HOLES_STRUCTURE[] = L"initial shape creation: invalid holes structure, ignoring some holes.\n";

template <class Object> using Owned = gnrtest::Owned<const Object>;
using BuilderPtr = gnrtest::Owned<gnr::InitialShapeBuilder>;
using ShapePtr = Owned<gnr::InitialShape>;
using MapPtr = Owned<gnr::AttributeMap>;

// Without a cache key the map leaves out "/cache/key", and the shape has to make up its own key.
// The height of 12.5 turns up again in the XML test.
MapPtr makeAttributes(const wchar_t* cacheKey = nullptr) {
    gnrtest::Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setFloat(L"height", 12.5);
    if (cacheKey != nullptr)
        builder->setString(L"/cache/key", cacheKey);
    return MapPtr(builder->createAttributeMap());
}

// Casting to a reference throws std::bad_cast if the shape does not offer the extension interface,
// so a test stops there and does not go on with a null pointer.
const gnrx::InitialShape& ext(const ShapePtr& shape) {
    return dynamic_cast<const gnrx::InitialShape&>(*shape);
}

// n unit squares side by side, each with its own four vertices.
struct Squares {
    explicit Squares(std::uint32_t n) {
        for (std::uint32_t f = 0; f < n; ++f) {
            // Face f covers x from 2f to 2f + 1, which leaves a gap of one unit to the next. For n
            // = 2 this makes 24 coordinates, the indices 0 to 7 and the counts {4, 4}.
            const double x = f * 2.0;
            for (const double c : {x, 0.0, 0.0, x + 1, 0.0, 0.0, x + 1, 0.0, 1.0, x, 0.0, 1.0})
                coords.push_back(c);
            for (std::uint32_t k = 0; k < 4; ++k)
                indices.push_back(4 * f + k);
            counts.push_back(4);
        }
    }
    // The sizes passed on count array elements: coords.size() is the number of doubles, three for
    // each vertex. Without hole arguments the builder gets a null pointer with count 0, which
    // gives no warning.
    gnr::Status setOn(gnr::InitialShapeBuilder& builder, const std::uint32_t* holes = nullptr,
                      std::size_t holeCount = 0) const {
        return builder.setGeometry(coords.data(), coords.size(), indices.data(), indices.size(), counts.data(),
                                   counts.size(), holes, holeCount);
    }
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> counts;
};

class InitialShapeBuilderTest : public testing::Test {
protected:
    InitialShapeBuilderTest() { gnrx::ExtensionManager::setInstance(&manager); }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // manager still exists. Registered geometries are global too and would otherwise be visible in
    // the next test.
    ~InitialShapeBuilderTest() override {
        gnrx::ExtensionManager::setInstance(nullptr);
        gnrtest::clearBuiltinGeometries();
    }

    // With reset the builder gives its contents to the shape and starts over, even if the create
    // fails. Without it the builder keeps them and can create again.
    ShapePtr create(bool reset, gnr::Status* status = nullptr) {
        return ShapePtr(reset ? builder->createInitialShapeAndReset(status) : builder->createInitialShape(status));
    }
    // The seed 7, the name and the rule strings are checked again in the copies and in the XML, so
    // changing them here means changing those tests.
    gnr::Status setAttributes(const gnr::AttributeMap* map) {
        return builder->setAttributes(L"rules/a.srb", L"Default$Lot", 7, L"lot", map);
    }

    core::ExtensionManagerImpl manager;
    BuilderPtr builder{gnr::InitialShapeBuilder::create()};
    MapPtr attributes = makeAttributes();
};

TEST_F(InitialShapeBuilderTest, CreateReportsStatusOkAndAnEmptyBuilder) {
    // The status starts as an error, so reading STATUS_OK afterwards proves that create wrote it.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    BuilderPtr other(gnr::InitialShapeBuilder::create(&status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    ASSERT_NE(other, nullptr);
    // Neither attributes nor geometry are set. The status names the attributes, which shows that
    // they are checked first.
    EXPECT_EQ(other->createInitialShape(&status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ATTRIBUTES_NOT_SET);
}

TEST_F(InitialShapeBuilderTest, HoleListsAreNormalised) {
    struct Case {
        const char* name;
        std::uint32_t faces;
        std::vector<std::uint32_t> holes;
        bool nullPointer;
        // Per face, its holes in the created mesh.
        std::vector<std::vector<std::uint32_t>> expected;
        const wchar_t* warning;
    };
    // Bad hole lists cost only holes: every case still creates a shape with STATUS_OK. In the last
    // one the leading terminator closes an empty group, then face 2 lists 1, 1 and 9. The repeated
    // 1 and the 9 beyond three faces are dropped, so face 2 keeps hole 1.
    const std::vector<Case> cases = {
        {"one group", 2, {0, 1, T}, false, {{1}, {}}, nullptr},
        {"two groups of one face merge", 3, {0, 1, T, 0, 2, T}, false, {{1, 2}, {}, {}}, HOLES_STRUCTURE},
        {"face out of range", 3, {5, 1, T}, false, {{}, {}, {}}, HOLES_STRUCTURE},
        {"face is its own hole", 3, {0, 0, T}, false, {{}, {}, {}}, HOLES_STRUCTURE},
        {"no terminator", 3, {0, 1}, false, {{}, {}, {}}, HOLES_STRUCTURE},
        {"one value", 3, {0}, false, {{}, {}, {}}, HOLES_STRUCTURE},
        {"null pointer with a count", 3, {0, 1, T}, true, {{}, {}, {}}, HOLES_POINTER},
        {"leading terminator, duplicate and out-of-range holes",
         3,
         {T, 2, 1, 1, 9, T},
         false,
         {{}, {}, {1}},
         HOLES_STRUCTURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new builder for each case keeps its warnings apart, since the whole warning text is
        // compared.
        BuilderPtr b(gnr::InitialShapeBuilder::create());
        ASSERT_EQ(b->setAttributes(L"r", L"s", 0, L"n", attributes.get()), gnr::STATUS_OK);
        const Squares squares(c.faces);
        ASSERT_EQ(squares.setOn(*b, c.nullPointer ? nullptr : c.holes.data(), c.holes.size()), gnr::STATUS_OK);
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const ShapePtr shape(b->createInitialShapeAndReset(&status));
        ASSERT_EQ(status, gnr::STATUS_OK);
        const auto& mesh = *ext(shape).getGeometry()->getMeshes().at(0);
        ASSERT_EQ(mesh.getFaceCount(), c.faces);
        for (std::uint32_t f = 0; f < c.faces; ++f) {
            const std::uint32_t* holes = mesh.getFaceHolesIndices(f);
            // The mesh gives a pointer and a count. For a face without holes the count is 0, the
            // range is empty and the pointer is not read.
            EXPECT_EQ(std::vector<std::uint32_t>(holes, holes + mesh.getFaceHolesCount(f)), c.expected[f]) << f;
        }
        EXPECT_EQ(ext(shape).getWarnings(), c.warning == nullptr ? std::wstring() : std::wstring(c.warning));
    }
}

TEST_F(InitialShapeBuilderTest, PartsAreClaimedOnceOverOneFaceCount) {
    const Squares two(2);
    const Squares three(3);
    const std::vector<double> uvs{0, 0, 1, 0, 1, 1, 0, 1};
    // Both faces use the same four UV pairs, so the indices 0 to 3 appear twice, eight in all to
    // match the counts {4, 4}.
    const std::vector<std::uint32_t> uvIndices{0, 1, 2, 3, 0, 1, 2, 3};
    const std::vector<std::uint32_t> counts{4, 4};
    gnrtest::ScopedLogRecorder log;

    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    EXPECT_EQ(two.setOn(*builder), gnr::STATUS_OK);
    // A part can be set once. Even the same data is refused until resetGeometry releases the
    // claim.
    EXPECT_EQ(two.setOn(*builder), gnr::STATUS_GEOMETRY_ALREADY_SET);
    builder->resetGeometry();
    EXPECT_EQ(two.setOn(*builder), gnr::STATUS_OK);

    // UV sets 0 and 9 on the same faces; set 10 fails through the failure path and frees the parts.
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), uvIndices.data(), uvIndices.size(), counts.data(), 2, 0),
              gnr::STATUS_OK);
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), uvIndices.data(), uvIndices.size(), counts.data(), 2, 9),
              gnr::STATUS_OK);
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), uvIndices.data(), uvIndices.size(), counts.data(), 2, 0),
              gnr::STATUS_GEOMETRY_ALREADY_SET);
    gnr::Status status = gnr::STATUS_OK;
    {
        // Creating without reset leaves the geometry and both UV sets in the builder, so the next
        // failure has something to lose.
        const ShapePtr shape = create(false, &status);
        ASSERT_EQ(status, gnr::STATUS_OK);
        const auto& mesh = *ext(shape).getGeometry()->getMeshes().at(0);
        // The number of sets is the highest index used plus one: sets 0 and 9 give 10, though 1 to
        // 8 were not set.
        EXPECT_EQ(mesh.getUVSetsCount(), 10u);
        EXPECT_EQ(mesh.getFaceUVCount(1, 9), 4u);
        EXPECT_EQ(mesh.getName(), L"lot");
    }
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), uvIndices.data(), uvIndices.size(), counts.data(), 2, 10),
              gnr::STATUS_UNSPECIFIED_ERROR);
    EXPECT_NE(log.lines(gnr::LOG_ERROR).back().find(L"invalid bitset position"), std::wstring::npos);
    // The failed call has dropped the geometry along with the UV sets. The status names the
    // geometry and not the attributes, so the attributes are still there.
    EXPECT_EQ(create(false, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_GEOMETRY_NOT_SET);

    // Differing face counts either way round: UVs first, then geometry, and geometry first.
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), uvIndices.data(), uvIndices.size(), counts.data(), 2, 0),
              gnr::STATUS_OK);
    // The first part fixes the number of faces, here 2 from the UVs, and later parts must agree.
    // The refused call leaves that number and the UVs in place, so the geometry with two faces is
    // accepted right after.
    EXPECT_EQ(three.setOn(*builder), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR).back(), L"faceCounts value 3 does not match existing value of 2");
    EXPECT_EQ(two.setOn(*builder), gnr::STATUS_OK);
    // The reset also forgets the agreed number of faces. Without it the three squares would be
    // refused again.
    builder->resetGeometry();
    EXPECT_EQ(three.setOn(*builder), gnr::STATUS_OK);
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), uvIndices.data(), uvIndices.size(), counts.data(), 2, 1),
              gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR).back(), L"faceCounts value 2 does not match existing value of 3");
}

TEST_F(InitialShapeBuilderTest, ArraysThatCannotHoldWhatTheCountsSayAreRefused) {
    const Squares two(2);
    // The counts add up to 9 indices but the squares supply 8, so reading by the counts would run
    // past the end.
    const std::vector<std::uint32_t> tooMany{4, 5};
    const std::vector<double> uvs{0, 0, 1, 0, 1, 1, 0, 1};
    gnrtest::ScopedLogRecorder log;
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    EXPECT_EQ(builder->setGeometry(two.coords.data(), two.coords.size(), two.indices.data(), two.indices.size(),
                                   tooMany.data(), tooMany.size()),
              gnr::STATUS_ILLEGAL_VALUE);
    // A null array together with a count above zero is refused. The next two calls do the same for
    // the indices and the face counts.
    EXPECT_EQ(builder->setGeometry(nullptr, 12, two.indices.data(), two.indices.size(), two.counts.data(), 2),
              gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(builder->setGeometry(two.coords.data(), two.coords.size(), nullptr, 8, two.counts.data(), 2),
              gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(
        builder->setGeometry(two.coords.data(), two.coords.size(), two.indices.data(), two.indices.size(), nullptr, 2),
        gnr::STATUS_ILLEGAL_VALUE);
    // Two faces of four need 8 indices, and 7 are announced.
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), two.indices.data(), 7, two.counts.data(), 2, 0),
              gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), nullptr, 8, two.counts.data(), 2, 0), gnr::STATUS_ILLEGAL_VALUE);
    // Nothing was claimed by the refused calls.
    EXPECT_EQ(two.setOn(*builder), gnr::STATUS_OK);
    // Null indices are accepted when their count is 0. The refused call before it had the same
    // null pointer but a count of 8.
    EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), nullptr, 0, two.counts.data(), 2, 0), gnr::STATUS_OK);
    // A null rule file is refused, while the empty strings in the second half of this test are
    // accepted.
    EXPECT_EQ(builder->setAttributes(nullptr, L"", 0, L"", attributes.get()), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(builder->resolveGeometry(nullptr), gnr::STATUS_ILLEGAL_VALUE);

    // An index beyond the vertices is the mesh builder's to refuse, at create.
    BuilderPtr other(gnr::InitialShapeBuilder::create());
    // The counts fit, so setGeometry accepts the arrays. Index 99 is far beyond the 8 vertices,
    // and that surfaces only at create, as STATUS_ILLEGAL_GEOMETRY.
    const std::vector<std::uint32_t> badIndices{0, 1, 2, 99};
    const std::vector<std::uint32_t> oneFace{4};
    ASSERT_EQ(other->setAttributes(L"", L"", 0, L"", attributes.get()), gnr::STATUS_OK);
    ASSERT_EQ(other->setGeometry(two.coords.data(), two.coords.size(), badIndices.data(), 4, oneFace.data(), 1),
              gnr::STATUS_OK);
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(other->createInitialShape(&status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_GEOMETRY);
    EXPECT_NE(log.lines(gnr::LOG_ERROR).back().find(L"InitialShapeBuilderImpl::createInitialShapeInternal"),
              std::wstring::npos);
}

TEST_F(InitialShapeBuilderTest, CreatesWithoutAttributesOrGeometry) {
    const Squares one(1);
    gnr::Status status = gnr::STATUS_OK;
    // Keep mode keeps the geometry; reset mode drops everything.
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    EXPECT_EQ(create(false, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ATTRIBUTES_NOT_SET);
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    // The geometry was not set again after the failed create, so this success proves that the
    // failure left it in the builder.
    EXPECT_NE(create(false, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);

    builder->resetGeometry();
    // resetGeometry leaves the attributes alone, which is why the status names the geometry and
    // not the attributes.
    EXPECT_EQ(create(false, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_GEOMETRY_NOT_SET);
    EXPECT_EQ(create(true, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_GEOMETRY_NOT_SET);
    // The failed reset-mode create dropped the attributes too.
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    // Geometry is present again and attributes are missing. This failure drops the geometry as
    // well, though the status of the next create cannot show it, because attributes are checked
    // first.
    EXPECT_EQ(create(true, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ATTRIBUTES_NOT_SET);
    EXPECT_EQ(create(true, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ATTRIBUTES_NOT_SET);

    gnrtest::ScopedLogRecorder log;
    EXPECT_EQ(builder->setAttributes(L"", L"", 0, L"", nullptr), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR).back(), L"attributes must be non-null.");
    EXPECT_EQ(create(true, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ATTRIBUTES_NOT_SET);
}

TEST_F(InitialShapeBuilderTest, KeepModeCopiesAreEqualWithDistinctKeys) {
    const Squares two(2);
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    const std::vector<std::uint32_t> holes{0, 1, T};
    ASSERT_EQ(two.setOn(*builder, holes.data(), holes.size()), gnr::STATUS_OK);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const ShapePtr first = create(false, &status);
    const ShapePtr second = create(false, &status);
    // The last of the three creates resets the builder. It must give the same content as the two
    // before it, and the create after it finds nothing.
    const ShapePtr third = create(true, &status);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(create(false, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ATTRIBUTES_NOT_SET);

    for (const ShapePtr* shape : {&second, &third}) {
        EXPECT_NE(shape->get(), first.get());
        EXPECT_EQ(std::wstring((*shape)->getRuleFile()), L"rules/a.srb");
        EXPECT_EQ(std::wstring((*shape)->getStartRule()), L"Default$Lot");
        EXPECT_EQ(std::wstring((*shape)->getName()), L"lot");
        EXPECT_EQ((*shape)->getRandomSeed(), 7);
        // Comparing pointers is intended: a map given to setAttributes is borrowed, so all shapes
        // refer to the caller's object and the caller has to keep it alive.
        EXPECT_EQ((*shape)->getAttributeMap(), attributes.get());
        const auto& a = *ext(first).getGeometry()->getMeshes().at(0);
        const auto& b = *ext(*shape).getGeometry()->getMeshes().at(0);
        // Each shape has its own geometry object, while the coordinates, counts, holes and
        // material indices below must be equal.
        EXPECT_NE(ext(first).getGeometry(), ext(*shape).getGeometry());
        EXPECT_EQ(a.getVertexCoords(), b.getVertexCoords());
        EXPECT_EQ(a.getFaceVertexCounts(), b.getFaceVertexCounts());
        EXPECT_EQ(a.getFaceHolesCounts(), b.getFaceHolesCounts());
        // No texture was set, and the mesh still has one material for its faces.
        EXPECT_EQ(a.getMaterials().size(), 1u);
        EXPECT_EQ(b.getMaterials().size(), 1u);
        EXPECT_EQ(a.getFaceMaterialIndices(), b.getFaceMaterialIndices());
    }
    const std::wstring k1 = first->getKey();
    const std::wstring k2 = second->getKey();
    EXPECT_NE(k1, k2);
    EXPECT_EQ(k1.rfind(L"memory://", 0), 0u);
    EXPECT_NE(k1.find(L".is?"), std::wstring::npos);
    EXPECT_EQ(std::wstring(first->getKey()), k1); // never changes

    // "/cache/key" is the key.
    const MapPtr keyed = makeAttributes(L"k");
    ASSERT_EQ(setAttributes(keyed.get()), gnr::STATUS_OK);
    ASSERT_EQ(two.setOn(*builder), gnr::STATUS_OK);
    const ShapePtr withKey = create(true);
    EXPECT_EQ(std::wstring(withKey->getKey()), L"k");
}

TEST_F(InitialShapeBuilderTest, KeysStayUniqueWhenAnAddressIsReused) {
    const Squares one(1);
    std::vector<std::wstring> keys;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
        ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
        // The shape is released at the end of each round, so the next one may get the same
        // address. A key made from the address alone could then repeat.
        const ShapePtr shape = create(true);
        // The text is copied because the pointer from getKey belongs to the shape, which is gone
        // before the keys are compared.
        keys.emplace_back(shape->getKey());
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(keys[i], keys[j]);
}

// Builds a mesh with one part left out on purpose. With vertices it has three, enough for one
// triangle; every face uses the indices 0, 1, 2 or has an empty record. build accepts these
// incomplete meshes, so the checks in resolveGeometry can be tested.
std::shared_ptr<gnrx::Mesh> payloadMesh(bool vertices, std::size_t faces, bool indices) {
    auto payload = std::make_unique<gnrx::Mesh::Payload>();
    if (vertices)
        payload->coords[0] = {0, 0, 0, 1, 0, 0, 1, 0, 1};
    std::vector<std::unique_ptr<gnrx::Mesh::FaceRecord>> records;
    for (std::size_t f = 0; f < faces; ++f) {
        records.push_back(std::make_unique<gnrx::Mesh::FaceRecord>());
        if (indices)
            records.back()->vertexIndices = {0, 1, 2};
    }
    return gnrx::Mesh::Payload::build(std::move(payload), records);
}

std::shared_ptr<gnrx::Geometry> geometryOf(const std::wstring& uri, std::shared_ptr<gnrx::Mesh> mesh) {
    return std::make_shared<core::GeometryImpl>(gnrx::URI::create(uri),
                                                std::vector<std::shared_ptr<gnrx::Mesh>>{std::move(mesh)}, nullptr);
}

TEST_F(InitialShapeBuilderTest, ResolvedGeometryIsChecked) {
    // A geometry registered under a plain name is found by the key "builtin:" followed by that
    // name.
    gnrtest::registerBuiltinGeometry(L"nomeshes",
                                     std::make_shared<gnrtest::TestGeometry>(gnrx::URI::create(L"builtin:nomeshes")));
    gnrtest::registerBuiltinGeometry(L"nofaces", geometryOf(L"builtin:nofaces", payloadMesh(true, 0, false)));
    gnrtest::registerBuiltinGeometry(L"novertices", geometryOf(L"builtin:novertices", payloadMesh(false, 1, true)));
    gnrtest::registerBuiltinGeometry(L"noindices", geometryOf(L"builtin:noindices", payloadMesh(true, 1, false)));
    gnrtest::registerBuiltinGeometry(L"good", geometryOf(L"builtin:good", payloadMesh(true, 1, true)));

    struct Case {
        const wchar_t* key;
        gnr::Status status;
        const wchar_t* error;
    };
    // Each geometry lacks exactly one thing, so each message belongs to one check. The good one
    // has to come last, because the creates after the loop use what the builder then holds.
    const std::vector<Case> cases = {
        {L"builtin:nomeshes", gnr::STATUS_ILLEGAL_GEOMETRY, L"Geometry 'builtin:nomeshes': no meshes found."},
        {L"builtin:nofaces", gnr::STATUS_ILLEGAL_GEOMETRY, L"Geometry 'builtin:nofaces': no faces found."},
        {L"builtin:novertices", gnr::STATUS_ILLEGAL_GEOMETRY, L"Geometry 'builtin:novertices': no vertices found."},
        {L"builtin:noindices", gnr::STATUS_ILLEGAL_GEOMETRY, L"Geometry 'builtin:noindices': no indices found."},
        {L"builtin:good", gnr::STATUS_OK, nullptr},
    };
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key)));
        gnrtest::ScopedLogRecorder log;
        // One builder runs through all cases. Resolving again replaces the earlier geometry and is
        // not refused as already set.
        EXPECT_EQ(builder->resolveGeometry(c.key), c.status);
        const auto errors = log.lines(gnr::LOG_ERROR);
        if (c.error == nullptr) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
        }
    }
    // The resolved geometry is shared by a reset-mode shape and copied by a keep-mode one.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    // The shape created in keep mode gets a new geometry object, but its mesh list holds the same
    // mesh pointers. Only the outer object is copied.
    const ShapePtr copy = create(false, &status);
    ASSERT_EQ(status, gnr::STATUS_OK);
    const ShapePtr taken = create(true, &status);
    ASSERT_EQ(status, gnr::STATUS_OK);
    const auto good = ext(taken).getGeometry();
    EXPECT_EQ(good->getURI()->getText(), L"builtin:good");
    EXPECT_NE(ext(copy).getGeometry(), good);
    EXPECT_EQ(ext(copy).getGeometry()->getMeshes(), good->getMeshes());

    // A failed check keeps the resolved geometry, so a create still succeeds.
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    // The status reports the bad geometry, yet the builder holds it, so a caller that ignores the
    // status still gets a shape.
    ASSERT_EQ(builder->resolveGeometry(L"builtin:noindices"), gnr::STATUS_ILLEGAL_GEOMETRY);
    EXPECT_NE(create(true, &status), nullptr);
    // A key that does not resolve goes through the failure path.
    EXPECT_NE(builder->resolveGeometry(L"builtin:missing"), gnr::STATUS_OK);
}

TEST_F(InitialShapeBuilderTest, ResolvedAttributesAreOwnedByTheShape) {
    gnrx::GeometryBuilder geometry;
    geometry.addMesh(payloadMesh(true, 1, true));
    geometry.setURI(gnrx::URI::create(L"builtin:attributed"));
    // Attributes set on the geometry become the shape's attribute map once the key is passed to
    // resolveAttributes.
    geometry.setString(L"name", L"parcel");
    geometry.setFloatArray(L"widths", {1.5, 2.5});
    gnrtest::registerBuiltinGeometry(L"attributed", geometry.createShared());
    const Squares one(1);

    // Resolved attributes are enough for a create. setAttributes was not called, so the rule file
    // is empty and there is no resolve map.
    ASSERT_EQ(builder->resolveAttributes(L"builtin:attributed"), gnr::STATUS_OK);
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    const ShapePtr first = create(false);
    const ShapePtr second = create(true);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::wstring(first->getRuleFile()), L"");
    EXPECT_EQ(first->getResolveMap(), nullptr);
    ASSERT_NE(first->getAttributeMap(), nullptr);
    // The maps made from resolved attributes belong to their shapes, so the two shapes hold
    // different objects with equal content. A map from setAttributes would be the same pointer in
    // both.
    EXPECT_NE(first->getAttributeMap(), second->getAttributeMap());
    for (const ShapePtr* shape : {&first, &second}) {
        EXPECT_EQ(std::wstring((*shape)->getAttributeMap()->getString(L"name")), L"parcel");
        std::size_t count = 0;
        const double* widths = (*shape)->getAttributeMap()->getFloatArray(L"widths", &count);
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(widths[1], 2.5);
    }
    // setAttributes replaces the owned map by the borrowed one.
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    // Resolving and setting replace each other, and the last call counts. The second setAttributes
    // has to bring back the caller's map.
    ASSERT_EQ(builder->resolveAttributes(L"builtin:attributed"), gnr::STATUS_OK);
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    EXPECT_EQ(create(true)->getAttributeMap(), attributes.get());
}

TEST_F(InitialShapeBuilderTest, ResolveMapsOfThisRuntimeAreSeenByExtensions) {
    gnrtest::Owned<gnr::ResolveMapBuilder> maps(gnr::ResolveMapBuilder::create());
    ASSERT_EQ(maps->addEntry(L"a", L"file:/a.srb"), gnr::STATUS_OK);
    const Owned<gnr::ResolveMap> map(maps->createResolveMap());
    const Squares one(1);
    ASSERT_EQ(builder->setAttributes(L"a", L"Default$Lot", 1, L"n", attributes.get(), map.get()), gnr::STATUS_OK);
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    const ShapePtr shape = create(true);
    EXPECT_EQ(shape->getResolveMap(), map.get());
    // The same object is seen through two interfaces. The cast finds the extension interface on
    // the map, and the extension getter must return exactly that pointer.
    EXPECT_EQ(ext(shape).getResolveMap(), dynamic_cast<const gnrx::ResolveMap*>(map.get()));
}

using ForeignMap = gnrtest::ForeignResolveMap;

TEST_F(InitialShapeBuilderTest, ResolveMapsOfAnotherImplementationAreNotHandedOn) {
    const ForeignMap foreign;
    const Squares one(1);
    ASSERT_EQ(builder->setAttributes(L"a", L"Default$Lot", 1, L"n", attributes.get(), &foreign), gnr::STATUS_OK);
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    const ShapePtr shape = create(true);
    // The foreign map was accepted with STATUS_OK, but it cannot be used through the extension
    // interface. Extensions get null and have to cope with that.
    EXPECT_EQ(ext(shape).getResolveMap(), nullptr);
}

TEST_F(InitialShapeBuilderTest, TexturesGiveOneMaterialPerEntryAndFallBackToTheUnknownTexture) {
    const Squares three(3);
    // The three entries stand for no texture, one that resolves and one that does not. The face
    // list below picks them in reverse: face 0 uses entry 2 and face 2 uses entry 0.
    const wchar_t* textures[] = {nullptr, L"builtin:default", L"builtin:no-such-texture.png"};
    const std::uint32_t faces[] = {2, 1, 0};
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    ASSERT_EQ(three.setOn(*builder), gnr::STATUS_OK);
    core::defineBuiltinShader(); // the material keys, as gnr::init defines them
    // The status reports the one entry that failed, but the call still claims its part and puts a
    // replacement in. The create below therefore succeeds.
    EXPECT_EQ(builder->resolveTextures(textures, 3, faces, 3), gnr::STATUS_UNABLE_TO_RESOLVE);
    const ShapePtr shape = create(true);
    ASSERT_NE(shape, nullptr);

    const auto& mesh = *ext(shape).getGeometry()->getMeshes().at(0);
    ASSERT_EQ(mesh.getMaterials().size(), 3u);
    // The null entry's material has no texture of its own: every diffuse layer is the empty texture.
    for (const auto& layer : mesh.getMaterials()[0]->diffuseMap())
        EXPECT_TRUE(layer == nullptr || layer->getURI() == nullptr || layer->getURI()->getText().empty());
    ASSERT_FALSE(mesh.getMaterials()[1]->diffuseMap().empty());
    EXPECT_EQ(mesh.getMaterials()[1]->diffuseMap()[0]->getURI()->getText(), L"builtin:default");
    ASSERT_FALSE(mesh.getMaterials()[2]->diffuseMap().empty());
    EXPECT_EQ(mesh.getMaterials()[2]->diffuseMap()[0]->getURI()->getText(), L"builtin:unknowntexture.png");
    // Materials are in the order of the texture entries, so the face list passed in comes back
    // unchanged as material indices.
    EXPECT_EQ(mesh.getFaceMaterialIndices(), (std::vector<std::uint32_t>{2, 1, 0}));
    EXPECT_NE(ext(shape).getWarnings().find(L"initial shape creation: resolving texture "
                                            L"'builtin:no-such-texture.png' failed, using "
                                            L"'builtin:unknowntexture.png'"),
              std::wstring::npos);
}

TEST_F(InitialShapeBuilderTest, TexturesWithoutEntriesAreRefusedAndStayClaimed) {
    const Squares one(1);
    const std::uint32_t faces[] = {0};
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    // Zero textures are refused, and the part counts as set all the same. This differs from
    // setGeometry and setUVs, where a call with bad arrays claims nothing.
    EXPECT_EQ(builder->resolveTextures(nullptr, 0, faces, 1), gnr::STATUS_ILLEGAL_VALUE);
    const wchar_t* textures[] = {L"builtin:default"};
    EXPECT_EQ(builder->resolveTextures(textures, 1, faces, 1), gnr::STATUS_GEOMETRY_ALREADY_SET);
}

TEST_F(InitialShapeBuilderTest, XmlFollowsTheBufferProtocol) {
    const Squares one(1);
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    const ShapePtr shape = create(false);

    std::size_t size = 0;
    gnr::Status status = gnr::STATUS_OK;
    // The first call has no buffer and asks for the size. It answers STATUS_STRING_TRUNCATED and
    // stores the length needed, including the final zero.
    shape->toXML(nullptr, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    std::string xml(size, '\0');
    shape->toXML(xml.data(), &size, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // The reported size includes the final zero, which a std::string does not count.
    xml.resize(size - 1);
    EXPECT_EQ(xml, "<ishape>\n"
                   "\t<attribute key=\"ruleFile\" value=\"rules/a.srb\" type=\"str\"/>\n"
                   "\t<attribute key=\"startRule\" value=\"Default$Lot\" type=\"str\"/>\n"
                   "\t<attribute key=\"randomSeed\" value=\"7\" type=\"int\"/>\n"
                   "<attributable>\n"
                   "\t<attribute key=\"height\" value=\"12.5\" type=\"float\"/>\n"
                   "</attributable></ishape>");

    // The buffer is filled with x and has no zero of its own. Reading "<isha" from it proves that
    // the call wrote five characters and ended them with a zero in the sixth place.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    std::size_t smallSize = sizeof small;
    shape->toXML(small, &smallSize, &status);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(std::string(small), "<isha");
    // Even after cutting the text the call stores the full length, so the caller can size a new
    // buffer from it.
    EXPECT_EQ(smallSize, xml.size() + 1);

    const std::string builderXml = "<InitialShapeBuilder>\n</InitialShapeBuilder>";
    // The builder differs from the shape: it reports STATUS_OK though neither capacity can hold
    // the text. Here the caller learns that the buffer was too small only by comparing n with the
    // capacity.
    for (const std::size_t capacity : {std::size_t(0), std::size_t(4)}) {
        char buffer[4] = {};
        std::size_t n = capacity;
        status = gnr::STATUS_UNSPECIFIED_ERROR;
        builder->toXML(capacity == 0 ? nullptr : buffer, &n, &status);
        EXPECT_EQ(status, gnr::STATUS_OK);
        EXPECT_EQ(n, builderXml.size() + 1);
    }
}

// Adds nothing to the fixture. It gives the threaded test a suite name of its own, so it can be
// selected separately.
class InitialShapeConcurrency : public InitialShapeBuilderTest {};

TEST_F(InitialShapeConcurrency, EveryReaderSeesTheOneKey) {
    const Squares one(1);
    ASSERT_EQ(setAttributes(attributes.get()), gnr::STATUS_OK);
    ASSERT_EQ(one.setOn(*builder), gnr::STATUS_OK);
    const ShapePtr shape = create(true);
    // The vector has its full size before the threads start. Each thread writes its own element
    // and nothing is moved, so no lock is needed.
    std::vector<std::wstring> keys(16);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads start. No key has
    // been read so far, so any of the sixteen calls can be the first.
    for (std::size_t i = 0; i < keys.size(); ++i)
        threads.emplace_back([&shape, &keys, i] { keys[i] = shape->getKey(); });
    for (auto& t : threads)
        t.join();
    // If two threads each made a key of their own, some element would differ from the first one.
    for (const std::wstring& key : keys)
        EXPECT_EQ(key, keys[0]);
    EXPECT_FALSE(keys[0].empty());
}

} // namespace
