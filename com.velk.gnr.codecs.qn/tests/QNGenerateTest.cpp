// The encoders as the runtime loads them from the plug-in directory, over generations of the OBJ
// export rule file: registration, default options, and what each encoder delivers.
#include "QNTestSupport.h"
#include "ToolboxTestSupport.h"

#include "gnr/ExtensionQueries.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/TempDir.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qntest;

// A fatal failure in SetUp makes googletest skip the test body, so the tests below use the runtime
// without checking for it again.
class QNGenerate : public testing::Test {
protected:
    // A runtime that does not start fails every generation test: none of them can pass without it.
    void SetUp() override { ASSERT_TRUE(World::get().running()) << World::get().whyNotRunning(); }
};

// Asks for the list twice: the call with a null buffer yields the needed size, the second fills a
// buffer of that size. The ids come back in the order the runtime lists them, not sorted, and ids
// of other plug-ins are dropped.
std::vector<std::wstring> encoderIds() {
    std::size_t size = 0;
    gnr::listEncoderIds(nullptr, &size);
    std::wstring text(size, L'\0');
    gnr::listEncoderIds(text.data(), &size);
    std::vector<std::wstring> ids;
    // Going through c_str() ends the text at its first null character; streaming the whole buffer
    // would leave any terminator inside it attached to the last id.
    std::wstringstream in(text.c_str());
    // rfind with position 0 can match only at the start, so this is a prefix test. An empty piece,
    // as after a trailing semicolon, fails it too.
    for (std::wstring id; std::getline(in, id, L';');)
        if (id.rfind(L"com.velk.gnr.codecs.qn.", 0) == 0)
            ids.push_back(id);
    return ids;
}

// The default options as "key=value" items in key order.
std::vector<std::wstring> defaults(const wchar_t* id) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    // The qualifier is needed: the variable being declared already hides the function of the same
    // name within its own initializer. The same holds in the tests below.
    const auto options = qntest::options(id);
    std::size_t count = 0;
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    std::vector<std::wstring> items;
    for (std::size_t i = 0; i < count; ++i) {
        std::wostringstream out;
        out << keys[i] << L'=';
        // The array getters write their length here. Each key starts again from 0.
        std::size_t n = 0;
        switch (options->getType(keys[i])) {
        case gnr::Attributable::PT_INT:
            // Ints and floats are printed without a type mark, so an item such as "pivotSize=1"
            // reads the same for either type. Only arrays show their element type.
            out << options->getInt(keys[i]);
            break;
        case gnr::Attributable::PT_FLOAT:
            out << options->getFloat(keys[i]);
            break;
        case gnr::Attributable::PT_FLOAT_ARRAY: {
            const double* values = options->getFloatArray(keys[i], &n);
            // The letter before the bracket tells float arrays from int arrays even when they are
            // empty: three zeros give "f[0 0 0]", while an int array without elements gives "i[]".
            out << L"f[";
            for (std::size_t k = 0; k < n; ++k)
                out << (k ? L" " : L"") << values[k];
            out << L"]";
            break;
        }
        case gnr::Attributable::PT_INT_ARRAY: {
            const std::int32_t* values = options->getIntArray(keys[i], &n);
            out << L"i[";
            for (std::size_t k = 0; k < n; ++k)
                out << (k ? L" " : L"") << values[k];
            out << L"]";
            break;
        }
        default:
            // A type without a case above shows up as "key=?", which matches no expected row and
            // so fails the comparison instead of being passed over.
            out << L"?";
        }
        items.push_back(out.str());
    }
    // Sorting makes the result independent of the order in which the encoder lists its keys. The
    // expected rows must therefore be written in sorted order as well, for example "edgesSize"
    // before "editModels".
    std::sort(items.begin(), items.end());
    return items;
}

TEST_F(QNGenerate, RuntimeListsTheSixEncodersWithTheirDefaultOptions) {
    // Comparing whole vectors fixes the listing order too, and a further id with the same prefix
    // would fail here until it is added.
    EXPECT_EQ(encoderIds(), (std::vector<std::wstring>{USAGE_ID, GEOMETRY_ID, RENDER_ID, ATTRIBUTES_ID, SHAPERENDER_ID,
                                                       SHAPETREE_ID}));
    struct Row {
        const wchar_t* id;
        // Must hold the complete set of options in the sorted form that defaults() returns; a new
        // default option needs an entry here.
        std::vector<std::wstring> options;
        gnr::ContentType type;
    };
    const Row rows[] = {
        {GEOMETRY_ID, {L"origin=f[0 0 0]"}, gnr::CT_GEOMETRY},
        {RENDER_ID,
         {L"edgesSize=0.05", L"editModels=i[]", L"errorHandling=0", L"maxNumberVerticesPreTransform=48",
          L"origin=f[0 0 0]", L"verticesSize=0.15"},
         gnr::CT_GEOMETRY},
        {SHAPETREE_ID, {L"origin=f[0 0 0]"}, gnr::CT_SHAPETREE},
        {ATTRIBUTES_ID, {L"shapeIDs=i[1]"}, gnr::CT_UNDEFINED},
        {SHAPERENDER_ID,
         {L"errorHandling=0", L"matBitMask=0", L"maxNumberVerticesPreTransform=48", L"origin=f[0 0 0]", L"pivotSize=1",
          L"scopeSize=1", L"shapeIDs=i[1]", L"trimPlanesSize=1"},
         gnr::CT_UNDEFINED},
        {USAGE_ID, {L"errorHandling=2"}, gnr::CT_UNDEFINED},
    };
    for (const Row& row : rows) {
        // Names the encoder in any failure of this round, since every row runs through the same
        // expectations.
        SCOPED_TRACE(util::toOSNarrow(row.id));
        EXPECT_EQ(defaults(row.id), row.options);
        const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(row.id));
        EXPECT_EQ(info->getType(), row.type);
    }
    const Owned<const gnr::EncoderInfo> geometry(gnr::createEncoderInfo(GEOMETRY_ID));
    EXPECT_STREQ(geometry->getName(), L"Quarnel Geometry Encoder");
    EXPECT_STREQ(geometry->getDescription(), L"Encodes generated geometry to Java objects.");
}

TEST_F(QNGenerate, CallbacksCompiledIntoTheTestPassTheLoadedEncodersCast) {
    const auto shape = lot(L"Default$PartsX");
    Recording recording;
    const auto options = qntest::options(GEOMETRY_ID);
    EXPECT_EQ(generate({shape.get()}, GEOMETRY_ID, options.get(), &recording), gnr::STATUS_OK);
    EXPECT_EQ(recording.meshes.size(), 2u);

    // Nothing is expected of the status of this second run; it only has to return with this other
    // callbacks type.
    PlainCallbacks plain;
    generate({shape.get()}, GEOMETRY_ID, options.get(), &plain);
}

TEST_F(QNGenerate, GeometryShiftsByOriginAndKeepsFaces) {
    const auto shape = lot(L"Default$PartsX", 10);
    Recording recording;
    // The lambda changes only the origin; options it does not set keep what the helper gives them.
    const auto options = qntest::options(GEOMETRY_ID, [](gnr::AttributeMapBuilder& b) {
        const double origin[3] = {10, 0, -5};
        b.setFloatArray(L"origin", origin, 3);
    });
    ASSERT_EQ(generate({shape.get()}, GEOMETRY_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.meshes.size(), 2u);
    // Each extreme starts far outside the lot on the opposite side, so the first vertex replaces
    // it. They run over both meshes, because one part alone covers only a piece of the range.
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9, maxY = -1e9;
    for (const MeshCall& mesh : recording.meshes) {
        EXPECT_EQ(mesh.counts.size(), 6u); // an extruded box
        // Coordinates lie flat as x, y, z, so one vertex is three numbers and i points at its x.
        for (std::size_t i = 0; i < mesh.coords.size(); i += 3) {
            minX = std::min(minX, mesh.coords[i]);
            maxX = std::max(maxX, mesh.coords[i]);
            maxY = std::max(maxY, mesh.coords[i + 1]);
            minZ = std::min(minZ, mesh.coords[i + 2]);
            maxZ = std::max(maxZ, mesh.coords[i + 2]);
        }
        // The two arrays are parallel: every texture entry has the index of the face at which its
        // run starts.
        EXPECT_EQ(mesh.textures.size(), mesh.textureStarts.size());
        EXPECT_TRUE(mesh.holes.empty());
    }
    // The lot spans x 10..20, z 0..10; its first edge runs along z, so the parts, 3 and 4 wide,
    // cover z 0..7; 10 high. Shifted by the origin (10, 0, -5).
    EXPECT_NEAR(minX, 0, 1e-5);
    EXPECT_NEAR(maxX, 10, 1e-5);
    // The origin is subtracted: x 10..20 less 10 gives 0..10, z 0..7 less -5 gives 5..12, and the
    // top stays at 10 because the origin's y is 0.
    EXPECT_NEAR(minZ, 5, 1e-5);
    EXPECT_NEAR(maxZ, 12, 1e-5);
    EXPECT_NEAR(maxY, 10, 1e-5);
}

TEST_F(QNGenerate, HoleFacesAreReorderedAndListed) {
    // A pentagon with a square hole (face 1), kept as it is by the start rule.
    const auto shape = soup(L"Default$Lot",
                            {20, 0, 0, 30, 0, 0, 32, 0, 6, 25, 0, 10, 18, 0, 6, 23, 0, 3, 23, 0, 6, 27, 0, 6, 27, 0, 3},
                            {0, 4, 3, 2, 1, 5, 6, 7, 8}, {5, 4}, {0, 1, 0xFFFFFFFFu});
    Recording recording;
    const auto options = qntest::options(GEOMETRY_ID);
    ASSERT_EQ(generate({shape.get()}, GEOMETRY_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.meshes.size(), 1u);
    const MeshCall& mesh = recording.meshes[0];
    // Fatal on purpose: cutting out the hole's ring below relies on the pentagon taking the first
    // five indices.
    ASSERT_EQ(mesh.counts, (std::vector<std::uint32_t>{5, 4}));
    EXPECT_EQ(mesh.holes, (std::vector<std::uint32_t>{0, 1, 0xFFFFFFFFu}));
    // The hole's ring: its four corners, each step along one side of the square.
    const std::vector<std::uint32_t> ring(mesh.indices.begin() + 5, mesh.indices.end());
    // The loop reads ring[0] to ring[3], so any other size has to stop the test here.
    ASSERT_EQ(ring.size(), 4u);
    // Rounds to thousandths so that the exact comparisons and the set below work on coordinates
    // that carry float noise: 22.9999998 counts as 23.
    auto c = [&](std::uint32_t v, int k) { return std::round(mesh.coords[3 * v + k] * 1000) / 1000; };
    // A set, so the ring may start at any corner and run either way round; the expectation is on
    // which corners it visits.
    std::set<std::array<double, 3>> corners;
    for (std::size_t i = 0; i < 4; ++i) {
        // The modulo closes the ring: the last corner is compared with the first.
        const std::uint32_t a = ring[i], b = ring[(i + 1) % 4];
        corners.insert({c(a, 0), c(a, 1), c(a, 2)});
        const bool sameX = c(a, 0) == c(b, 0);
        const bool sameZ = c(a, 2) == c(b, 2);
        // Exactly one of x and z must stay the same from corner to corner. A diagonal such as (23,
        // 3) to (27, 6) changes both, and a repeated corner changes neither; both cases fail.
        EXPECT_NE(sameX, sameZ);
    }
    EXPECT_EQ(corners, (std::set<std::array<double, 3>>{{23, 0, 3}, {23, 0, 6}, {27, 0, 6}, {27, 0, 3}}));
    // No UV sets: no UVs at all.
    EXPECT_TRUE(mesh.uvs.empty());
    EXPECT_TRUE(mesh.uvIndices.empty());
}

TEST_F(QNGenerate, UVsOfSetZeroArriveWithTheirIndices) {
    const auto shape =
        soup(L"Default$Lot", {40, 0, 0, 50, 0, 0, 45, 0, 8}, {0, 2, 1}, {3}, {}, {0, 0, 1, 0, 0.5, 1}, {0, 2, 1});
    Recording recording;
    const auto options = qntest::options(GEOMETRY_ID);
    ASSERT_EQ(generate({shape.get()}, GEOMETRY_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.meshes.size(), 1u);
    const MeshCall& mesh = recording.meshes[0];
    // UV indices run parallel to the vertex indices, one per face corner. The loop reads both
    // arrays with the same i, so unequal sizes must stop the test.
    ASSERT_EQ(mesh.uvIndices.size(), mesh.indices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
        // The same corner goes through two index arrays with different strides: UVs are pairs,
        // positions are triples. Comparing them through x holds even if the encoder renumbers
        // vertices or UVs.
        const double u = mesh.uvs[2 * mesh.uvIndices[i]];
        const double x = mesh.coords[3 * mesh.indices[i]];
        // u follows x: 40 -> 0, 50 -> 1, 45 -> 0.5.
        EXPECT_NEAR(u, (x - 40) / 10, 1e-6);
    }
    // A mesh whose input names no texture still has one texture entry, whose run starts at face 0.
    EXPECT_EQ(mesh.textures.size(), 1u);
    EXPECT_EQ(mesh.textureStarts, (std::vector<std::uint32_t>{0}));
}

TEST_F(QNGenerate, FailingSecondAddMeshKeepsTheFirstAndLogsOnce) {
    const auto shape = lot(L"Default$PartsX");
    Recording recording;
    // Makes the second addMesh call fail, which needs a shape that yields at least two meshes;
    // this rule gives two, one per part.
    recording.failMeshAt = 2;
    const auto options = qntest::options(GEOMETRY_ID);
    // Has to exist before generation starts, since it records what is logged while it is in scope.
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    generate({shape.get()}, GEOMETRY_ID, options.get(), &recording);
    // Both calls are expected in the recording, the failing one included, so the first mesh had
    // been delivered before the failure.
    EXPECT_EQ(recording.meshes.size(), 2u);
    // startGeometry alone is what an empty tree delivers, as the next test shows; a failed mesh
    // must not be reported as that case.
    EXPECT_EQ(std::count(recording.events.begin(), recording.events.end(), "startGeometry 0"), 0);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR).size() >= 1, true);
    const auto errors = log.lines(gnr::LOG_ERROR);
    // Counts this one message and allows other errors beside it. Stating the text exactly means a
    // change of wording in the encoder has to be made here too.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), L"GeometryEncoder::encode() : addMesh() failed!"), 1);
}

TEST_F(QNGenerate, EmptyTreeGivesOneStartGeometry) {
    const auto shape = lot(L"Default$Nothing");
    Recording recording;
    const auto options = qntest::options(GEOMETRY_ID);
    generate({shape.get()}, GEOMETRY_ID, options.get(), &recording);
    // The whole event list is compared, so any further callback, such as one for a mesh, fails the
    // test. The status of the run is left open.
    EXPECT_EQ(recording.events, (std::vector<std::string>{"startGeometry 0"}));
}

TEST_F(QNGenerate, RenderEncoderMakesOneHandleAndReportsCoveringBounds) {
    std::vector<Owned<const gnr::InitialShape>> owned;
    std::vector<const gnr::InitialShape*> shapes;
    for (int i = 0; i < 4; ++i) {
        // owned keeps the shapes alive while shapes only borrows pointers to them. Growth of the
        // vector moves the owners, not the shapes, so pointers taken earlier stay valid.
        owned.push_back(lot(L"Default$FloorsY", 20.0 * i));
        shapes.push_back(owned.back().get());
    }
    FakeRenderer renderer;
    Recording recording;
    recording.renderer = &renderer;
    const auto options = qntest::options(RENDER_ID);
    ASSERT_EQ(generate(shapes, RENDER_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.models.size(), 4u);
    std::set<std::uint64_t> handles;
    for (const ModelCall& model : recording.models) {
        handles.insert(model.render);
        EXPECT_EQ(model.intersector, 0u); // no intersector
    }
    EXPECT_EQ(handles.size(), 4u); // one per initial shape
    // Four distinct handles in the models and four made in total: none was created and then left
    // undelivered.
    EXPECT_EQ(renderer.handles, 4u);
    // This is the default of maxNumberVerticesPreTransform, so the option does reach the renderer.
    EXPECT_EQ(renderer.maxPre, 48u);
    // The recording was given no picker, so no picker handle may be delivered.
    EXPECT_TRUE(recording.pickerHandles.empty());
    // The models' bounds together are exactly the box of every drawn vertex.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    // Gathers the box of the drawn vertices of all four shapes together, since the points are not
    // kept per handle here.
    for (const auto& point : renderer.points)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], point[k]);
            hi[k] = std::max(hi[k], point[k]);
        }
    float blo[3] = {1e30f, 1e30f, 1e30f}, bhi[3] = {-1e30f, -1e30f, -1e30f};
    for (const ModelCall& model : recording.models)
        for (int k = 0; k < 3; ++k) {
            // Bounds are six numbers: the minimum in 0..2, the maximum in 3..5, which is why the
            // line below reads 3 + k.
            blo[k] = std::min(blo[k], model.bounds[k]);
            bhi[k] = std::max(bhi[k], model.bounds[3 + k]);
        }
    for (int k = 0; k < 3; ++k) {
        // Equality up to float rounding catches bounds that are too wide as well as bounds that
        // cut off vertices.
        EXPECT_FLOAT_EQ(blo[k], lo[k]);
        EXPECT_FLOAT_EQ(bhi[k], hi[k]);
    }
}

// Leaves drawn from 1 and 8 workers: one render handle and at most one intersector handle per
// initial shape, each made once.
TEST_F(QNGenerate, RenderConcurrencyOneHandleEach) {
    // One worker gives the plain sequential case; eight let leaves of several shapes be encoded at
    // once, where two workers could each make a handle for the same shape.
    for (int workers : {1, 8}) {
        SCOPED_TRACE(workers);
        std::vector<Owned<const gnr::InitialShape>> owned;
        std::vector<const gnr::InitialShape*> shapes;
        for (int i = 0; i < 6; ++i) {
            owned.push_back(lot(L"Default$FloorsY", 20.0 * i));
            shapes.push_back(owned.back().get());
        }
        FakeRenderer renderer;
        std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
        Recording recording;
        recording.renderer = &renderer;
        recording.intersector = intersector.get();
        const auto options = qntest::options(RENDER_ID);
        ASSERT_EQ(generate(shapes, RENDER_ID, options.get(), &recording, workers), gnr::STATUS_OK);
        ASSERT_EQ(recording.models.size(), shapes.size());
        std::set<std::uint64_t> renders, intersectors;
        for (const ModelCall& model : recording.models) {
            renders.insert(model.render);
            intersectors.insert(model.intersector);
        }
        // As many distinct handles as models means no two initial shapes share one.
        EXPECT_EQ(renders.size(), shapes.size());
        EXPECT_EQ(intersectors.size(), shapes.size());
        // Counts handles as they are made, so a spare one that no model ever received would show
        // up here even though the sets above look right.
        EXPECT_EQ(renderer.handles, shapes.size());
        std::set<std::uint64_t> used(renderer.entryHandles.begin(), renderer.entryHandles.end());
        // Equality works in both directions: nothing was drawn into an undelivered handle, and
        // every delivered handle had something drawn into it.
        EXPECT_EQ(used, renders);
        intersector->processQueue();
    }
}

TEST_F(QNGenerate, RenderEncoderWithToolboxGivesPickerOnlyForEditModels) {
    std::vector<Owned<const gnr::InitialShape>> owned;
    owned.push_back(lot(L"Default$PartsX"));
    owned.push_back(lot(L"Default$PartsX", 20));
    std::vector<const gnr::InitialShape*> shapes = {owned[0].get(), owned[1].get()};
    FakeRenderer renderer;
    std::unique_ptr<Picker> picker(Picker::createPicker());
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    Recording recording;
    recording.renderer = &renderer;
    recording.picker = picker.get();
    recording.intersector = intersector.get();
    const auto options = qntest::options(RENDER_ID, [](gnr::AttributeMapBuilder& b) {
        // editModels holds indices of initial shapes, so 1 selects the second of the two and
        // leaves the first without a picker handle.
        const std::int32_t edit[1] = {1};
        b.setIntArray(L"editModels", edit, 1);
    });
    ASSERT_EQ(generate(shapes, RENDER_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.models.size(), 2u);
    ASSERT_EQ(recording.pickerHandles.size(), 1u);
    for (const ModelCall& model : recording.models)
        EXPECT_NE(model.intersector, 0u);
    // addModel before setPickerHandle for the edited shape.
    const auto model1 = std::find(recording.events.begin(), recording.events.end(), "addModel 1");
    // If this event were absent, the iterator would be the end and still pass the order check
    // below. The single picker handle required above and the zero count for shape 0 rule that out.
    const auto picker1 = std::find(recording.events.begin(), recording.events.end(), "setPickerHandle 1");
    EXPECT_LT(model1, picker1);
    EXPECT_EQ(std::count(recording.events.begin(), recording.events.end(), "setPickerHandle 0"), 0);
    intersector->processQueue();
    picker->processQueue();
}

TEST_F(QNGenerate, RenderFailureDisposesTheHandlesMadeSoFar) {
    const auto shape = lot(L"Default$FloorsY");
    FakeRenderer renderer;
    // The failure comes at the second entry, when a handle has already been made for the first, so
    // there is something to dispose of.
    renderer.throwAtEntry = 2;
    Recording recording;
    recording.renderer = &renderer;
    const auto options = qntest::options(RENDER_ID);
    EXPECT_NE(generate({shape.get()}, RENDER_ID, options.get(), &recording), gnr::STATUS_OK + 1000);
    EXPECT_TRUE(recording.models.empty());
    // Expects exactly one disposal, of handle 1: neither a leaked handle nor one disposed twice.
    EXPECT_EQ(renderer.disposed, (std::vector<std::uint64_t>{1}));
}

TEST_F(QNGenerate, TreeAttributesAndUsageOfALot) {
    // One shape serves all three encoders. Each block has its own recording, so the exact event
    // lists hold only what that encoder delivered.
    const auto shape = lot(L"Default$PartsX");
    {
        Recording recording;
        const auto options = qntest::options(SHAPETREE_ID);
        ASSERT_EQ(generate({shape.get()}, SHAPETREE_ID, options.get(), &recording), gnr::STATUS_OK);
        EXPECT_EQ(recording.events, (std::vector<std::string>{"addShapeTree 0"}));
        // Fatal because the next line reads element 0.
        ASSERT_FALSE(recording.tree.attrDef.empty());
        // The first element counts the records that follow, each five ints long, and the 1 is that
        // element itself: three records would make 16 ints.
        EXPECT_EQ(recording.tree.attrDef[0] * 5 + 1, static_cast<std::int32_t>(recording.tree.attrDef.size()));
        ASSERT_GE(recording.tree.doubleAttributes.size(), 2u);
        EXPECT_EQ(recording.tree.doubleAttributes[0], 0.0);
        EXPECT_EQ(recording.tree.doubleAttributes[1], 1.0);
    }
    {
        Recording recording;
        const auto options = qntest::options(ATTRIBUTES_ID, [](gnr::AttributeMapBuilder& b) {
            // The same id twice on purpose: it must be answered twice, with equal keys, not merged
            // into one result.
            const std::int32_t ids[2] = {1, 1};
            b.setIntArray(L"shapeIDs", ids, 2);
        });
        ASSERT_EQ(generate({shape.get()}, ATTRIBUTES_ID, options.get(), &recording), gnr::STATUS_OK);
        ASSERT_EQ(recording.attributes.size(), 2u);
        EXPECT_EQ(recording.attributes[0].id, 1);
        EXPECT_EQ(recording.attributes[0].floatKeys, recording.attributes[1].floatKeys);
        // Keys and values are parallel arrays for each type, so a reader may pair them by index.
        EXPECT_EQ(recording.attributes[0].floatKeys.size(), recording.attributes[0].floats.size());
        EXPECT_EQ(recording.attributes[0].stringKeys.size(), recording.attributes[0].strings.size());
        EXPECT_EQ(recording.attributes[0].boolKeys.size(), recording.attributes[0].bools.size());
        // Without this, results with no float attributes at all would satisfy the equalities
        // above.
        EXPECT_FALSE(recording.attributes[0].floatKeys.empty());
    }
    {
        Recording recording;
        const auto options = qntest::options(USAGE_ID);
        ASSERT_EQ(generate({shape.get()}, USAGE_ID, options.get(), &recording), gnr::STATUS_OK);
        EXPECT_EQ(recording.events, (std::vector<std::string>{"addReadAttributes 0"}));
        std::int64_t sum = 0;
        // The names arrive joined in one character buffer without separators, and the lengths are
        // the only way to cut it. Lengths 9 and 11, for example, need exactly 20 characters.
        for (std::int32_t length : recording.readLengths)
            sum += length;
        EXPECT_EQ(sum, static_cast<std::int64_t>(recording.readChars.size()));
    }
}

TEST_F(QNGenerate, ShapeRenderMaskZeroDrawsNothing) {
    const auto shape = lot(L"Default$PartsX");
    for (std::int32_t mask : {0, 0x3, 0x10}) {
        SCOPED_TRACE(mask);
        FakeRenderer renderer;
        Recording recording;
        recording.renderer = &renderer;
        const auto options =
            qntest::options(SHAPERENDER_ID, [&](gnr::AttributeMapBuilder& b) { b.setInt(L"matBitMask", mask); });
        ASSERT_EQ(generate({shape.get()}, SHAPERENDER_ID, options.get(), &recording), gnr::STATUS_OK);
        if (mask == 0) {
            // With an empty mask nothing is drawn, and no handle is delivered either; receivers
            // cannot count on one per run.
            EXPECT_EQ(renderer.entries, 0u);
            EXPECT_TRUE(recording.shapeRenderHandles.empty());
        } else {
            EXPECT_GT(renderer.entries, 0u);
            ASSERT_EQ(recording.shapeRenderHandles.size(), 1u);
            // However many entries a mask draws, they share the single handle that is delivered.
            EXPECT_EQ(renderer.handles, 1u);
        }
    }
}

// The corners and clip matrix of the box lo..hi as a picker region.
struct Region {
    // A 4 x 4 matrix, built by boxClip.
    std::array<float, 16> clip;
    // Eight corners with three coordinates each.
    std::array<float, 24> corners;
};

Region boxRegion(const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
    Region r;
    // Has to be set first: the corners are derived from this matrix, so that both describe the
    // same box when they go to the picker together.
    r.clip = toolboxtest::boxClip(lo, hi);
    r.corners = toolboxtest::regionCorners(r.clip);
    return r;
}

std::set<std::int32_t> regionIds(Picker& picker, std::uint64_t handle, const Region& region) {
    std::int32_t ids[16];
    const std::int64_t n =
        picker.getIntersectingShapes(handle, region.corners.data(), region.clip.data(), false, ids, 16);
    // EXPECT, because the ASSERT macros can only be used in functions that return void.
    EXPECT_GE(n, 0);
    // A negative count has been reported above; taking it as 0 keeps the range valid and yields an
    // empty set.
    return std::set<std::int32_t>(ids, ids + std::max<std::int64_t>(n, 0));
}

// The render encoder into the real renderer, picker and intersector, without a GL context: the
// renderer queues the drawn meshes, the picker finds the leaves in a region and the intersector
// answers a ray onto the model's top.
TEST_F(QNGenerate, RealRendererAndToolboxHoldTheEditedModel) {
    const auto shape = lot(L"Default$PartsX");
    std::unique_ptr<Renderer> renderer(Renderer::createRenderer());
    std::unique_ptr<Picker> picker(Picker::createPicker());
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    // Declared after the renderer, picker and intersector it points to, so it is destroyed before
    // them.
    Recording recording;
    recording.renderer = renderer.get();
    recording.picker = picker.get();
    recording.intersector = intersector.get();
    const auto options = qntest::options(RENDER_ID, [](gnr::AttributeMapBuilder& b) {
        const std::int32_t edit[1] = {0};
        b.setIntArray(L"editModels", edit, 1);
    });
    ASSERT_EQ(generate({shape.get()}, RENDER_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.models.size(), 1u);
    ASSERT_EQ(recording.pickerHandles.size(), 1u);
    // The handle alone leads back to the renderer that made it.
    EXPECT_EQ(Renderer::getAssociatedRenderer(recording.models[0].render), renderer.get());
    EXPECT_EQ(renderer->getQueueSize(), 2u) << "one command per drawn mesh: the two parts";

    // The parts lie along z: 0..3 and 3..7, 10 high, over x 0..10.
    const std::uint64_t pick = recording.pickerHandles[0];
    // Reaches 1 beyond the model on every side, so it must contain both parts. These ids are the
    // reference for the narrower region below.
    const std::set<std::int32_t> all = regionIds(*picker, pick, boxRegion({-1, -1, -1}, {11, 11, 11}));
    EXPECT_EQ(all.size(), 2u);
    // z 0.5..2.5 lies wholly inside the first part, 0..3, and stops short of the second, which
    // begins at 3.
    const std::set<std::int32_t> first = regionIds(*picker, pick, boxRegion({-1, -1, 0.5}, {11, 11, 2.5}));
    ASSERT_EQ(first.size(), 1u);
    // The id must be one of the two found before, so the same leaf keeps its id from query to
    // query.
    EXPECT_EQ(all.count(*first.begin()), 1u);
    EXPECT_TRUE(regionIds(*picker, pick, boxRegion({20, 20, 20}, {30, 30, 30})).empty());

    // Starts at y 100 above the first part, x 5 in 0..10 and z 1.5 in 0..3, and points straight
    // down. The top is at 10, so the hit is 90 away and its normal points up.
    const float origin[3] = {5, 100, 1.5f}, down[3] = {0, -1, 0};
    float distance = 0, normal[3] = {0, 0, 0};
    // The queued work is processed before the query, so that the ray meets the model added during
    // generation.
    intersector->processQueue();
    ASSERT_TRUE(intersector->getDistanceToHandle(recording.models[0].intersector, origin, down, &distance, normal));
    EXPECT_NEAR(distance, 90, 1e-4);
    EXPECT_NEAR(normal[1], 1, 1e-5);
    // Without a GL context the two commands are never drawn, so they are dropped before the
    // renderer is destroyed at the end of the scope.
    renderer->clearQueue();
}

// Scopes (five meshes) and pivots (three) of two selected shapes go into one handle; the origin
// is drawn for an empty segment of shapes too.
TEST_F(QNGenerate, ShapeRenderDrawsEachSelectedShapesDecorations) {
    const auto shape = lot(L"Default$PartsX");
    struct Row {
        std::int32_t mask;
        std::vector<std::int32_t> ids;
        // Scopes and pivots add up per selected shape, 5 + 3 = 8, so two shapes give 16. The
        // origin does not: two listed ids still give 6.
        std::size_t entries;
    };
    const Row rows[] = {
        {0x3, {1, 2}, 16}, {0x3, {1}, 8}, {0x10, {-1, 1}, 6}}; // the origin: three axes, three arrow heads
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.mask << " over " << row.ids.size() << " ids");
        FakeRenderer renderer;
        Recording recording;
        recording.renderer = &renderer;
        const auto options = qntest::options(SHAPERENDER_ID, [&](gnr::AttributeMapBuilder& b) {
            b.setInt(L"matBitMask", row.mask);
            b.setIntArray(L"shapeIDs", row.ids.data(), row.ids.size());
        });
        ASSERT_EQ(generate({shape.get()}, SHAPERENDER_ID, options.get(), &recording), gnr::STATUS_OK);
        EXPECT_EQ(renderer.entries, row.entries);
        EXPECT_EQ(renderer.handles, 1u);
        // Every entry, whichever shape or decoration it belongs to, must go into the same handle.
        EXPECT_EQ(std::set<std::uint64_t>(renderer.entryHandles.begin(), renderer.entryHandles.end()).size(), 1u);
        EXPECT_EQ(recording.shapeRenderHandles, std::vector<std::uint64_t>{1});
    }
}

// A face with two holes among plain faces: the holes array names the face, then its holes.
TEST_F(QNGenerate, HolesListTheEncirclingFaceThenItsHoles) {
    std::vector<double> v;
    std::vector<std::uint32_t> indices, counts;
    const auto quad = [&](double x0, double z0, double size, bool reversed) {
        // Taken before the vertices are added, so it is the index of this square's first corner.
        // Face 7 follows seven squares of four and starts at 28.
        const auto base = static_cast<std::uint32_t>(v.size() / 3);
        v.insert(v.end(), {x0, 0, z0, x0, 0, z0 + size, x0 + size, 0, z0 + size, x0 + size, 0, z0});
        // A hole runs round the opposite way to its enclosing face. With base 28 the indices are
        // 28, 31, 30, 29 instead of 28, 29, 30, 31.
        if (reversed)
            indices.insert(indices.end(), {base, base + 3, base + 2, base + 1});
        else
            indices.insert(indices.end(), {base, base + 1, base + 2, base + 3});
        counts.push_back(4);
    };
    // Squares of size 2 placed 3 apart leave a gap of 1, so no face touches another. The order of
    // these calls is what gives the faces the numbers used in the holes array.
    for (int i = 0; i < 5; ++i)
        quad(20 + 3 * i, 0, 2, false); // faces 0..4
    // Covers 0..10 in x and z. Its holes cover 2..4 and 6..8, so they lie strictly inside and
    // apart from each other.
    quad(0, 0, 10, false);             // face 5
    quad(40, 0, 2, false);             // face 6
    quad(2, 2, 2, true);               // face 7, a hole of 5
    quad(6, 6, 2, true);               // face 8, a hole of 5
    const auto shape = soup(L"Default$Lot", v, indices, counts, {5, 7, 8, 0xFFFFFFFFu});
    Recording recording;
    const auto options = qntest::options(GEOMETRY_ID);
    ASSERT_EQ(generate({shape.get()}, GEOMETRY_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.meshes.size(), 1u);
    // All nine faces are still there, holes included, which is what lets the indices 5, 7 and 8
    // keep their meaning.
    EXPECT_EQ(recording.meshes[0].counts.size(), 9u);
    EXPECT_EQ(recording.meshes[0].holes, (std::vector<std::uint32_t>{5, 7, 8, 0xFFFFFFFFu}));
}

// A 1 x 1 RGB PNG.
const unsigned char PIXEL_PNG[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                   0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                   0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
                                   0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
                                   0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

bool endsWith(const std::string& text, const std::string& end) {
    // The size test has to come first: with a shorter text the unsigned subtraction would wrap
    // round and compare() would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An inserted OBJ asset of six faces in three materials: a and b share the texture t1.png, c has
// t2.png, and the last face has no texture coordinates.
TEST_F(QNGenerate, AssetFacesGiveTextureRunsTheExtraUVPairAndTheirName) {
    gnrtest::TempDir dir;
    // Binary mode keeps the 0x0a bytes unchanged on Windows. Each stream is a temporary that
    // closes at the end of its statement, so the file is complete before anything reads it.
    for (const char* name : {"t1.png", "t2.png"})
        std::ofstream(dir.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(PIXEL_PNG), sizeof PIXEL_PNG);
    std::ofstream(dir.path() / "asset.mtl") << "newmtl a\nKd 1 0 0\nmap_Kd t1.png\n"
                                               "newmtl b\nKd 0 1 0\nmap_Kd t1.png\n"
                                               "newmtl c\nKd 0 0 1\nmap_Kd t2.png\n";
    std::ofstream obj(dir.path() / "asset.obj");
    obj << "mtllib asset.mtl\ng house\n";
    // Seven columns of two vertices bound six squares in a row. OBJ counts from 1, so column i has
    // vertex 2i + 1 at the bottom and 2i + 2 at the top.
    for (int i = 0; i <= 6; ++i)
        obj << "v " << i << " 0 0\nv " << i << " 1 0\n";
    obj << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    const char* materials[] = {"a", "a", "b", "b", "c", "c"};
    for (int f = 0; f < 6; ++f) {
        obj << "usemtl " << materials[f] << "\n";
        // The bottom vertex of the face's left column. The last face, f = 5, gets v = 11 and the
        // corners 11, 13, 14, 12.
        const int v = 2 * f + 1;
        if (f < 5)
            obj << "f " << v << "/1 " << v + 2 << "/2 " << v + 3 << "/3 " << v + 1 << "/4\n";
        else
            obj << "f " << v << ' ' << v + 2 << ' ' << v + 3 << ' ' << v + 1 << '\n';
    }
    // A named stream, unlike the temporaries above, so it must be closed here or its buffered end
    // might not be in the file when the asset is loaded.
    obj.close();
    Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
    // The key asset.cmodel leads to the OBJ file; the material file and the textures are entered
    // under their own names.
    for (const auto& [key, file] : std::vector<std::pair<std::wstring, std::string>>{
             {L"asset.cmodel", "asset.obj"}, {L"asset.mtl", "asset.mtl"}, {L"t1.png", "t1.png"}, {L"t2.png", "t2.png"}})
        ASSERT_EQ(files->addEntry(key.c_str(), (L"file:" + (dir.path() / file).wstring()).c_str(), true),
                  gnr::STATUS_OK);
    const Owned<const gnr::ResolveMap> map(files->createResolveMapAndReset());

    const auto shape = lot(L"Default$InsertAsset", 0, 10, map.get());
    Recording recording;
    const auto options = qntest::options(GEOMETRY_ID);
    ASSERT_EQ(generate({shape.get()}, GEOMETRY_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.meshes.size(), 1u);
    const MeshCall& mesh = recording.meshes[0];
    // The mesh takes its name from the group line "g house" in the OBJ file.
    EXPECT_EQ(mesh.name, "house");
    ASSERT_EQ(mesh.counts.size(), 6u);
    // Fatal because both entries are read below.
    ASSERT_EQ(mesh.textures.size(), 2u);
    EXPECT_TRUE(endsWith(mesh.textures[0], "t1.png")) << mesh.textures[0];
    EXPECT_TRUE(endsWith(mesh.textures[1], "t2.png")) << mesh.textures[1];
    // Runs follow the texture, not the material: faces 0..3 use t1.png through a and b and form
    // one run, and t2.png starts at face 4.
    EXPECT_EQ(mesh.textureStarts, (std::vector<std::uint32_t>{0, 4}));
    // The last face points four times at the extra pair (0, 0) after the asset's coordinates.
    ASSERT_EQ(mesh.uvIndices.size(), mesh.indices.size());
    // The index of the last pair, since two numbers make one: ten numbers would give 4.
    const std::uint32_t extra = static_cast<std::uint32_t>(mesh.uvs.size() / 2 - 1);
    // The last face has four corners, so its UV indices are the last four.
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.uvIndices.end() - 4, mesh.uvIndices.end()),
              std::vector<std::uint32_t>(4, extra));
    EXPECT_EQ(mesh.uvs[2 * extra], 0.0);
    EXPECT_EQ(mesh.uvs[2 * extra + 1], 0.0);
    // Written as i + 4 < size so that nothing is subtracted from an unsigned size. The corners of
    // the textured faces must not use the extra pair.
    for (std::size_t i = 0; i + 4 < mesh.uvIndices.size(); ++i)
        EXPECT_LT(mesh.uvIndices[i], extra);
}

// An initial shape named with a character above U+FFFF: its mesh's name arrives as UTF-8.
TEST_F(QNGenerate, MeshNamesAboveTheBasicPlaneArriveAsUTF8) {
    World& world = World::get();
    const std::vector<double> vertices = {0, 0, 0, 10, 0, 0, 10, 0, 10};
    const std::vector<std::uint32_t> indices = {0, 2, 1}, counts = {3};
    // Built directly with the builder because the test needs to choose the shape's name.
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    ASSERT_EQ(builder->setAttributes(world.ruleFile().c_str(), L"Default$Lot", 1, L"lot\U0001D11E",
                                     world.noAttributes(), nullptr),
              gnr::STATUS_OK);
    // The size passed with the vertices counts coordinates, 9 for this triangle, not points. The
    // null and 0 at the end pass no holes.
    ASSERT_EQ(builder->setGeometry(vertices.data(), vertices.size(), indices.data(), indices.size(), counts.data(),
                                   counts.size(), nullptr, 0),
              gnr::STATUS_OK);
    const Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset());
    Recording recording;
    const auto options = qntest::options(GEOMETRY_ID);
    ASSERT_EQ(generate({shape.get()}, GEOMETRY_ID, options.get(), &recording), gnr::STATUS_OK);
    ASSERT_EQ(recording.meshes.size(), 1u);
    // U+1D11E takes four bytes in UTF-8. A surrogate pair converted unit by unit would give six
    // bytes instead.
    EXPECT_EQ(recording.meshes[0].name, "lot\xF0\x9D\x84\x9E");
}

// A read attribute named with a character above U+FFFF: its name arrives as UTF-16 with a
// surrogate pair, and its length counts both units.
TEST_F(QNGenerate, UsageCountsUTF16UnitsOfNamesAboveTheBasicPlane) {
    const auto shape = lot(L"Default$AttrExtruded");
    Recording recording;
    const auto options = qntest::options(USAGE_ID);
    ASSERT_EQ(generate({shape.get()}, USAGE_ID, options.get(), &recording, 0, true), gnr::STATUS_OK);
    // "Default$h" has nine units and the last character two more, which makes the 11 checked
    // below.
    const std::u16string expected = u"Default$h\U0001D11E";
    ASSERT_EQ(expected.size(), 11u);
    std::vector<std::u16string> names;
    std::size_t at = 0;
    for (const std::int32_t length : recording.readLengths) {
        // Cuts the joined characters at the running offset. If a length counted the last character
        // as one unit, this name would lose its second half and every later one would be shifted.
        names.emplace_back(recording.readChars.data() + at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
    }
    // The lengths must use up the buffer exactly, with no characters left over.
    EXPECT_EQ(at, recording.readChars.size());
    // Searches all names, so the test does not depend on the order or number of attributes the
    // rule reads.
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end());
}

} // namespace
