/*
 * Turns a start rule and some geometry into an initial shape, runs it through one encoder and
 * keeps what the encoder delivers for the test to inspect. World has to be running first, because
 * the shape builders take the rule file and the empty attribute map from it. A test then builds a
 * shape, completes the encoder's options, and passes both to generate with a callbacks object.
 * Recording copies the delivered arrays, as it outlives the calls, and hands out the renderer,
 * intersector and picker the test has plugged in. Both Recording and FakeRenderer can be told to
 * fail at a chosen call.
 */
#pragma once

// The application codecs' test world: the runtime started once per process from the plug-in
// directory, lots of the OBJ export rule file as initial shapes, encoder options completed from
// their defaults, callbacks that record every delivery and recording fakes of the renderer,
// picker and intersector.

#include "qn/IQNCallbacks.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrtest/OwnedObject.h"
#include "renderer/Renderer.h"
#include "toolbox/Toolbox.h"
#include "util/Mesh.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qntest {

namespace fs = std::filesystem;
using gnrtest::Owned;

inline const wchar_t* const GEOMETRY_ID = L"com.velk.gnr.codecs.qn.GeometryEncoder";
inline const wchar_t* const RENDER_ID = L"com.velk.gnr.codecs.qn.RenderEncoder";
inline const wchar_t* const SHAPETREE_ID = L"com.velk.gnr.codecs.qn.ShapeTreeEncoder";
inline const wchar_t* const ATTRIBUTES_ID = L"com.velk.gnr.codecs.qn.ShapeAttributesEncoder";
inline const wchar_t* const SHAPERENDER_ID = L"com.velk.gnr.codecs.qn.ShapeRenderEncoder";
inline const wchar_t* const USAGE_ID = L"com.velk.gnr.codecs.qn.AttributeUsageEncoder";

// Holds what the tests of one process share: the runtime, a private copy of the rule file and an
// empty attribute map. The private constructor leaves get() as the way to reach it.
class World {
public:
    static World& get() {
        // A function-local static is built on the first call, even with several threads calling,
        // and destroyed at normal process exit.
        static World world;
        return world;
    }
    bool running() const { return mRuntime != nullptr; }
    // Why the runtime is not running: the status gnr::init answered.
    std::string whyNotRunning() const {
        // mStatus is filled by gnr::init, so the text is meaningful only when running() is false.
        return "the runtime did not start: gnr::init answered status " + std::to_string(mStatus);
    }
    const std::wstring& ruleFile() const { return mRuleFile; }
    const gnr::AttributeMap* noAttributes() const { return mNoAttributes.get(); }

private:
    World() {
        // The process id keeps test processes running side by side out of each other's directory.
        // Process ids are reused, so whatever an earlier process left under the same name is
        // removed first.
        mDir = fs::temp_directory_path() / ("gnr-qn-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        // Without an error_code argument copy_file throws on failure, so a missing rule file shows
        // up here and not later as a failed generation.
        fs::copy_file(GNR_QN_RULES, mDir / "rules.srb");
        mRuleFile = L"file:" + (mDir / "rules.srb").wstring();
        const std::wstring plugins = fs::path(GNR_PLUGIN_DIR).wstring();
        const wchar_t* paths[] = {plugins.c_str()};
        // A null result leaves mRuntime empty, which is what running() reports; the constructor
        // itself does not fail.
        mRuntime.reset(gnr::init(paths, 1, gnr::LOG_WARNING, &mStatus));
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        mNoAttributes.reset(b->createAttributeMap());
    }
    ~World() {
        // The order matters: the attribute map goes before the runtime it was made under, and the
        // directory goes last, once the runtime no longer needs the rule file. The error_code
        // overload keeps a failed removal from throwing out of the destructor.
        mNoAttributes.reset();
        mRuntime.reset();
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    fs::path mDir;
    std::wstring mRuleFile;
    gnr::Status mStatus = gnr::STATUS_OK;
    Owned<const gnr::Object> mRuntime;
    Owned<const gnr::AttributeMap> mNoAttributes;
};

// A size x size quad in the plane y = 0 at x, derived by the start rule.
inline Owned<const gnr::InitialShape> lot(const std::wstring& startRule, double x = 0, double size = 10,
                                          const gnr::ResolveMap* resolveMap = nullptr) {
    World& world = World::get();
    // Four corners counted round the quad, three doubles each. The face visits them as 0, 3, 2, 1:
    // with size 10 the first edge is (0, 0, 10) and the next corner lies at (10, 0, 10), so the
    // normal points along +y and the lot faces up.
    const std::vector<double> vertices = {x, 0, 0, x + size, 0, 0, x + size, 0, size, x, 0, size};
    const std::vector<std::uint32_t> indices = {0, 3, 2, 1};
    const std::vector<std::uint32_t> counts = {4};
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one. A failure is therefore recorded and the helper carries on.
    EXPECT_EQ(builder->setAttributes(world.ruleFile().c_str(), startRule.c_str(), 1, L"lot", world.noAttributes(),
                                     resolveMap),
              gnr::STATUS_OK);
    EXPECT_EQ(builder->setGeometry(vertices.data(), vertices.size(), indices.data(), indices.size(), counts.data(),
                                   counts.size(), nullptr, 0),
              gnr::STATUS_OK);
    // The caller owns the returned shape and must keep it alive while generate uses the raw
    // pointer.
    return Owned<const gnr::InitialShape>(builder->createInitialShapeAndReset());
}

// A polygon soup as one initial shape of the start rule.
inline Owned<const gnr::InitialShape>
soup(const std::wstring& startRule, const std::vector<double>& vertices, const std::vector<std::uint32_t>& indices,
     const std::vector<std::uint32_t>& counts, const std::vector<std::uint32_t>& holes = {},
     const std::vector<double>& uvs = {}, const std::vector<std::uint32_t>& uvIndices = {}) {
    World& world = World::get();
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    EXPECT_EQ(
        builder->setAttributes(world.ruleFile().c_str(), startRule.c_str(), 1, L"soup", world.noAttributes(), nullptr),
        gnr::STATUS_OK);
    // The hole pointer is passed as null when there are no holes, since data() of an empty vector
    // need not be null.
    EXPECT_EQ(builder->setGeometry(vertices.data(), vertices.size(), indices.data(), indices.size(), counts.data(),
                                   counts.size(), holes.empty() ? nullptr : holes.data(), holes.size()),
              gnr::STATUS_OK);
    // The face counts are passed again for the UVs, so uvIndices has to hold one entry for each
    // face corner, in the same face order as indices: counts {4, 3} need seven entries.
    if (!uvs.empty()) {
        EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), uvIndices.data(), uvIndices.size(), counts.data(),
                                  counts.size(), 0),
                  gnr::STATUS_OK);
    }
    return Owned<const gnr::InitialShape>(builder->createInitialShapeAndReset());
}

using OptionEdit = std::function<void(gnr::AttributeMapBuilder&)>;

// The encoder's default options, then the edit.
inline Owned<const gnr::AttributeMap> options(const wchar_t* id, const OptionEdit& edit = {}) {
    // The defaults come from the encoder itself: an empty map is validated, and the result, now
    // holding the encoder's options, seeds a second builder that the edit can change.
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    EXPECT_NE(info, nullptr);
    // EXPECT_NE does not stop the function, so the null case has to leave here before info is
    // dereferenced.
    if (info == nullptr)
        return nullptr;
    Owned<gnr::AttributeMapBuilder> given(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> empty(given->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated), gnr::STATUS_OK);
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::createFromAttributeMap(validated));
    // The validated map arrives as a raw pointer owned by this function. It is released by hand,
    // and only after the builder has been made from it.
    validated->destroy();
    // Calling an empty std::function throws bad_function_call, so the default argument must be
    // tested for.
    if (edit)
        edit(*builder);
    return Owned<const gnr::AttributeMap>(builder->createAttributeMap());
}

// gnr::generate of the lots through one encoder, with the worker threads given and, when asked,
// the read attributes tracked.
inline gnr::Status generate(const std::vector<const gnr::InitialShape*>& shapes, const wchar_t* id,
                            const gnr::AttributeMap* encoderOptions, gnr::Callbacks* callbacks, int workers = 0,
                            bool trackReadAttributes = false) {
    // Encoder ids and option maps are parallel arrays, here one entry long to match the count of 1
    // passed below.
    const gnr::AttributeMap* optionPointers[] = {encoderOptions};
    const wchar_t* encoders[] = {id};
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setInt(L"numberWorkerThreads", workers);
    if (trackReadAttributes)
        b->setBool(L"trackReadAttributes", true);
    // The options map is a local that lives until gnr::generate has returned.
    const Owned<const gnr::AttributeMap> generateOptions(b->createAttributeMap());
    return gnr::generate(shapes.data(), shapes.size(), nullptr, encoders, 1, optionPointers, callbacks, nullptr,
                         nullptr, generateOptions.get());
}

// Output stream operations that swallow everything; open hands out handle 1.
template <class Base> class NullStreams : public gnrtest::NullOutputCallbacksOf<Base> {
public:
    // The status pointer defaults to null and is written only when given.
    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, gnr::SimpleOutputCallbacks::StringEncoding,
                       gnr::SimpleOutputCallbacks::OpenMode, gnr::Status* status = nullptr) override {
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return 1;
    }
};

// Plain output callbacks: not an IQNCallbacks.
using PlainCallbacks = NullStreams<gnr::SimpleOutputCallbacks>;

// One addMesh call with its arrays copied. coords holds three doubles per vertex and uvs two per
// UV, so four vertices with four UVs give 12 and 8 values. Arrays that were not delivered stay
// empty.
struct MeshCall {
    std::size_t index = 0;
    std::string name;
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<double> uvs;
    std::vector<std::uint32_t> uvIndices;
    std::vector<std::uint32_t> counts;
    std::vector<std::string> textures;
    std::vector<std::uint32_t> textureStarts;
    std::vector<std::uint32_t> holes;
};

// One addModel call. The handles are kept as plain numbers and own nothing.
struct ModelCall {
    std::size_t index;
    std::uint64_t render;
    std::uint64_t intersector;
    float bounds[6];
};

// One addShapeAttributes call. The field order must match the braced list in
// Recording::addShapeAttributes, which fills the struct by position.
struct AttributesCall {
    std::size_t index;
    std::int32_t id;
    std::vector<std::string> boolKeys;
    std::vector<std::uint8_t> bools;
    std::vector<std::string> floatKeys;
    std::vector<double> floats;
    std::vector<std::string> stringKeys;
    std::vector<std::string> strings;
};

// Records every delivery, in order ("event" names), under one lock.
class Recording : public NullStreams<IQNCallbacks> {
public:
    // The event text is the method's name and the initial shape index, as in "startGeometry 0", so
    // a test can compare the sequence of calls with plain strings.
    gnr::Status startGeometry(std::size_t index) override {
        std::lock_guard lock(mutex);
        events.push_back("startGeometry " + std::to_string(index));
        return gnr::STATUS_OK;
    }
    gnr::Status addMesh(std::size_t index, const char* name, const double* coords, std::uint32_t vertexCount,
                        const std::uint32_t* indices, std::uint32_t indexCount, const double* uvs,
                        std::uint32_t uvCount, const std::uint32_t* uvIndices, std::uint32_t uvIndexCount,
                        const std::uint32_t* counts, std::uint32_t faceCount, const char* const* textures,
                        std::uint32_t textureCount, const std::uint32_t* starts, std::uint32_t startCount,
                        const std::uint32_t* holes, std::uint32_t holeCount) override {
        std::lock_guard lock(mutex);
        events.push_back("addMesh " + std::to_string(index));
        MeshCall call;
        call.index = index;
        call.name = name;
        // vertexCount counts vertices, not doubles, hence the factor of 3.
        call.coords.assign(coords, coords + 3 * vertexCount);
        // The optional arrays are read only when their count is not zero, so a null pointer with a
        // zero count is accepted.
        if (indexCount)
            call.indices.assign(indices, indices + indexCount);
        if (uvCount)
            call.uvs.assign(uvs, uvs + 2 * uvCount);
        if (uvIndexCount)
            call.uvIndices.assign(uvIndices, uvIndices + uvIndexCount);
        if (faceCount)
            call.counts.assign(counts, counts + faceCount);
        // Each name is copied into a std::string, so the record does not depend on the encoder's
        // character buffers after the call.
        for (std::uint32_t i = 0; i < textureCount; ++i)
            call.textures.emplace_back(textures[i]);
        if (startCount)
            call.textureStarts.assign(starts, starts + startCount);
        if (holeCount)
            call.holes.assign(holes, holes + holeCount);
        meshes.push_back(std::move(call));
        // The test comes after the push, so the failing mesh is recorded too. With failMeshAt = 2
        // the first call answers OK, the second is stored and answers an error, and a third would
        // answer OK again.
        const gnr::Status status =
            failMeshAt != 0 && meshes.size() == failMeshAt ? gnr::STATUS_UNSPECIFIED_ERROR : gnr::STATUS_OK;
        return status;
    }
    gnr::Status addModel(std::size_t index, std::uint64_t render, std::uint64_t intersector,
                         const float* bounds) override {
        std::lock_guard lock(mutex);
        events.push_back("addModel " + std::to_string(index));
        ModelCall call{index, render, intersector, {}};
        // The source must hold six floats, since the count is fixed and not passed.
        std::copy(bounds, bounds + 6, call.bounds);
        models.push_back(call);
        return gnr::STATUS_OK;
    }
    gnr::Status addReadAttributes(std::size_t index, const std::vector<char16_t>& chars,
                                  const std::vector<std::int32_t>& lengths) override {
        std::lock_guard lock(mutex);
        events.push_back("addReadAttributes " + std::to_string(index));
        // Assigned, not appended: after several calls only the last delivery is kept, while events
        // still lists each one.
        readChars = chars;
        readLengths = lengths;
        return gnr::STATUS_OK;
    }
    gnr::Status addShapeTree(std::size_t index, const std::vector<std::int32_t>& attrDef,
                             const std::vector<std::int32_t>& offsets, const std::vector<std::int32_t>& shapeData,
                             const std::vector<std::int32_t>& indices, const std::vector<std::int32_t>& stringArrays,
                             const std::vector<double>& doubles, const std::vector<char16_t>& strings,
                             const std::vector<std::uint8_t>& bools) override {
        std::lock_guard lock(mutex);
        events.push_back("addShapeTree " + std::to_string(index));
        // As with the read attributes, a later tree replaces the earlier one, so a test of several
        // shapes sees the last tree delivered.
        tree.attrDef = attrDef;
        tree.offsets = offsets;
        tree.shapeData = shapeData;
        tree.indices = indices;
        tree.stringArrays = stringArrays;
        tree.doubleAttributes = doubles;
        tree.stringAttributes = strings;
        tree.boolAttributes = bools;
        return gnr::STATUS_OK;
    }
    gnr::Status setPickerHandle(std::size_t index, std::uint64_t handle) override {
        std::lock_guard lock(mutex);
        events.push_back("setPickerHandle " + std::to_string(index));
        pickerHandles.push_back(handle);
        return gnr::STATUS_OK;
    }
    gnr::Status addShapeAttributes(std::size_t index, std::int32_t id, const std::vector<std::string>& boolKeys,
                                   const std::vector<std::uint8_t>& bools, const std::vector<std::string>& floatKeys,
                                   const std::vector<double>& floats, const std::vector<std::string>& stringKeys,
                                   const std::vector<std::string>& strings) override {
        std::lock_guard lock(mutex);
        events.push_back("addShapeAttributes " + std::to_string(index));
        attributes.push_back({index, id, boolKeys, bools, floatKeys, floats, stringKeys, strings});
        return gnr::STATUS_OK;
    }
    gnr::Status setShapeRenderHandle(std::size_t index, std::uint64_t handle) override {
        std::lock_guard lock(mutex);
        events.push_back("setShapeRenderHandle " + std::to_string(index));
        shapeRenderHandles.push_back(handle);
        return gnr::STATUS_OK;
    }
    // The three getters return what the test has set, null by default, and take no lock. Set the
    // pointers before generating and keep the objects alive until it has returned; Recording does
    // not delete them.
    Renderer* getRenderer() override { return renderer; }
    Intersector* getIntersector() override { return intersector; }
    Picker* getPicker() override { return picker; }

    // Guards the records below while worker threads deliver. It is not recursive, so a recording
    // method must not call another one while holding it.
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<MeshCall> meshes;
    std::vector<ModelCall> models;
    std::vector<char16_t> readChars;
    std::vector<std::int32_t> readLengths;
    struct {
        std::vector<std::int32_t> attrDef, offsets, shapeData, indices, stringArrays;
        std::vector<double> doubleAttributes;
        std::vector<char16_t> stringAttributes;
        std::vector<std::uint8_t> boolAttributes;
    } tree;
    std::vector<std::uint64_t> pickerHandles;
    std::vector<AttributesCall> attributes;
    std::vector<std::uint64_t> shapeRenderHandles;
    std::size_t failMeshAt = 0; // addMesh fails for this call (1-based) when not 0
    Renderer* renderer = nullptr;
    Intersector* intersector = nullptr;
    Picker* picker = nullptr;
};

// A renderer that records handles and entries (transformed vertices) and draws nothing.
class FakeRenderer : public Renderer {
public:
    // Counting up before returning makes the first handle 1, so 0 can stand for "no handle" in a
    // test.
    std::uint64_t createHandle() override {
        std::lock_guard lock(mutex);
        return ++handles;
    }
    void addEntry(std::uint64_t handle, const util::Mesh& mesh, const util::Material&, const float* m,
                  std::uint64_t maxPreTransform, util::Triangulator&) override {
        std::lock_guard lock(mutex);
        // The call is counted before the throw, so a failing entry adds to entries but not to
        // entryHandles or points. With throwAtEntry = 2 the second call throws and a third is
        // recorded again. The lock_guard frees the mutex as the exception leaves.
        ++entries;
        if (throwAtEntry != 0 && entries == throwAtEntry)
            throw std::runtime_error("renderer full");
        entryHandles.push_back(handle);
        // Holds the value of the latest recorded entry only.
        maxPre = maxPreTransform;
        // The matrix is column-major with the translation in m[12] to m[14]; the bottom row is not
        // applied. An identity matrix with m[12] = 10 takes (1, 2, 3) to (11, 2, 3). Points of all
        // entries go into one list, with no mark of where an entry ends.
        for (const util::Vector3f& v : mesh.vertices)
            points.push_back({m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12],
                              m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                              m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]});
    }
    void setSpecialAlpha(float) override {}
    void disposeGroupEntries(std::uint64_t handle) override {
        std::lock_guard lock(mutex);
        // Disposal is only noted: the entries and points of the handle stay recorded, so a test
        // can check both.
        disposed.push_back(handle);
    }
    void relocateGroupEntries(std::uint64_t, float, float, float) override {}
    // Reports success without touching its arguments, so the two output pointers are left
    // unwritten.
    bool render(const std::uint64_t*, const std::uint32_t*, std::uint64_t, const RenderOptions&, const RenderContext&,
                int*, int*) override {
        return true;
    }
    const char* getLastError() override { return ""; }
    void processQueue(const RenderOptions&) override {}
    std::uint64_t getQueueSize() override { return 0; }
    void clearQueue() override {}
    void abort() override {}
    void getTextureNames(std::vector<std::int32_t>&) override {}
    void getBufferNames(std::vector<std::int32_t>&) override {}
    void getMaterialGroupCounts(std::vector<std::size_t>&) override {}

    // Guards the records below; tests read them directly, without it, once no thread is adding
    // entries.
    std::mutex mutex;
    std::uint64_t handles = 0;
    std::size_t entries = 0;
    std::size_t throwAtEntry = 0;
    std::uint64_t maxPre = 0;
    std::vector<std::uint64_t> entryHandles;
    std::vector<std::array<float, 3>> points;
    std::vector<std::uint64_t> disposed;
};

} // namespace qntest
