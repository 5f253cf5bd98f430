/*
 * Turns geometry changes into queued commands and applies them in order to the unit lists on the
 * GL thread, inside a captured GL state. addEntry prepares the mesh on the calling thread, so the
 * queue holds finished meshes with copies of material and matrix. Commands that carry a handle
 * value look it up when they are applied, since an earlier command may have disposed it. The
 * queue, the mesh cache and the handle registry have a mutex each; the unit lists and face totals
 * have none and belong to the GL thread.
 */
#include "glrenderer/GLRenderer.h"

#include "gl/GLCalls.h"
#include "gl/GLStartup.h"
#include "glstate/StateTracker.h"
#include "gltextures/TextureCache.h"
#include "util/BuiltinMaterialKeys.h"
#include "util/Mesh.h"
#include "util/MeshCacheIds.h"
#include "util/Triangulator.h"

#include <chrono>
#include <iostream>
#include <set>
#include <unordered_set>

namespace renderer {

namespace {

// The renderer's mesh id lives in cache slot 0 of a util::Mesh.
constexpr unsigned MESH_ID_KIND = 0;
constexpr float BATCH_SECONDS = 0.2f;
// The order in which applyDispose searches the lists for an emptied group. A handle records its
// units and groups but not the list, so the lists are tried until one gives the group up.
constexpr std::array<std::size_t, 9> REMOVAL_ORDER = {0, 1, 8, 2, 3, 5, 6, 4, 7};

// Membership makes a handle value usable: a record is inserted before its value is handed out and
// erased before it is deleted.
struct HandleRegistry {
    std::mutex mutex;
    std::unordered_set<RenderHandle*> live;
};

HandleRegistry& registry() {
    // Never destroyed: handles may be looked up while other statics go away at exit.
    static HandleRegistry* const instance = new HandleRegistry;
    return *instance;
}

// The seam's address is null unless a test defines it. The steady clock is not moved by changes of
// the system time, so batch times cannot jump.
double clockSeconds() {
    if (&testseams::rendererClockSeconds != nullptr)
        return testseams::rendererClockSeconds();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Copies the material and all 16 matrix values, because the caller's may be gone when the command
// runs. Its mesh reference keeps a cached mesh's use count above 1, so a purge before then leaves
// the mesh in the cache.
struct AddEntryCommand final : GLRenderer::Command {
    AddEntryCommand(std::uint64_t h, std::shared_ptr<GLMesh> m, const util::Material& mat, const float* matrix, int f)
        : handle(h), mesh(std::move(m)), material(mat), faces(f) {
        std::copy(matrix, matrix + 16, transformation.begin());
    }
    void apply(StateTracker& tracker, GLRenderer& renderer, const RenderOptions& options) override {
        RenderHandle* h = liveHandle(handle);
        if (!h || h->renderer != &renderer)
            return;
        renderer.applyAddEntry(tracker, options, *h, mesh, material, transformation.data(), faces);
    }
    std::uint64_t handle;
    std::shared_ptr<GLMesh> mesh;
    util::Material material;
    std::array<float, 16> transformation;
    int faces;
};

// Goes through the queue so that the new value takes effect in order with the additions around it.
struct SetSpecialAlphaCommand final : GLRenderer::Command {
    explicit SetSpecialAlphaCommand(float a) : alpha(a) {}
    void apply(StateTracker&, GLRenderer& renderer, const RenderOptions&) override {
        renderer.lists().specialAlpha = alpha;
    }
    float alpha;
};

// Additions of the handle queued earlier have been applied by the time this runs, so applyDispose
// finds their units in the record.
struct DisposeGroupEntriesCommand final : GLRenderer::Command {
    explicit DisposeGroupEntriesCommand(std::uint64_t h) : handle(h) {}
    void apply(StateTracker&, GLRenderer& renderer, const RenderOptions& options) override {
        RenderHandle* h = liveHandle(handle);
        if (!h || h->renderer != &renderer)
            return;
        renderer.applyDispose(options, h);
    }
    std::uint64_t handle;
};

// Moves what the handle holds when the command runs: with add, relocate, add in the queue, the
// second addition is not shifted. The handle value goes along to pick its entries out of each
// unit.
struct RelocateGroupEntriesCommand final : GLRenderer::Command {
    RelocateGroupEntriesCommand(std::uint64_t h, float x, float y, float z) : handle(h), dx(x), dy(y), dz(z) {}
    void apply(StateTracker&, GLRenderer& renderer, const RenderOptions&) override {
        RenderHandle* h = liveHandle(handle);
        if (!h || h->renderer != &renderer)
            return;
        for (const auto& [unit, held] : h->units)
            held.unit->relocateEntries(handle, dx, dy, dz);
    }
    std::uint64_t handle;
    float dx, dy, dz;
};

// Lets a batch run by render correct the totals taken before it. Outside render the bits are 0 and
// nothing changes. A negative count takes faces off: -12 with ENABLED and SELECTED lowers both
// totals by 12.
void addFaces(std::uint32_t bits, int faces, int& all, int& selected, int& selected2) {
    if (bits & Renderer::ENABLED)
        all += faces;
    if (bits & Renderer::SELECTED)
        selected += faces;
    if (bits & Renderer::SELECTED2)
        selected2 += faces;
}

} // namespace

RenderHandle* liveHandle(std::uint64_t handle) {
    if (handle == 0)
        return nullptr;
    auto* record = reinterpret_cast<RenderHandle*>(static_cast<std::uintptr_t>(handle));
    HandleRegistry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    // The address is merely compared until the set confirms it. The lock ends with the lookup and
    // does not keep the record alive afterwards.
    return r.live.count(record) ? record : nullptr;
}

GLRenderer::Command::~Command() = default;

GLRenderer::GLRenderer() = default;

GLRenderer::~GLRenderer() {
    const std::uint64_t queued = getQueueSize();
    if (queued != 0) {
        // After an abort, dropping commands is intended, so there is no warning.
        if (!mAborted.load())
            std::cerr << "GLRenderer::~GLRenderer"
                      << ": mQueue has size " << getQueueSize()
                      << ", going to delete entries - might leak internal resources." << std::endl;
        clearQueue();
    }
    // Handles still live (never disposed, or their dispose dropped) go with their renderer.
    std::vector<RenderHandle*> mine;
    {
        // Records leave the registry under the lock but are deleted after it, so freeing their
        // units does not hold up lookups. The unit lists still exist here, because members are
        // destroyed after the destructor's body.
        HandleRegistry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        for (auto it = r.live.begin(); it != r.live.end();) {
            if ((*it)->renderer == this) {
                mine.push_back(*it);
                it = r.live.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (RenderHandle* h : mine)
        delete h;
}

std::uint64_t GLRenderer::createHandle() {
    auto record = std::make_unique<RenderHandle>();
    record->renderer = this;
    HandleRegistry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    // The unique_ptr still owns the record here: if the insert throws, the record is freed and no
    // value gets out.
    r.live.insert(record.get());
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record.release()));
}

void GLRenderer::push(std::unique_ptr<Command> command) {
    const std::lock_guard<std::mutex> lock(mQueueMutex);
    mQueue.push_back(std::move(command));
}

std::shared_ptr<GLMesh> GLRenderer::acquireMesh(const util::Mesh& mesh, const util::Material& material,
                                                std::uint64_t threshold, util::Triangulator& triangulator) {
    const std::uint64_t vertices = mesh.vertices.size();
    if (vertices <= threshold)
        return std::make_shared<GLMesh>(triangulator.triangulateToTriangleMesh(mesh, material, UV_SLOT_COUNT), false);
    // Held through the triangulation too, so a second thread adding the same mesh waits and then
    // finds the first one's result.
    const std::lock_guard<std::mutex> lock(mMeshCacheMutex);
    util::MeshCacheIdGenerator& generator = util::meshCacheIdGenerator(MESH_ID_KIND);
    std::uint64_t candidate;
    {
        const std::lock_guard<std::mutex> g(generator.mutex);
        candidate = generator.next++;
    }
    // A result other than the candidate means that the mesh already carried an id.
    const std::uint64_t id = mesh.claimCacheId(MESH_ID_KIND, candidate);
    std::array<int, 10> flags{};
    util::Material::getUVSetTextureFlags(material, flags);
    // The id sits above ten flag bits, flag 0 in bit 9 and flag 9 in bit 0. Id 5 with flags 0 and
    // 9 set gives 5120 + 512 + 1 = 5633, so one mesh has a separate entry per combination of
    // texture channels.
    std::uint64_t key = id << 10;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i])
            key |= std::uint64_t{1} << (9 - i);
    }
    // An id claimed just now cannot be in the cache yet, so the lookup is skipped for it.
    if (id != candidate) {
        if (const auto found = mMeshCache.find(key); found != mMeshCache.end()) {
            const std::lock_guard<std::mutex> g(generator.mutex);
            // The unused number goes back if nobody drew another meanwhile. With candidate 7, next
            // is 8 and returns to 7; if it is already 9, someone holds 8 and 7 stays unused.
            if (generator.next == candidate + 1)
                generator.next = candidate;
            return found->second;
        }
    }
    auto made = std::make_shared<GLMesh>(triangulator.triangulateToTriangleMesh(mesh, material, UV_SLOT_COUNT), true);
    mMeshCache[key] = made;
    return made;
}

std::size_t GLRenderer::meshCacheSize() {
    const std::lock_guard<std::mutex> lock(mMeshCacheMutex);
    return mMeshCache.size();
}

void GLRenderer::addEntry(std::uint64_t handle, const util::Mesh& mesh, const util::Material& material,
                          const float* matrix, std::uint64_t maxNumberVerticesPreTransform,
                          util::Triangulator& triangulator) {
    if (mAborted.load())
        return;
    std::shared_ptr<GLMesh> glMesh = acquireMesh(mesh, material, maxNumberVerticesPreTransform, triangulator);
    // Faces are counted in the source mesh, so one that splits into several triangles counts once.
    // The handle is not checked here but when the command is applied.
    push(std::make_unique<AddEntryCommand>(handle, std::move(glMesh), material, matrix,
                                           static_cast<int>(mesh.faces.size())));
}

void GLRenderer::setSpecialAlpha(float alpha) {
    if (!mAborted.load())
        push(std::make_unique<SetSpecialAlphaCommand>(alpha));
}

void GLRenderer::disposeGroupEntries(std::uint64_t handle) {
    // After an abort nothing is queued, and the record stays registered until the renderer's
    // destructor collects it.
    if (!mAborted.load())
        push(std::make_unique<DisposeGroupEntriesCommand>(handle));
}

void GLRenderer::relocateGroupEntries(std::uint64_t handle, float dx, float dy, float dz) {
    if (!mAborted.load())
        push(std::make_unique<RelocateGroupEntriesCommand>(handle, dx, dy, dz));
}

void GLRenderer::applyAddEntry(StateTracker& tracker, const RenderOptions& options, RenderHandle& handle,
                               const std::shared_ptr<GLMesh>& mesh, const util::Material& material, const float* matrix,
                               int faces) {
    std::unique_ptr<RenderMaterial> rm = makeRenderMaterial(tracker, options, material);
    const util::BuiltinMaterialKeys& keys = util::BuiltinMaterialKeys::get(material.getOwnValues());
    const std::wstring* name = material.getStrings(keys[util::BuiltinMaterialKeys::NAME]);
    // The list is chosen while rm is still owned here, as the next line moves it away. A material
    // without a name passes an empty view.
    const std::size_t list = unitListFor(name ? std::wstring_view(*name) : std::wstring_view(), *rm);
    MaterialGroup* group = mLists.lists[list]->getMaterialGroup(std::move(rm));
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&handle));
    std::shared_ptr<GLRenderUnit> unit;
    try {
        // The entry gets the address of frameBits, not its value, because render changes the bits
        // from frame to frame.
        unit = group->addEntry(options, value, matrix, mesh, &handle.frameBits);
    } catch (...) {
        // A group made for this entry alone goes again.
        if (group->units().empty())
            mLists.lists[list]->removeMaterialGroup(group);
        throw;
    }
    // A second addition that lands in a unit already held leaves the map as it is, while its faces
    // still count.
    handle.units.try_emplace(unit.get(), RenderHandle::HeldUnit{unit, group});
    handle.faceCount += faces;
    addFaces(handle.frameBits, faces, mFaces, mSelectedFaces, mSelected2Faces);
}

// Works from the inside out: entries leave their units, empty units their groups, empty groups
// their list, and the record goes last because the steps before it read from it.
void GLRenderer::applyDispose(const RenderOptions& options, RenderHandle* handle) {
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    // A set, because several units of one handle may share a group, which must be handled once.
    std::set<MaterialGroup*> toCheck;
    for (const auto& [unit, held] : handle->units) {
        if (held.unit->disposeEntries(value))
            toCheck.insert(held.group);
    }
    for (MaterialGroup* group : toCheck) {
        if (!group->removeEmptyUnits(options))
            continue;
        for (std::size_t list : REMOVAL_ORDER) {
            if (mLists.lists[list]->removeMaterialGroup(group))
                break;
        }
    }
    addFaces(handle->frameBits, -handle->faceCount, mFaces, mSelectedFaces, mSelected2Faces);
    {
        HandleRegistry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.live.erase(handle);
    }
    delete handle;
}

std::size_t GLRenderer::runBatch(const RenderOptions& options) {
    // With nothing queued, no GL state is captured and no cache is purged.
    if (getQueueSize() == 0)
        return 0;
    StateTracker tracker;
    // The host's state is captured and then covered by a pushed record for the commands to change.
    // Restore must pop before it applies, so that the captured values are the ones sent back.
    tracker.captureCurrent();
    tracker.push();
    // Whatever a command does or throws, the host's state and the buffer targets are given back.
    struct Restore {
        StateTracker& tracker;
        ~Restore() {
            gl().BindBuffer(GL_ARRAY_BUFFER, 0);
            gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            tracker.pop();
            tracker.apply();
        }
    } restore{tracker};
    std::size_t applied = 0;
    float total = 0.0f;
    while (true) {
        std::unique_ptr<Command> command;
        {
            // The lock covers taking the command, not running it, so other threads can keep
            // adding. A command that throws has already left the queue and is not tried again.
            const std::lock_guard<std::mutex> lock(mQueueMutex);
            if (mQueue.empty())
                break;
            command = std::move(mQueue.front());
            mQueue.pop_front();
        }
        const double start = clockSeconds();
        command->apply(tracker, *this, options);
        // Destroyed before the clock is read, so the time to free it counts towards the budget.
        command.reset();
        total += static_cast<float>(clockSeconds() - start);
        ++applied;
        // Tested after each command, so a long one cannot block the queue for good. Commands of
        // 0.15 and 0.1 seconds both run, and the batch ends at 0.25.
        if (total >= BATCH_SECONDS)
            break;
    }
    if (applied > 0) {
        purgeUnusedTextures();
        const std::lock_guard<std::mutex> lock(mMeshCacheMutex);
        for (auto it = mMeshCache.begin(); it != mMeshCache.end();) {
            // A count of 1 means that the cache alone holds the mesh. The mutex keeps acquireMesh
            // from handing it out between this test and the erase.
            if (it->second.use_count() == 1)
                it = mMeshCache.erase(it);
            else
                ++it;
        }
    }
    return applied;
}

void GLRenderer::processQueue(const RenderOptions& options) {
    if (mAborted.load())
        return;
    // Comes before the batches, because commands may use entry points that GLEW loads.
    initGlew(mLastError);
    // Repeats until the queue is empty, including commands that arrive meanwhile; the host's state
    // is given back between batches.
    while (getQueueSize() != 0)
        runBatch(options);
}

std::uint64_t GLRenderer::getQueueSize() {
    const std::lock_guard<std::mutex> lock(mQueueMutex);
    return mQueue.size();
}

void GLRenderer::clearQueue() {
    std::deque<std::unique_ptr<Command>> dropped;
    {
        const std::lock_guard<std::mutex> lock(mQueueMutex);
        // Swapped out under the lock and destroyed after it, so freeing commands does not block
        // threads that add new ones.
        dropped.swap(mQueue);
    }
    while (!dropped.empty())
        dropped.pop_front();
}

void GLRenderer::abort() {
    // Set before the queue is cleared: in the other order, commands added between the two steps
    // would stay queued.
    mAborted.exchange(true);
    clearQueue();
}

void GLRenderer::getTextureNames(std::vector<std::int32_t>& names) {
    mLists.getTextureNames(names);
}

void GLRenderer::getBufferNames(std::vector<std::int32_t>& names) {
    mLists.getBufferNames(names);
}

void GLRenderer::getMaterialGroupCounts(std::vector<std::size_t>& counts) {
    // Index 0 is the opaque list and index 1 the transparent one; groups of the other lists are
    // not reported.
    counts.clear();
    counts.push_back(mLists.lists[OPAQUE_LIST]->groups().size());
    counts.push_back(mLists.lists[TRANSPARENT_LIST]->groups().size());
}

const char* GLRenderer::getLastError() {
    // Points into mLastError, so the text must be read or copied before the next render, which
    // clears it.
    return mLastError.empty() ? nullptr : mLastError.c_str();
}

} // namespace renderer

Renderer* Renderer::createRenderer() {
    // The caller owns the result and must delete it.
    return new renderer::GLRenderer();
}

Renderer* Renderer::getAssociatedRenderer(std::uint64_t handle) {
    const renderer::RenderHandle* record = renderer::liveHandle(handle);
    return record ? record->renderer : nullptr;
}
