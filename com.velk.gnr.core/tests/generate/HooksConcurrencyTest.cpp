// "/QN/addShapeTreeToRenderer": leaves encoded on the workers of the generation's executor
// (none, or four), calls into the render data from several threads at once.
#include "AppHooksTestSupport.h"
#include "GenerateContextSupport.h"

#include "material/MaterialAttributes.h"
#include "shapeview/ShapeImpl.h"

#include "gnrtest/LogRecorder.h"
#include "util/BuiltinMaterialKeys.h"
#include "util/Geometry.h"
#include "util/MaterialRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

using namespace interptest;
using hookstest::RecordingRenderData;

namespace {

std::uint64_t opacityKey() {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(util::BuiltinMaterialKeys::OPACITY)];
}

util::Material withOpacity(double opacity) {
    util::Material material;
    material.setFloat(opacityKey(), opacity);
    return material;
}

std::unique_ptr<util::Mesh> faceMesh(const std::string& name, std::size_t faces = 1) {
    std::vector<util::Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<util::Mesh::Polygon> f;
    for (std::size_t i = 0; i < faces; ++i)
        f.emplace_back(std::vector<std::uint32_t>{0, 1, 2, 3}, util::Vector3f{0, 0, 1});
    return std::make_unique<util::Mesh>(name, v, f);
}

std::unique_ptr<util::Mesh> edgeMesh(const std::string& name) {
    return std::make_unique<util::Mesh>(
        name, std::vector<util::Vector3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
        std::vector<util::Mesh::Polygon>{util::Mesh::Polygon(0, 1, {0, 0, 1}), util::Mesh::Polygon(1, 2, {0, 0, 1})},
        std::vector<util::Mesh::Polygon>{}, util::Material());
}

std::unique_ptr<util::Mesh> pointMesh(const std::string& name) {
    return std::make_unique<util::Mesh>(
        name, std::vector<util::Vector3f>{{0, 0, 0}, {1, 0, 0}}, std::vector<util::Mesh::Polygon>{},
        std::vector<util::Mesh::Polygon>{util::Mesh::Polygon(0u, {0, 1, 0}), util::Mesh::Polygon(1u, {0, 1, 0})},
        util::Material());
}

util::GeometryPtr geometryOf(std::vector<std::unique_ptr<util::Mesh>> meshes) {
    return util::GeometryPtr(new util::Geometry("g", std::move(meshes)));
}

template <class... M> util::GeometryPtr geometry(M... meshes) {
    std::vector<std::unique_ptr<util::Mesh>> list;
    (list.push_back(std::move(meshes)), ...);
    return geometryOf(std::move(list));
}

class Noop final : public util::ThreadedExecutor::Command {
public:
    bool execute() override { return true; }
};

// A tree of a root and leaves on the derivation context of an assembled rule file; a generate
// context with the worker count whose executor runs the request.
class HooksConcurrency : public testing::TestWithParam<std::size_t> {
protected:
    HooksConcurrency() : shapes(1) {
        core::defineBuiltinShader();
        addLot(rf);
        l = load(rf);
        l.context->worldOrigin = {0, 0, 0};
        tree = std::make_shared<core::ShapeTree>(l.context);
        core::GenerateOptions options;
        options.workerCount = GetParam();
        context = gentest::makeContext(shapes, options, shapes.cache.get());
        data.origin = origin;
        data.context = context.get();
        data.edgesSize = 0.1f;
        data.verticesSize = 0.2f;
    }

    core::Shape* addLeaf(util::GeometryPtr g) {
        core::Shape* leaf = tree->addShape(tree->root, std::make_unique<core::Shape>(*tree->root, true));
        leaf->geometry = std::move(g);
        leaf->scopeSize = {1, 1, 1};
        leaf->scopeTranslation = leaf->scopeRotation = leaf->pivotPosition = leaf->pivotRotation = {0, 0, 0};
        tree->leafShapes.push_back(leaf);
        return leaf;
    }

    void render() {
        const core::ShapeImpl view(*tree->root, l.context, tree);
        EXPECT_EQ(view.getBlindData(hookstest::commandKey(L"/QN/addShapeTreeToRenderer", &data)), nullptr);
    }

    std::vector<std::string> meshNames() {
        std::vector<std::string> names;
        for (const auto& e : data.entries)
            names.push_back(e.mesh);
        std::sort(names.begin(), names.end());
        return names;
    }

    gentest::InitialShapes shapes;
    srbasm::RuleFile rf;
    Loaded l;
    std::shared_ptr<core::ShapeTree> tree;
    std::unique_ptr<core::GenerateContextImpl> context;
    double origin[3] = {0, 0, 0};
    RecordingRenderData data;
};

TEST_P(HooksConcurrency, EveryLeafOnceThenOneBoxLast) {
    // More leaves than commands, so commands are refilled as they come back.
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        addLeaf(geometry(faceMesh("m" + std::to_string(i))));
        expected.push_back("m" + std::to_string(i));
    }
    std::sort(expected.begin(), expected.end());
    render();
    EXPECT_EQ(meshNames(), expected);
    EXPECT_TRUE(data.pickers.empty());
    ASSERT_EQ(data.boxes.size(), 1u);
    EXPECT_EQ(data.order.back(), "box");
    EXPECT_EQ(std::count(data.order.begin(), data.order.end(), "box"), 1);
    EXPECT_TRUE(context->getExecutor().isClear());
}

// A tree of a few small leaves is encoded on the calling thread; a large one goes to the workers.
// Requests of one generation share their commands and caches: each box is its own tree's.
TEST_P(HooksConcurrency, FewSmallLeavesStayOnTheCallingThread) {
    for (int i = 0; i < 3; ++i)
        addLeaf(geometry(faceMesh("m" + std::to_string(i))));
    render();
    EXPECT_EQ(data.entries.size(), 3u);
    EXPECT_EQ(data.threads, std::set<std::thread::id>{std::this_thread::get_id()});

    tree->leafShapes.clear();
    data.threads.clear();
    for (int i = 0; i < 40; ++i) {
        core::Shape* leaf = addLeaf(geometry(faceMesh("big" + std::to_string(i), 20)));
        leaf->scopeTranslation = {10, 0, 0};
    }
    render();
    EXPECT_EQ(data.entries.size(), 43u);
    if (GetParam() == 0)
        EXPECT_EQ(data.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    else
        EXPECT_EQ(data.threads.count(std::this_thread::get_id()), 0u);
    ASSERT_EQ(data.boxes.size(), 2u);
    // The unit scopes of the second tree only, 10 away from the first tree's: no union of both.
    for (int axis = 0; axis < 3; ++axis) {
        float lo = 1e30f, hi = -1e30f;
        for (const util::Vector3f& corner : data.boxes[1]) {
            const float c = axis == 0 ? corner.x : axis == 1 ? corner.y : corner.z;
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
        EXPECT_NEAR(hi - lo, 1.0f, 1e-4f) << axis;
    }
    EXPECT_NE(data.boxes[0], data.boxes[1]);
    EXPECT_TRUE(context->getExecutor().isClear());
}

TEST_P(HooksConcurrency, NoLeavesNoCallsNoExecutorCheck) {
    util::ThreadedExecutor& executor = context->getExecutor();
    if (executor.getWorkerCount() > 0) {
        // A finished command left in the output: only a check would discard it.
        executor.submit(new Noop, {nullptr});
        while (executor.getPendingCount(0) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    gnrtest::ScopedLogRecorder log;
    render();
    EXPECT_TRUE(data.order.empty());
    EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
    if (executor.getWorkerCount() == 0)
        return;

    // With a leaf the check runs, discards the leftover, logs and the request is still served.
    addLeaf(geometry(faceMesh("m")));
    render();
    EXPECT_EQ(log.lines(gnr::LOG_ERROR),
              std::vector<std::wstring>{L"ThreadExecutor was not in a clear state! Check for previous errors!"});
    EXPECT_EQ(meshNames(), std::vector<std::string>{"m"});
}

TEST_P(HooksConcurrency, MaterialRangesGiveOneEntryEachWithItsOwnMaterial) {
    auto mesh = faceMesh("ranges", 3);
    mesh->faceMaterials = {withOpacity(0.25), withOpacity(0.5), withOpacity(0.75)};
    mesh->faceMaterialStarts = {0, 1, 2};
    addLeaf(geometry(std::move(mesh)));
    render();
    ASSERT_EQ(data.entries.size(), 3u);
    std::vector<double> opacities;
    for (const auto& e : data.entries)
        opacities.push_back(*e.material.findFloat(opacityKey()));
    std::sort(opacities.begin(), opacities.end());
    EXPECT_EQ(opacities, (std::vector<double>{0.25, 0.5, 0.75}));
}

TEST_P(HooksConcurrency, EditFlagNamesSpecialAlphaAndAddsPickerEntries) {
    data.editModel = true;
    const core::Shape* faces = addLeaf(geometry(faceMesh("f")));
    addLeaf(geometry(edgeMesh("e")));
    addLeaf(geometry(pointMesh("p")));
    const core::Shape* faceless = addLeaf(geometry(edgeMesh("e2"), pointMesh("p2")));
    gnrtest::ScopedLogRecorder log;
    render();
    for (const auto& e : data.entries)
        EXPECT_EQ(e.materialName, L"/qn/specialAlpha") << e.mesh;
    // Edges as instances of "Cube", points of the marker: one entry per edge or point.
    EXPECT_EQ(meshNames(),
              (std::vector<std::string>{"Cube", "Cube", "Cube", "Cube", "Sphere", "Sphere", "Sphere", "Sphere", "f"}));
    std::vector<std::wstring> warnings = log.lines(gnr::LOG_WARNING);
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(warnings, (std::vector<std::wstring>{L"EncodeCmd::execute : edge geometries not supported yet!",
                                                   L"EncodeCmd::execute : vertex geometries not supported yet!"}));
    ASSERT_EQ(data.pickers.size(), 2u);
    std::sort(data.pickers.begin(), data.pickers.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(data.pickers[0].id, static_cast<std::uint32_t>(faces->id));
    EXPECT_EQ(data.pickers[0].meshes, std::vector<std::string>{"f"});
    EXPECT_EQ(data.pickers[1].id, static_cast<std::uint32_t>(faceless->id));
    EXPECT_TRUE(data.pickers[1].meshes.empty());
}

TEST_P(HooksConcurrency, TurnedScopeGivesTheAxisAlignedBoxOfItsCorners) {
    core::Shape* leaf = addLeaf(geometry(faceMesh("f")));
    leaf->scopeRotation = {0, 45, 0};
    leaf->scopeSize = {1, 2, 1};
    origin[0] = 1;
    render();
    ASSERT_EQ(data.boxes.size(), 1u);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const util::Vector3f& v : data.boxes[0]) {
        const float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    const float s = std::sqrt(0.5f);
    // Corners turned about y (x' = x cos - z sin, z' = x sin + z cos): x from -sin 45 to cos 45,
    // z from 0 to 2 sin 45, wider than the scope; the render frame moves by -origin.
    EXPECT_NEAR(lo[0], -s - 1.0f, 1e-5f);
    EXPECT_NEAR(hi[0], s - 1.0f, 1e-5f);
    EXPECT_NEAR(lo[1], 0.0f, 1e-5f);
    EXPECT_NEAR(hi[1], 2.0f, 1e-5f);
    EXPECT_NEAR(lo[2], 0.0f, 1e-5f);
    EXPECT_NEAR(hi[2], 2 * s, 1e-5f);
}

// Fails on the mesh of one leaf; the rest is drawn as usual.
class FailingRenderData final : public QNRenderData {
public:
    void addRenderMesh(const util::Mesh& mesh, const util::Material&, const util::Matrixf&,
                       util::Triangulator&) override {
        if (mesh.name == "bad")
            throw std::runtime_error("renderer refused");
        calls.fetch_add(1);
    }
    void addPickerEntry(std::uint32_t, const std::vector<const util::Mesh*>&, const util::Matrixf&) override {}
    void setIntersectorBox(const util::Mesh&) override { boxes.fetch_add(1); }
    std::atomic<int> calls{0};
    std::atomic<int> boxes{0};
};

TEST_P(HooksConcurrency, AFailingCallPropagatesAfterEveryCommandIsBack) {
    for (int i = 0; i < 100; ++i)
        addLeaf(geometry(faceMesh(i == 40 ? "bad" : "m")));
    FailingRenderData failing;
    failing.origin = origin;
    failing.context = context.get();
    const core::ShapeImpl view(*tree->root, l.context, tree);
    try {
        view.getBlindData(hookstest::commandKey(L"/QN/addShapeTreeToRenderer", &failing));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "renderer refused");
    }
    EXPECT_EQ(failing.boxes.load(), 0);
    // Nothing of the request is left in the executor: the next request is served in full.
    EXPECT_TRUE(context->getExecutor().isClear());
    render();
    EXPECT_EQ(data.entries.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Workers, HooksConcurrency, testing::Values(std::size_t{0}, std::size_t{4}));

} // namespace
