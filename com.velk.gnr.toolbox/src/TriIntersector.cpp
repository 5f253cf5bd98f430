/*
 * Keeps the triangulated parts and box of each model and changes them only through queued
 * commands. The public operations resolve the handle to its id, prepare any mesh in the calling
 * thread and push a command; nothing is visible in the entries until processQueue runs the queue
 * under the data lock. Each command checks the id again, because an earlier command may have
 * disposed the handle meanwhile. Entries are keyed by id and not by handle value, so a record's
 * data cannot be reached through another record's id.
 */
#include "TriIntersector.h"

#include "util/Mesh.h"
#include "util/TriangleMesh.h"
#include "util/Triangulator.h"

#include <utility>

namespace toolbox {

namespace {

std::vector<float> positionsOf(const util::Mesh& mesh) {
    std::vector<float> out;
    out.reserve(3 * mesh.vertices.size());
    for (const Vector3f& v : mesh.vertices) {
        out.push_back(v.x);
        out.push_back(v.y);
        out.push_back(v.z);
    }
    return out;
}

// Moves every vertex of the mesh by the offset, under the mesh's own lock.
void moveVertices(util::TriangleMesh& mesh, const Vector3f& offset) {
    std::lock_guard lock(mesh.mutex);
    std::vector<float>& v = mesh.vertices;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        v[i] += offset.x;
        v[i + 1] += offset.y;
        v[i + 2] += offset.z;
    }
}

} // namespace

// Adds a part whose mesh comes from the cache and may be shared with other parts, so its placement
// stays in the part's own transform.
class TriIntersector::AddEntryCommand final : public Command {
public:
    AddEntryCommand(std::uint64_t handle, std::uint64_t handleId, std::shared_ptr<util::TriangleMesh> mesh,
                    std::optional<Matrixf> transform)
        : Command(handle, handleId), mMesh(std::move(mesh)), mTransform(transform) {}

    void execute(TriIntersector& intersector) override {
        if (Registry::idOf(mHandle, &intersector) != mHandleId)
            return;
        // The first add or box command creates the entry here; createHandle itself makes none.
        Entry& entry = intersector.mEntries[mHandleId];
        const bool finite = !mTransform || finiteMatrix(*mTransform);
        // The mesh is moved out of the command, so a command can be executed only once. The finite
        // flag is fixed now and later relocations leave it as it is.
        entry.parts.push_back(std::make_unique<Part>(Part{std::move(mMesh), mTransform, finite}));
    }

private:
    std::shared_ptr<util::TriangleMesh> mMesh;
    std::optional<Matrixf> mTransform;
};

// A small mesh already moved into world coordinates: a part without a transform.
class TriIntersector::AddPretransEntryCommand final : public Command {
public:
    AddPretransEntryCommand(std::uint64_t handle, std::uint64_t handleId, std::shared_ptr<util::TriangleMesh> mesh,
                            bool finiteTransform)
        : Command(handle, handleId), mMesh(std::move(mesh)), mFiniteTransform(finiteTransform) {}

    void execute(TriIntersector& intersector) override {
        if (Registry::idOf(mHandle, &intersector) != mHandleId)
            return;
        Entry& entry = intersector.mEntries[mHandleId];
        entry.parts.push_back(std::make_unique<Part>(Part{std::move(mMesh), std::nullopt, mFiniteTransform}));
    }

private:
    std::shared_ptr<util::TriangleMesh> mMesh;
    bool mFiniteTransform;
};

class TriIntersector::SetOABBoxCommand final : public Command {
public:
    SetOABBoxCommand(std::uint64_t handle, std::uint64_t handleId, std::shared_ptr<util::TriangleMesh> box)
        : Command(handle, handleId), mBox(std::move(box)) {}

    void execute(TriIntersector& intersector) override {
        if (Registry::idOf(mHandle, &intersector) != mHandleId)
            return;
        // Replaces an earlier box and drops this entry's reference to it; the parts are not
        // affected.
        intersector.mEntries[mHandleId].box = std::move(mBox);
    }

private:
    std::shared_ptr<util::TriangleMesh> mBox;
};

class TriIntersector::RelocateCommand final : public Command {
public:
    RelocateCommand(std::uint64_t handle, std::uint64_t handleId, double dx, double dy, double dz)
        : Command(handle, handleId), mOffset{dx, dy, dz} {}

    void execute(TriIntersector& intersector) override {
        if (Registry::idOf(mHandle, &intersector) != mHandleId)
            return;
        // Looks up without inserting, so relocating a handle that has no parts or box yet leaves
        // no empty entry behind, and the move does not carry over to parts added later.
        const auto it = intersector.mEntries.find(mHandleId);
        if (it == intersector.mEntries.end())
            return;
        Entry& entry = it->second;
        const Vector3f offset{static_cast<float>(mOffset[0]), static_cast<float>(mOffset[1]),
                              static_cast<float>(mOffset[2])};
        if (entry.box)
            moveVertices(*entry.box, offset);
        for (const auto& part : entry.parts) {
            // Without a transform the vertices are the only record of the position. Such a mesh
            // was built for this part in addEntry and not taken from the cache, so moving its
            // vertices is right here.
            if (!part->transform) {
                moveVertices(*part->mesh, offset);
                continue;
            }
            // Translation after the part's own transform (Tr x T), in double; a shared cached
            // mesh is never touched.
            const double move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, mOffset[0], mOffset[1], mOffset[2], 1};
            Matrixf& t = *part->transform;
            // A separate result is needed because each element of t is read for several sums.
            Matrixf product;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    // Only the translation column changes for an affine t: for j = 3 and i = 0 the
                    // sum is t.m[12] + dx * t.m[15], so 5 with dx = 2 becomes 7. The other columns
                    // have 0 in their last element and keep their values.
                    double sum = 0;
                    for (int k = 0; k < 4; ++k)
                        sum += move[4 * k + i] * static_cast<double>(t.m[4 * j + k]);
                    product.m[4 * j + i] = static_cast<float>(sum);
                }
            }
            t = product;
        }
    }

private:
    double mOffset[3];
};

class TriIntersector::DisposeCommand final : public Command {
public:
    using Command::Command;

    void execute(TriIntersector& intersector) override {
        // The entry is erased only if the registry released this very record, so a second queued
        // dispose of the same handle does nothing.
        if (Registry::release(mHandle, &intersector, mHandleId))
            intersector.mEntries.erase(mHandleId);
    }
};

TriIntersector::TriIntersector() = default;

TriIntersector::~TriIntersector() {
    // Pending commands are dropped without being applied. The registry records go last, which ends
    // the association of all remaining handles with this object.
    mQueue.clear();
    mEntries.clear();
    Registry::releaseAll(this);
}

std::uint64_t TriIntersector::createHandle() {
    std::uint64_t id;
    {
        std::lock_guard lock(mHandleMutex);
        // Ids start at 1, which leaves 0 free as the answer for a handle this intersector does not
        // hold.
        id = mNextHandleId++;
    }
    return Registry::create(this, id);
}

void TriIntersector::addEntry(std::uint64_t handle, const util::Mesh& mesh, const float* transform,
                              util::Triangulator& triangulator) {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    if (handleId == 0)
        return;
    const Matrixf m = toMatrix(transform);
    // With 16 vertices the mesh is taken from the cache and the part keeps m; with 15 the vertices
    // are moved by m first and the part stores no transform. This choice decides how
    // RelocateCommand later moves the part.
    if (mesh.vertices.size() >= CACHED_VERTEX_COUNT) {
        queue(std::make_unique<AddEntryCommand>(handle, handleId, mCache.get(mesh), m));
        return;
    }
    std::vector<float> positions;
    positions.reserve(3 * mesh.vertices.size());
    for (const Vector3f& v : mesh.vertices) {
        const Vector3f p = transformAffine(m, v);
        positions.push_back(p.x);
        positions.push_back(p.y);
        positions.push_back(p.z);
    }
    // The part will not keep m, so whether it was finite has to be recorded now.
    queue(std::make_unique<AddPretransEntryCommand>(
        handle, handleId, triangulator.triangulateFace(mesh, std::move(positions), 1), finiteMatrix(m)));
}

void TriIntersector::setOABBox(std::uint64_t handle, const util::Mesh& box, util::Triangulator& triangulator) {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    if (handleId == 0)
        return;
    queue(std::make_unique<SetOABBoxCommand>(handle, handleId, triangulator.triangulateFace(box, positionsOf(box), 0)));
}

void TriIntersector::relocateHandle(std::uint64_t handle, double dx, double dy, double dz) {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    if (handleId != 0)
        queue(std::make_unique<RelocateCommand>(handle, handleId, dx, dy, dz));
}

void TriIntersector::dispose(std::uint64_t handle) {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    if (handleId != 0)
        queue(std::make_unique<DisposeCommand>(handle, handleId));
}

void TriIntersector::queue(std::unique_ptr<Command> command) {
    mQueue.push(std::move(command));
}

std::uint64_t TriIntersector::getQueueSize() const {
    return mQueue.size();
}

void TriIntersector::clearQueue() {
    // Discards only what is still waiting; changes already applied stay.
    mQueue.clear();
}

void TriIntersector::processQueue() {
    // Held for the whole run, because the commands change the entries without locking the map
    // themselves.
    std::lock_guard lock(mDataMutex);
    processCommands();
}

void TriIntersector::processCommands() {
    bool ran = false;
    try {
        // If a command throws, ran is still false, which is why the handler prunes by itself
        // before passing the exception on.
        ran = mQueue.runAll(*this);
    } catch (...) {
        // The commands applied before the failure may have released meshes.
        mCache.prune();
        throw;
    }
    if (ran)
        mCache.prune();
}

const TriIntersector::Entry* TriIntersector::entryOf(std::uint64_t handle) const {
    const std::uint64_t handleId = Registry::idOf(handle, this);
    if (handleId == 0)
        return nullptr;
    const auto it = mEntries.find(handleId);
    // Null also for a live handle whose first add or box command has not been applied. The pointer
    // refers into the map: other insertions leave it valid, but disposing this handle's entry ends
    // it.
    return it != mEntries.end() ? &it->second : nullptr;
}

const TriIntersector::Entry* TriIntersector::findEntry(std::uint64_t handle) const {
    return entryOf(handle);
}

} // namespace toolbox
