#pragma once

#include "CommandQueue.h"
#include "Geometry.h"
#include "HandleRegistry.h"

#include "toolbox/Toolbox.h"

#include "util/TriangleMeshCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace util {
class TriangleMesh;
}

namespace toolbox {

// The intersector: per handle id the model's box and its parts, no spatial index (every query
// names one handle). Changes are commands applied under the data lock; locks are always taken
// data, then queue, then cache (the handle registry's lock innermost), none of them recursive.
class TriIntersector final : public Intersector {
public:
    using HandleRecord = toolbox::HandleRecord<Intersector>;
    using Registry = HandleRegistry<Intersector>;

    // The mesh cache id kind of the intersector's triangle-mesh cache (with edge lists).
    static constexpr unsigned CACHE_KIND = 1;
    // Meshes of at least this many vertices are shared through the cache with their transform;
    // smaller ones are transformed into place.
    static constexpr std::size_t CACHED_VERTEX_COUNT = 16;

    // One triangulated mesh of a model, with its transform, or none when its vertices are in
    // world coordinates already.
    struct Part {
        std::shared_ptr<util::TriangleMesh> mesh;
        std::optional<Matrixf> transform;
        // False when the transform the part was added with (kept or already applied) is not
        // finite: the part lies nowhere, so its entry meets and fills no region.
        bool finiteTransform = true;
    };
    struct Entry {
        std::shared_ptr<util::TriangleMesh> box; // world coordinates; empty until a box is set
        std::vector<std::unique_ptr<Part>> parts;
    };

    // A queued change of one handle, made for the handle value and the id it had when queued; it
    // does nothing unless the intersector still holds that record when it is applied.
    class Command {
    public:
        Command(std::uint64_t handle, std::uint64_t handleId) : mHandle(handle), mHandleId(handleId) {}
        virtual ~Command() = default;
        virtual void execute(TriIntersector& intersector) = 0;

    protected:
        std::uint64_t mHandle;
        std::uint64_t mHandleId;
    };
    class AddEntryCommand;
    class AddPretransEntryCommand;
    class SetOABBoxCommand;
    class RelocateCommand;
    class DisposeCommand;

    TriIntersector();
    ~TriIntersector() override;

    std::uint64_t createHandle() override;
    void addEntry(std::uint64_t handle, const util::Mesh& mesh, const float* transform,
                  util::Triangulator& triangulator) override;
    void setOABBox(std::uint64_t handle, const util::Mesh& box, util::Triangulator& triangulator) override;
    void relocateHandle(std::uint64_t handle, double dx, double dy, double dz) override;
    void dispose(std::uint64_t handle) override;
    bool lassoIntersects(std::uint64_t handle, const float* matrix, const std::int32_t* viewport,
                         const std::int32_t* mask, std::int32_t maskWidth, std::int32_t maskHeight, std::int32_t maskX,
                         std::int32_t maskY) override;
    bool intersects(std::uint64_t handle, const float* matrix, bool fullyInside) override;
    SnapKind snap(std::uint64_t handle, const float* matrix, const float* origin, const float* direction, float* point,
                  float* corner1, float* corner2, float* corner3) override;
    bool getDistanceToHandle(std::uint64_t handle, const float* origin, const float* direction, float* distance,
                             float* normal) override;
    std::uint64_t getQueueSize() const override;
    void processQueue() override;
    void clearQueue() override;

    // Queues a command (every queuing operation goes through here).
    void queue(std::unique_ptr<Command> command);
    // The entry of a live handle of this intersector, or null; read only while no queue is applied.
    const Entry* findEntry(std::uint64_t handle) const;
    const util::TriangleMeshCache& getCache() const { return mCache; }

private:
    // Applies the queue and, when anything was taken, prunes the cache; the caller holds the data
    // lock.
    void processCommands();
    const Entry* entryOf(std::uint64_t handle) const;

    CommandQueue<Command> mQueue;
    std::map<std::uint64_t, Entry> mEntries;
    util::TriangleMeshCache mCache{CACHE_KIND};
    std::mutex mDataMutex;
    std::mutex mHandleMutex;
    std::uint64_t mNextHandleId = 1;
};

} // namespace toolbox
