#pragma once

#include "CommandQueue.h"
#include "Geometry.h"
#include "HandleRegistry.h"

#include "toolbox/Toolbox.h"

#include "util/BBoxOctree.h"
#include "util/TriangleMeshCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace util {
class TriangleMesh;
}

namespace toolbox {

// One picker entry: the caller's id (the shape's id in its shape tree), the transform placing its
// meshes in world space and the meshes' triangles in their own coordinates. Shared by the
// handle's octree and its entry map.
struct Pickable {
    std::int32_t id = 0;
    Matrixf transform;
    std::vector<std::shared_ptr<util::TriangleMesh>> meshes;
};

using PickableOctree = util::BBoxOctree<std::shared_ptr<Pickable>, float>;

// The picker: per handle id an octree of entries under their world boxes and a map from entry id
// to entry. Changes are commands applied under the data lock; locks are always taken data, then
// queue, then cache (the handle registry's lock innermost), none of them recursive.
class OctreePicker final : public Picker {
public:
    using HandleRecord = toolbox::HandleRecord<Picker>;
    using Registry = HandleRegistry<Picker>;

    // The octree every handle starts with, and starts again with after a relocation.
    static constexpr std::uint32_t OCTREE_DEPTH = 5;
    static constexpr float OCTREE_HALF_SIZE = 10.0f;
    // The mesh cache id kind of the picker's triangle-mesh cache (no edge lists).
    static constexpr unsigned CACHE_KIND = 4;

    struct HandleEntries {
        std::unique_ptr<PickableOctree> octree;
        std::map<std::int32_t, std::shared_ptr<Pickable>> entries;
    };

    // A queued change of one handle, made for the handle value and the id it had when queued; it
    // does nothing unless the picker still holds that record when it is applied.
    class Command {
    public:
        Command(std::uint64_t handle, std::uint64_t handleId) : mHandle(handle), mHandleId(handleId) {}
        virtual ~Command() = default;
        virtual void execute(OctreePicker& picker) = 0;

    protected:
        std::uint64_t mHandle;
        std::uint64_t mHandleId;
    };
    class AddEntryCommand;
    class RelocateCommand;
    class DisposeCommand;

    OctreePicker();
    ~OctreePicker() override;

    std::uint64_t createHandle() override;
    void addEntry(std::uint64_t handle, std::uint32_t id, const std::vector<const util::Mesh*>& meshes,
                  const float* transform) override;
    bool relocateEntry(std::uint64_t handle, float dx, float dy, float dz) override;
    bool dispose(std::uint64_t handle) override;
    std::uint64_t getQueueSize() const override;
    void clearQueue() override;
    void processQueue() override;
    std::int64_t getIntersectingShapes(std::uint64_t handle, const float* corners, const float* clipMatrix,
                                       bool fullyInside, std::int32_t* ids, std::uint64_t capacity) override;
    bool getDistanceToShape(std::uint64_t handle, std::int32_t id, const float* origin, const float* direction,
                            float* distance, float* normal) override;

    // Queues a command (every queuing operation goes through here).
    void queue(std::unique_ptr<Command> command);
    // The entries of a live handle of this picker, or null; read only while no queue is applied.
    const HandleEntries* findEntries(std::uint64_t handle) const;
    const util::TriangleMeshCache& getCache() const { return mCache; }

    // The entry's world box (min x, y, z, max x, y, z): every vertex through the transform's first
    // three rows, from (3.4028235e38, ...) and (-3.4028235e38, ...).
    static PickableOctree::Box worldBox(const Pickable& entry);
    // Makes the octree hold the box and inserts the entry under it; a box with a NaN or infinite
    // coordinate goes into the root node and leaves the cube alone.
    static void insertEntry(PickableOctree& octree, const PickableOctree::Box& box, std::shared_ptr<Pickable> entry);
    static std::unique_ptr<PickableOctree> makeOctree();

private:
    // Applies the queue; the caller holds the data lock.
    void processCommands();
    HandleEntries* entriesOf(std::uint64_t handle);

    std::mutex mHandleMutex;
    std::uint64_t mNextHandleId = 1;
    std::mutex mDataMutex;
    CommandQueue<Command> mQueue;
    util::TriangleMeshCache mCache{CACHE_KIND};
    std::map<std::uint64_t, HandleEntries> mHandles;
};

} // namespace toolbox
