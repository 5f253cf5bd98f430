/*
 * Finds the shapes of a handle that meet a pick region, or the distance from a ray to one shape.
 * Adding, moving and disposing only queue commands; processQueue() and the queries run them under
 * mDataMutex, so handles and octrees change there rather than in the caller's add or move. A
 * region query narrows the entries by octree cell and then by box before the exact mesh test. Each
 * handle has its own octree, and a map by id shares the same Pickable objects with it.
 */
#include "OctreePicker.h"

#include "PickRegion.h"
#include "RayMeshHit.h"

#include "util/Mesh.h"
#include "util/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace toolbox {

class OctreePicker::AddEntryCommand final : public Command {
public:
    AddEntryCommand(std::uint64_t handle, std::uint64_t handleId, std::int32_t id, const Matrixf& transform,
                    std::vector<std::shared_ptr<util::TriangleMesh>> meshes)
        : Command(handle, handleId), mId(id), mTransform(transform), mMeshes(std::move(meshes)) {}

    void execute(OctreePicker& picker) override {
        // The handle may have been disposed after this command was queued; its id then no longer
        // matches and the command does nothing.
        if (Registry::idOf(mHandle, &picker) != mHandleId)
            return;
        auto entry = std::make_shared<Pickable>();
        entry->id = mId;
        entry->transform = mTransform;
        // Moves the meshes out of the command, which can therefore run only once.
        entry->meshes = std::move(mMeshes);
        // The first entry added to a handle creates its record here, with the octree still null.
        HandleEntries& entries = picker.mHandles[mHandleId];
        if (!entries.octree)
            entries.octree = makeOctree();
        // The octree gets a copy of the pointer and the map takes the original afterwards, so both
        // refer to one Pickable and a later move shows in both.
        insertEntry(*entries.octree, worldBox(*entry), entry);
        // A replaced entry stays in the octree.
        entries.entries[mId] = std::move(entry);
    }

private:
    std::int32_t mId;
    Matrixf mTransform;
    std::vector<std::shared_ptr<util::TriangleMesh>> mMeshes;
};

class OctreePicker::RelocateCommand final : public Command {
public:
    RelocateCommand(std::uint64_t handle, std::uint64_t handleId, float dx, float dy, float dz)
        : Command(handle, handleId), mOffset{dx, dy, dz} {}

    void execute(OctreePicker& picker) override {
        if (Registry::idOf(mHandle, &picker) != mHandleId)
            return;
        const auto it = picker.mHandles.find(mHandleId);
        if (it == picker.mHandles.end())
            return;
        // AddEntryCommand sets the octree when it creates the record, so it is not null here.
        HandleEntries& entries = it->second;
        // The octree is built again from the cube every handle starts with.
        const std::vector<PickableOctree::Item> items = entries.octree->takeAllItems();
        std::unique_ptr<PickableOctree> octree = makeOctree();
        Matrixf move = Matrixf::identity();
        // Elements 12 to 14 hold the translation of a column-major matrix.
        move.m[12] = mOffset.x;
        move.m[13] = mOffset.y;
        move.m[14] = mOffset.z;
        for (const PickableOctree::Item& item : items) {
            Pickable& entry = *item.value;
            // Copied first, because the product is written over the matrix it reads.
            const Matrixf before = entry.transform;
            // The offset multiplies from the left, so it moves the entry along world axes,
            // whatever rotation or scale the transform has.
            Matrixf::multiply(entry.transform, move, before);
            // The box is computed again from the moved vertices, as the cell an entry belongs to
            // can change.
            insertEntry(*octree, worldBox(entry), item.value);
        }
        entries.octree = std::move(octree);
    }

private:
    Vector3f mOffset;
};

class OctreePicker::DisposeCommand final : public Command {
public:
    using Command::Command;

    void execute(OctreePicker& picker) override {
        if (!Registry::release(mHandle, &picker, mHandleId))
            return;
        const auto it = picker.mHandles.find(mHandleId);
        // A handle that received no entries has no record, and there is nothing to erase or prune.
        if (it == picker.mHandles.end())
            return;
        picker.mHandles.erase(it);
        // Has to follow the erase, when this handle's entries no longer hold their triangle
        // meshes.
        picker.mCache.prune();
    }
};

OctreePicker::OctreePicker() = default;

OctreePicker::~OctreePicker() {
    // Waiting commands are dropped without being run.
    mQueue.clear();
    mHandles.clear();
    Registry::releaseAll(this);
}

std::unique_ptr<PickableOctree> OctreePicker::makeOctree() {
    return std::make_unique<PickableOctree>(OCTREE_DEPTH, PickableOctree::Point{0, 0, 0}, OCTREE_HALF_SIZE);
}

PickableOctree::Box OctreePicker::worldBox(const Pickable& entry) {
    // Starts inverted so that the first vertex sets both ends; an entry without vertices keeps
    // these values.
    PickableOctree::Box box = {LARGEST_FLOAT,  LARGEST_FLOAT,  LARGEST_FLOAT,
                               -LARGEST_FLOAT, -LARGEST_FLOAT, -LARGEST_FLOAT};
    const Matrixf& m = entry.transform;
    for (const auto& mesh : entry.meshes) {
        const std::vector<float>& v = mesh->vertices;
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            const Vector3f p = transformAffine(m, {v[i], v[i + 1], v[i + 2]});
            const float c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                // Written so that a NaN coordinate reaches the box instead of being passed over.
                box[a] = c[a] < box[a] || std::isnan(c[a]) ? c[a] : box[a];
                box[3 + a] = c[a] > box[3 + a] || std::isnan(c[a]) ? c[a] : box[3 + a];
            }
        }
    }
    return box;
}

void OctreePicker::insertEntry(PickableOctree& octree, const PickableOctree::Box& box,
                               std::shared_ptr<Pickable> entry) {
    // One infinite or NaN coordinate is enough to send the entry to the root.
    const bool finite = std::all_of(box.begin(), box.end(), [](float c) { return std::isfinite(c); });
    if (!finite) {
        // Re-centring on such a box would leave the cube non-finite and rebuild the tree on every
        // later insert; the root keeps it for the exact tests.
        octree.insertIntoRoot(box, std::move(entry));
        return;
    }
    // Must come before the insert, so that the octree's cube covers the box when a cell is chosen.
    octree.ensureContains(box);
    octree.insert(box, std::move(entry));
}

std::uint64_t OctreePicker::createHandle() {
    std::uint64_t id;
    {
        // Ids have their own mutex, so creating a handle does not wait for a query that holds
        // mDataMutex.
        std::lock_guard lock(mHandleMutex);
        id = mNextHandleId++;
    }
    return Registry::create(this, id);
}

void OctreePicker::addEntry(std::uint64_t handle, std::uint32_t id, const std::vector<const util::Mesh*>& meshes,
                            const float* transform) {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    // An id of 0 means the handle does not belong to this picker, and the call has no effect.
    if (handleId == 0)
        return;
    std::vector<std::shared_ptr<util::TriangleMesh>> triangles;
    triangles.reserve(meshes.size());
    // The triangle meshes are fetched on the calling thread, outside the data lock, and the
    // command keeps those rather than the caller's pointers. A null mesh pointer is not allowed,
    // as it is dereferenced here.
    for (const util::Mesh* mesh : meshes)
        triangles.push_back(mCache.get(*mesh));
    queue(std::make_unique<AddEntryCommand>(handle, handleId, static_cast<std::int32_t>(id), toMatrix(transform),
                                            std::move(triangles)));
}

bool OctreePicker::relocateEntry(std::uint64_t handle, float dx, float dy, float dz) {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    if (handleId == 0)
        return false;
    queue(std::make_unique<RelocateCommand>(handle, handleId, dx, dy, dz));
    // True means the move was queued; it takes effect when the commands next run.
    return true;
}

bool OctreePicker::dispose(std::uint64_t handle) {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    if (handleId == 0)
        return false;
    queue(std::make_unique<DisposeCommand>(handle, handleId));
    return true;
}

void OctreePicker::queue(std::unique_ptr<Command> command) {
    mQueue.push(std::move(command));
}

std::uint64_t OctreePicker::getQueueSize() const {
    return mQueue.size();
}

void OctreePicker::clearQueue() {
    mQueue.clear();
}

void OctreePicker::processQueue() {
    std::lock_guard lock(mDataMutex);
    processCommands();
}

void OctreePicker::processCommands() {
    // Unlike the intersector, a run does not prune the cache: only a disposal does.
    mQueue.runAll(*this);
}

// Null both for a foreign handle and for a handle to which nothing has been added yet. The pointer
// refers into mHandles, so callers hold mDataMutex while they use it.
OctreePicker::HandleEntries* OctreePicker::entriesOf(std::uint64_t handle) {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    if (handleId == 0)
        return nullptr;
    const auto it = mHandles.find(handleId);
    return it != mHandles.end() ? &it->second : nullptr;
}

const OctreePicker::HandleEntries* OctreePicker::findEntries(std::uint64_t handle) const {
    // The cast only allows the call; entriesOf does not change the picker.
    return const_cast<OctreePicker*>(this)->entriesOf(handle);
}

std::int64_t OctreePicker::getIntersectingShapes(std::uint64_t handle, const float* corners, const float* clipMatrix,
                                                 bool fullyInside, std::int32_t* ids, std::uint64_t capacity) {
    std::lock_guard lock(mDataMutex);
    processCommands();
    const HandleEntries* entries = entriesOf(handle);
    if (entries == nullptr)
        return 0;
    const PickableOctree& octree = *entries->octree;
    const PickRegion region(corners);
    // The cells are cubes, so one half size h serves all three axes.
    const std::vector<std::size_t> nodes = octree.queryNodesWhere([&region](const PickableOctree::Point& c, float h) {
        return region.meetsBox({c[0], c[1], c[2]}, {h, h, h});
    });

    // Candidates: the entries whose boxes meet the region, in walk order.
    std::vector<const Pickable*> candidates;
    const auto isFinite = [](const PickableOctree::Box& b) {
        return std::all_of(b.begin(), b.end(), [](float c) { return std::isfinite(c); });
    };
    const auto consider = [&](const PickableOctree::Item& item) {
        const auto& b = item.box;
        // A box that is not finite cannot be compared with the region, so its entry goes straight
        // to the exact test.
        if (isFinite(b)) {
            // Turns minimum and maximum into centre and half size: 2 and 6 give 4 and 2.
            const Vector3f centre{(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
            const Vector3f half{(b[3] - b[0]) / 2, (b[4] - b[1]) / 2, (b[5] - b[2]) / 2};
            if (!region.meetsBox(centre, half))
                return;
        }
        candidates.push_back(item.value.get());
    };
    // Entries the cells could not place sit in the root; the exact test sees them whatever the
    // walk found.
    if (nodes.empty() || nodes.front() != 0) {
        for (const PickableOctree::Item& item : octree.getNode(std::size_t{0}).items) {
            if (!isFinite(item.box))
                candidates.push_back(item.value.get());
        }
    }
    for (std::size_t node : nodes) {
        for (const PickableOctree::Item& item : octree.getNode(node).items)
            consider(item);
    }

    // The exact test. The walk visits entries in space order, scattered in memory: each entry
    // and its mesh list are fetched ahead of their turn.
    const Matrixf clip = toMatrix(clipMatrix);
    std::vector<float> scratch;
    std::vector<std::int32_t> found;
    constexpr std::size_t AHEAD = 8;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Two stages: the entry 16 places ahead is fetched now, so that 8 steps later its meshes
        // pointer can be read without a wait to fetch the mesh list.
        if (i + 2 * AHEAD < candidates.size()) {
            const char* ahead = reinterpret_cast<const char*>(candidates[i + 2 * AHEAD]);
            __builtin_prefetch(ahead);
            // An entry can straddle cache lines, so its last byte is fetched as well as its first.
            __builtin_prefetch(ahead + sizeof(Pickable) - 1);
        }
        if (i + AHEAD < candidates.size())
            __builtin_prefetch(candidates[i + AHEAD]->meshes.data());
        if (pickableInRegion(*candidates[i], clip, fullyInside, scratch))
            found.push_back(candidates[i]->id);
    }

    const auto count = static_cast<std::int64_t>(found.size());
    // With too little room nothing is written to ids, and the negated count tells the caller the
    // size needed: 5 shapes found with a capacity of 3 return -5.
    if (found.size() > capacity)
        return -count;
    std::copy(found.begin(), found.end(), ids);
    return count;
}

bool OctreePicker::getDistanceToShape(std::uint64_t handle, std::int32_t id, const float* origin,
                                      const float* direction, float* distance, float* normal) {
    std::lock_guard lock(mDataMutex);
    processCommands();
    const HandleEntries* entries = entriesOf(handle);
    if (entries == nullptr)
        return false;
    // The map holds the newest entry for an id, so an entry it replaced is not measured.
    const auto it = entries->entries.find(id);
    if (it == entries->entries.end())
        return false;
    const Pickable& entry = *it->second;
    const Vector3f o{origin[0], origin[1], origin[2]};
    const Vector3f d{direction[0], direction[1], direction[2]};
    *distance = LARGEST_FLOAT;
    Vector3f bestNormal{0, 0, 0};
    bool hit = false;
    std::vector<float> scratch;
    for (const auto& mesh : entry.meshes) {
        float meshDistance = LARGEST_FLOAT;
        Vector3f meshNormal{0, 0, 0};
        // Without a normal array, null is passed down and no normal is requested from the mesh
        // test.
        if (!rayMeshNearestHit(*mesh, &entry.transform, o, d, meshDistance, normal != nullptr ? &meshNormal : nullptr,
                               scratch))
            continue;
        hit = true;
        // On equal distances the earlier mesh keeps its normal.
        if (meshDistance < *distance) {
            *distance = meshDistance;
            bestNormal = meshNormal;
        }
    }
    // Written on a miss too, as (0, 0, 0), with distance left at LARGEST_FLOAT; after an unknown
    // handle or id neither is touched.
    if (normal != nullptr) {
        normal[0] = bestNormal.x;
        normal[1] = bestNormal.y;
        normal[2] = bestNormal.z;
    }
    return hit;
}

} // namespace toolbox
