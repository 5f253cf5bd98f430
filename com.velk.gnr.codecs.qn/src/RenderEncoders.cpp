// The render encoder and the shape render encoder: the core draws through render-data objects
// on the encoder's stack, whose addresses travel in command keys.
#include "QNEncoders.h"
#include "QNFrame.h"

#include "qn/QNCodecs.h"

#include "gnrx/Shape.h"
#include "gnrx/ShapeIterator.h"
#include "renderer/Renderer.h"
#include "toolbox/Toolbox.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace qn {

namespace {

const std::vector<std::int32_t> ROOT_ONLY = {1};

// Gathers what the core draws for one initial shape. A handle is created on the first entry that
// needs it, so 0 means that nothing was added to that target. Each handle and the bounds have
// their own mutex, so these fields can be updated from several threads. The object sits on the
// stack of RenderEncoder::encode, and its address is valid just until that call ends.
class QNRenderDataImpl final : public QNRenderData {
public:
    QNRenderDataImpl(Renderer& renderer, Intersector* intersector, Picker* picker, std::int64_t maxPreTransform)
        : mRenderer(renderer), mIntersector(intersector), mPicker(picker), mMaxPreTransform(maxPreTransform) {}

    void addRenderMesh(const util::Mesh& mesh, const util::Material& material, const util::Matrixf& transformation,
                       util::Triangulator& triangulator) override {
        const float* t = transformation.m.data();
        // The handle lock is released before addEntry runs, so it covers the creation of the
        // handle and not the adding of entries.
        const std::uint64_t render =
            lazyHandle(mRenderHandleLock, mRenderHandle, [&] { return mRenderer.createHandle(); });
        mRenderer.addEntry(render, mesh, material, t, static_cast<std::uint64_t>(mMaxPreTransform), triangulator);
        growBounds(mesh, t);
        // Without an intersector the mesh is still drawn and still counts for the bounds.
        if (mIntersector != nullptr) {
            const std::uint64_t handle =
                lazyHandle(mIntersectorHandleLock, mIntersectorHandle, [&] { return mIntersector->createHandle(); });
            mIntersector->addEntry(handle, mesh, t, triangulator);
        }
    }

    void addPickerEntry(std::uint32_t shapeId, const std::vector<const util::Mesh*>& meshes,
                        const util::Matrixf& transformation) override {
        // The test comes before lazyHandle so that an empty mesh list creates no handle. The
        // picker is also null for every model that is not edited, which makes this call do nothing
        // there.
        if (meshes.empty() || mPicker == nullptr)
            return;
        const std::uint64_t handle =
            lazyHandle(mPickerHandleLock, mPickerHandle, [&] { return mPicker->createHandle(); });
        mPicker->addEntry(handle, shapeId, meshes, transformation.m.data());
    }

    void setIntersectorBox(const util::Mesh& box) override {
        const std::uint64_t handle = current(mIntersectorHandleLock, mIntersectorHandle);
        // The box applies to an existing intersector group: before the first addRenderMesh the
        // handle is 0 and the call has no effect. It uses the member triangulator, since no
        // caller's triangulator is passed in here.
        if (mIntersector != nullptr && handle != 0)
            mIntersector->setOABBox(handle, box, mTriangulator);
    }

    std::uint64_t renderHandle() { return current(mRenderHandleLock, mRenderHandle); }
    std::uint64_t intersectorHandle() { return current(mIntersectorHandleLock, mIntersectorHandle); }
    std::uint64_t pickerHandle() { return current(mPickerHandleLock, mPickerHandle); }

    // Writes six floats, the minimum x, y, z and then the maximum x, y, z. If no vertex was ever
    // added, the minimum is still the largest float and the maximum its negative.
    void bounds(float* out) {
        std::lock_guard<std::mutex> lock(mBoundsLock);
        std::copy(mMin, mMin + 3, out);
        std::copy(mMax, mMax + 3, out + 3);
    }

    // Queues the disposal of every handle made, so that nothing unreported stays behind.
    void disposeHandles() noexcept {
        // Runs inside the catch block of encode. The function is noexcept, so an exception leaving
        // it would end the program; it is swallowed here and encode rethrows the first one.
        // Handles equal to 0 were never created and are skipped.
        try {
            if (const std::uint64_t h = renderHandle())
                mRenderer.disposeGroupEntries(h);
            if (const std::uint64_t h = pickerHandle(); h != 0 && mPicker != nullptr)
                mPicker->dispose(h);
            if (const std::uint64_t h = intersectorHandle(); h != 0 && mIntersector != nullptr)
                mIntersector->dispose(h);
        } catch (...) {
            // The original failure is the one to report.
        }
    }

private:
    // Creation happens under the lock, so two threads that both find 0 cannot create two handles
    // and lose one of them.
    template <class Create> static std::uint64_t lazyHandle(std::mutex& lock, std::uint64_t& handle, Create&& create) {
        std::lock_guard<std::mutex> guard(lock);
        if (handle == 0)
            handle = create();
        return handle;
    }

    // Reads under the same lock that lazyHandle writes under, and returns 0 while no handle
    // exists.
    static std::uint64_t current(std::mutex& lock, const std::uint64_t& handle) {
        std::lock_guard<std::mutex> guard(lock);
        return handle;
    }

    void growBounds(const util::Mesh& mesh, const float* t) {
        if (mesh.vertices.empty())
            return;
        // The start box is inverted, largest float as minimum and its negative as maximum, so the
        // first vertex replaces both ends.
        float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::max()};
        float hi[3] = {-lo[0], -lo[1], -lo[2]};
        for (const util::Vector3f& v : mesh.vertices) {
            // The matrix is read column by column with the translation in t[12] to t[14]. An
            // identity matrix with t[12] = 10 moves vertex (1, 2, 3) to (11, 2, 3).
            const float p[3] = {t[0] * v.x + t[4] * v.y + t[8] * v.z + t[12],
                                t[1] * v.x + t[5] * v.y + t[9] * v.z + t[13],
                                t[2] * v.x + t[6] * v.y + t[10] * v.z + t[14]};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        // The mesh's own box is finished before the lock is taken, so other threads wait for six
        // comparisons and not for the whole vertex loop.
        std::lock_guard<std::mutex> lock(mBoundsLock);
        for (int k = 0; k < 3; ++k) {
            mMin[k] = std::min(mMin[k], lo[k]);
            mMax[k] = std::max(mMax[k], hi[k]);
        }
    }

    Renderer& mRenderer;
    std::uint64_t mRenderHandle = 0;
    float mMin[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::max()};
    float mMax[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                     -std::numeric_limits<float>::max()};
    Intersector* mIntersector;
    std::uint64_t mIntersectorHandle = 0;
    Picker* mPicker;
    std::uint64_t mPickerHandle = 0;
    util::Triangulator mTriangulator;
    std::int64_t mMaxPreTransform;
    std::mutex mRenderHandleLock;
    std::mutex mIntersectorHandleLock;
    std::mutex mPickerHandleLock;
    std::mutex mBoundsLock;
};

// The counterpart for ShapeRenderEncoder: one render handle, no picker, intersector or bounds. It
// has no mutex and shares one triangulator among its calls, so calls to addRenderMesh must not
// overlap.
class QNShapeRenderDataImpl final : public QNShapeRenderData {
public:
    QNShapeRenderDataImpl(Renderer& renderer, std::int64_t maxPreTransform)
        : mRenderer(renderer), mMaxPreTransform(maxPreTransform) {}

    void addRenderMesh(const util::Mesh& mesh, const util::Material& material,
                       const util::Matrixf& transformation) override {
        if (mRenderHandle == 0)
            mRenderHandle = mRenderer.createHandle();
        mRenderer.addEntry(mRenderHandle, mesh, material, transformation.m.data(),
                           static_cast<std::uint64_t>(mMaxPreTransform), mTriangulator);
    }

    std::uint64_t renderHandle() const { return mRenderHandle; }

    void disposeHandle() noexcept {
        try {
            if (mRenderHandle != 0)
                mRenderer.disposeGroupEntries(mRenderHandle);
        } catch (...) {
        }
    }

private:
    Renderer& mRenderer;
    std::uint64_t mRenderHandle = 0;
    util::Triangulator mTriangulator;
    std::int64_t mMaxPreTransform;
};

// True when the int array under the key contains the index: with {0, 2}, index 2 is listed and
// index 1 is not. A missing key gives null and therefore false, before any pointer arithmetic.
bool listed(const gnr::AttributeMap& options, const wchar_t* key, std::size_t initialShapeIndex) {
    std::size_t count = 0;
    const std::int32_t* values = options.getIntArray(key, &count);
    const auto index = static_cast<std::int32_t>(initialShapeIndex);
    return values != nullptr && std::find(values, values + count, index) != values + count;
}

} // namespace

void RenderEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    const gnr::AttributeMap& options = *getOptions();
    const double* origin = readOrigin(options);
    if (origin == nullptr)
        throw std::runtime_error("RenderEncoder::encode() : failed to get origin.");
    const bool editModel = listed(options, L"editModels", initialShapeIndex);
    IQNCallbacks& callbacks =
        qnCallbacks(getCallbacks(), "RenderEncoder::encode() : unsupported Callbacks implementation.");
    Renderer* renderer = callbacks.getRenderer();
    if (renderer == nullptr)
        failWithId("%s : encode() : invalid renderer!", getID());
    Picker* picker = callbacks.getPicker();
    // A picker is required just for edited models; the others are encoded without one.
    if (editModel && picker == nullptr)
        failWithId("%s : encode() : invalid picker!", getID());
    const std::int64_t maxPreTransform = options.getInt(L"maxNumberVerticesPreTransform");
    const auto verticesSize = static_cast<float>(options.getFloat(L"verticesSize"));
    const auto edgesSize = static_cast<float>(options.getFloat(L"edgesSize"));
    Intersector* intersector = callbacks.getIntersector();

    // Passing null for a model that is not edited is what turns addPickerEntry off.
    QNRenderDataImpl data(*renderer, intersector, editModel ? picker : nullptr, maxPreTransform);
    data.origin = origin;
    data.edgesSize = edgesSize;
    data.verticesSize = verticesSize;
    data.editModel = editModel;
    data.context = &context;

    // The guard covers the creation alone. With errorHandling 2 a failure there ends the step with
    // nothing delivered, while an exception from getBlindData below still reaches the caller.
    const std::shared_ptr<gnrx::SelectedShapesIterator> shapes = createGuarded(
        options, [&] { return gnrx::SelectedShapesIterator::create(context, initialShapeIndex, ROOT_ONLY); });
    if (!shapes)
        return;
    // The key holds the address of data as text, so data has to stay alive and in place until
    // getBlindData returns.
    const std::wstring key = commandKey(L"/QN/addShapeTreeToRenderer", &data);
    try {
        // The returned value is dropped, because the results arrive in data through its add
        // methods.
        if (const std::shared_ptr<gnrx::Shape> root = shapes->getNext())
            root->getBlindData(key);
        const std::uint64_t renderHandle = data.renderHandle();
        // A render handle of 0 means that no mesh was added, so there is no model to report.
        if (renderHandle == 0)
            return;
        float bounds[6];
        data.bounds(bounds);
        callbacks.addModel(initialShapeIndex, renderHandle, data.intersectorHandle(), bounds);
    } catch (...) {
        // Handles made before the failure were not taken over by the callbacks, so they are
        // disposed before the exception goes on. This also covers a failure in addModel itself.
        data.disposeHandles();
        throw;
    }
    // This stands after the try block because the model has been delivered by now: a failure here
    // must not dispose the handles that addModel received.
    if (const std::uint64_t pickerHandle = data.pickerHandle(); editModel && pickerHandle != 0)
        callbacks.setPickerHandle(initialShapeIndex, pickerHandle);
}

void ShapeRenderEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    IQNCallbacks& callbacks =
        qnCallbacks(getCallbacks(), "ShapeRenderEncoder::encode() : unsupported Callbacks implementation.");
    const gnr::AttributeMap& options = *getOptions();
    // The ids are read before origin and renderer, so with several bad options the shapeIDs error
    // is the one reported.
    const std::vector<std::int32_t> shapeIds = shapeIdSegment(options, getID(), initialShapeIndex);
    const double* origin = readOrigin(options);
    if (origin == nullptr)
        throw std::runtime_error("ShapeRenderEncoder::encode() : failed to get origin.");
    Renderer* renderer = callbacks.getRenderer();
    if (renderer == nullptr)
        failWithId("%s : encode() : invalid renderer!", getID());

    QNShapeRenderDataImpl data(*renderer, options.getInt(L"maxNumberVerticesPreTransform"));
    data.origin = origin;
    data.trimPlanesSize = static_cast<float>(options.getFloat(L"trimPlanesSize"));
    data.pivotSize = static_cast<float>(options.getFloat(L"pivotSize"));
    data.matBitMask = options.getInt(L"matBitMask");
    // This points to the local vector, which has to outlive the getBlindData call just as data
    // does.
    data.shapeIds = &shapeIds;

    const std::shared_ptr<gnrx::LeafIterator> leaves =
        createGuarded(options, [&] { return gnrx::LeafIterator::create(context, initialShapeIndex); });
    if (!leaves)
        return;
    const std::wstring key = commandKey(L"/QN/addShapesToRenderer", &data);
    try {
        // One leaf is enough to evaluate the key once; the wanted shapes are named by
        // data.shapeIds and not by the iterator.
        if (const std::shared_ptr<gnrx::Shape> leaf = leaves->getNext())
            leaf->getBlindData(key);
    } catch (...) {
        data.disposeHandle();
        throw;
    }
    // As with the model above, a handle of 0 reports nothing, and a failure of this call no longer
    // disposes the handle.
    if (data.renderHandle() != 0)
        callbacks.setShapeRenderHandle(initialShapeIndex, data.renderHandle());
}

} // namespace qn
