/*
 * Keeps the objects, nodes, meshes, materials and layers a caller builds in a store owned by the
 * calling thread, and writes one object with what it refers to as a file. Create calls put an
 * entry into the store and return its number dressed as a pointer; the other calls look the entry
 * up again by number and type, so a handle is never dereferenced. Entries refer to each other by
 * number too, which is resolved when the file is written. The write checks the materials first,
 * then fills a temporary file and renames it onto the target.
 */
#include "vueexport/VueExport.h"

#include "Store.h"

#include "util/base/StringConversion.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace vueexport {

// Built at a thread's first call and destroyed when the thread ends, so a handle means something
// only on the thread that made it.
Store& threadStore() {
    thread_local Store store;
    return store;
}

namespace {

// Starts at 1 because 0 would be a null handle, which the create calls return on failure. Shared
// by the threads and not reset by VXPFreeAll, so a stale or foreign number doesn't match a newer
// entry.
constinit std::atomic<std::uint64_t> nextHandle{1};

template <class H> std::uint64_t idOf(H handle) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
}

template <class H, class T> H add(T&& data) {
    // Relaxed order is enough: the number must be unique, but it publishes no data to other
    // threads.
    const std::uint64_t id = nextHandle.fetch_add(1, std::memory_order_relaxed);
    threadStore().entries.emplace(id, Entry(std::forward<T>(data)));
    return reinterpret_cast<H>(static_cast<std::uintptr_t>(id));
}

// Null when this thread's store has no such entry or the entry is of another type; callers turn
// that into VXP_ERROR_HANDLE or a null result.
template <class T, class H> T* find(H handle) {
    return threadStore().find<T>(idOf(handle));
}

// Runs a setter on the entry of the handle, or reports the handle.
template <class T, class H, class F> VXPResult update(H handle, F&& change) {
    T* data = find<T>(handle);
    if (data == nullptr)
        return VXP_ERROR_HANDLE;
    change(*data);
    return VXP_OK;
}

// Creates a new file `<stem>` + six random letters in the folder, with the mode a file the
// process creates gets (0666 less the umask, as the kernel applies it), so the renamed target has
// the mode of every other output. The descriptor, or -1 (errno set); `made` is its path.
int createUnique(const std::filesystem::path& folder, const std::string& stem, std::string& made) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> counter{0};
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Two 32-bit draws fill the 64 bits; the counter changes the low ones from call to call.
        std::uint64_t bits = (std::uint64_t{device()} << 32) ^ device() ^ counter.fetch_add(1);
        std::string suffix(6, 'a');
        for (char& c : suffix) {
            // Peels off base-62 digits, lowest first; the -1 drops the terminating NUL. With bits
            // = 63 the digits are 1, 1, 0, 0, 0, 0, which gives "bbaaaa".
            c = LETTERS[bits % (sizeof LETTERS - 1)];
            bits /= sizeof LETTERS - 1;
        }
        made = (folder / (stem + suffix)).string();
        // O_EXCL joins the check for an existing name with the creation, so a file already there
        // is not opened or truncated. Only such a collision is retried; a missing folder fails at
        // once.
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes the container through a temporary file beside the target, renamed onto it; on failure
// (also a throw) neither stays.
// The temporary name is `.<name>.XXXXXX`, or `.vxp.XXXXXX` when that would be longer than the
// folder allows a name to be.
bool writeFileAtomically(const std::filesystem::path& path, const Store& store, const ObjectData& object) {
    // A bare name has no parent path; the temporary must lie in the target's own folder, since
    // rename doesn't cross file systems.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
    std::string stem = "." + path.filename().string() + ".";
    // With a limit of 255, a 249-character name would need 1 + 249 + 1 + 6 = 257, so the short
    // stem is used.
    if (stem.size() + 6 > nameMax)
        stem = ".vxp.";
    std::string temporary;
    const int fd = createUnique(folder, stem, temporary);
    if (fd < 0)
        return false;
    bool ok = false;
    try {
        ok = writeContainer(store, object, fd);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    // The close stands first so that it runs even after a failed write; its own failure counts
    // too, as it can report a late write error.
    ok = ::close(fd) == 0 && ok;
    // The rename replaces an existing target in one step and comes last, so a failure before it
    // leaves the old file as it was.
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace

} // namespace vueexport

using namespace vueexport;

extern "C" {

VXPObjectHandle VXPObjectCreateUTF16(const wchar_t* name) {
    if (name == nullptr)
        return nullptr;
    try {
        ObjectData object;
        object.name = util::toUTF8FromUTF16(name);
        return add<VXPObjectHandle>(std::move(object));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Belongs to the thread's store, not to one object: it holds for later writes on this thread until
// VXPFreeAll restores the default.
VXPResult VXPSetInternalUnitToMetersFactor(float factor) {
    threadStore().unitToMeters = factor;
    return VXP_OK;
}

VXPResult VXPKeepYZAtImport(bool keep) {
    threadStore().keepYZ = keep;
    return VXP_OK;
}

// The material is looked up first, so the list takes no number that isn't a material. Its position
// in the list is what a sub-mesh's material index counts, from 0; adding it twice gives two
// positions.
VXPResult VXPObjectAddMaterial(VXPObjectHandle object, VXPMaterialHandle material) {
    if (find<MaterialData>(material) == nullptr)
        return VXP_ERROR_HANDLE;
    return update<ObjectData>(object, [&](ObjectData& o) { o.materials.push_back(idOf(material)); });
}

VXPNodeHandle VXPNodeCreateUTF16(const wchar_t* name) {
    if (name == nullptr)
        return nullptr;
    try {
        NodeData node;
        node.name = util::toUTF8FromUTF16(name);
        return add<VXPNodeHandle>(std::move(node));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

VXPResult VXPNodeSetMesh(VXPNodeHandle node, VXPMeshHandle mesh) {
    if (find<MeshData>(mesh) == nullptr)
        return VXP_ERROR_HANDLE;
    return update<NodeData>(node, [&](NodeData& n) { n.mesh = idOf(mesh); });
}

VXPResult VXPNodeAddChild(VXPObjectHandle parent, VXPNodeHandle node) {
    if (find<NodeData>(node) == nullptr)
        return VXP_ERROR_HANDLE;
    return update<ObjectData>(parent, [&](ObjectData& o) { o.nodes.push_back(idOf(node)); });
}

VXPMeshHandle VXPMeshCreate(uint32_t vertexCount, uint32_t faceCount, bool withUVCoords, int32_t flags) {
    try {
        MeshData mesh;
        mesh.vertexCount = vertexCount;
        mesh.faceCount = faceCount;
        mesh.flags = flags;
        mesh.hasUVCoords = withUVCoords;
        // Widened before multiplying: 3 * 2000000000 is 6000000000, which 32 bits would wrap to
        // 1705032704 and make the arrays too short.
        const std::uint64_t n = vertexCount;
        mesh.positions.resize(3 * n);
        mesh.normals.resize(3 * n);
        if (withUVCoords)
            mesh.uvCoords.resize(2 * n);
        mesh.indices.resize(3 * static_cast<std::uint64_t>(faceCount));
        return add<VXPMeshHandle>(std::move(mesh));
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

// Points into the store's own array, which the caller fills in place, 3 floats per vertex. It
// dangles after VXPFreeAll on this thread.
float* VXPMeshGetPositions(VXPMeshHandle mesh) {
    MeshData* m = find<MeshData>(mesh);
    return m == nullptr ? nullptr : m->positions.data();
}

float* VXPMeshGetNormals(VXPMeshHandle mesh) {
    MeshData* m = find<MeshData>(mesh);
    return m == nullptr ? nullptr : m->normals.data();
}

// Null means either a bad handle or a mesh created without UVs.
float* VXPMeshGetUVCoords(VXPMeshHandle mesh) {
    MeshData* m = find<MeshData>(mesh);
    return m == nullptr || !m->hasUVCoords ? nullptr : m->uvCoords.data();
}

uint32_t* VXPMeshGetIndices(VXPMeshHandle mesh) {
    MeshData* m = find<MeshData>(mesh);
    return m == nullptr ? nullptr : m->indices.data();
}

VXPResult VXPMeshAddSubMesh(VXPMeshHandle mesh, uint32_t firstIndex, uint32_t indexCount, uint32_t firstVertex,
                            uint32_t vertexCount, int32_t material) {
    MeshData* m = find<MeshData>(mesh);
    if (m == nullptr)
        return VXP_ERROR_HANDLE;
    // Summed in 64 bits: 3 + 0xFFFFFFFF is 4294967298, while 32 bits would give 2 and pass the
    // check. The ends are exclusive, so a range may reach exactly to the end of the array.
    const std::uint64_t indexEnd = std::uint64_t{firstIndex} + indexCount;
    const std::uint64_t vertexEnd = std::uint64_t{firstVertex} + vertexCount;
    if (indexEnd > m->indices.size() || vertexEnd > m->vertexCount)
        return VXP_ERROR_RANGE;
    try {
        // The material index is stored unchecked, since the mesh doesn't know its object yet;
        // VXPWrite checks it.
        m->subMeshes.push_back({firstIndex, indexCount, firstVertex, vertexCount, material});
    } catch (const std::bad_alloc&) {
        return VXP_ERROR_MEMORY;
    }
    return VXP_OK;
}

VXPMaterialHandle VXPMaterialCreateUTF16(const wchar_t* name) {
    if (name == nullptr)
        return nullptr;
    try {
        MaterialData material;
        vxp::Material& v = material.values;
        v.name = util::toUTF8FromUTF16(name);
        v.diffuse = {1.0f, 1.0f, 1.0f};
        v.opacity = 1.0f;
        v.ior = 1.0f;
        return add<VXPMaterialHandle>(std::move(material));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

VXPResult VXPMaterialSetDiffuse(VXPMaterialHandle material, float red, float green, float blue) {
    return update<MaterialData>(material, [&](MaterialData& m) { m.values.diffuse = {red, green, blue}; });
}

VXPResult VXPMaterialSetSpecular(VXPMaterialHandle material, float red, float green, float blue) {
    return update<MaterialData>(material, [&](MaterialData& m) { m.values.specular = {red, green, blue}; });
}

VXPResult VXPMaterialSetSpecularShine(VXPMaterialHandle material, float shine) {
    return update<MaterialData>(material, [&](MaterialData& m) { m.values.specularShine = shine; });
}

VXPResult VXPMaterialSetSpecularStrength(VXPMaterialHandle material, float strength) {
    return update<MaterialData>(material, [&](MaterialData& m) { m.values.specularStrength = strength; });
}

VXPResult VXPMaterialSetOpacity(VXPMaterialHandle material, float opacity) {
    return update<MaterialData>(material, [&](MaterialData& m) { m.values.opacity = opacity; });
}

VXPResult VXPMaterialSetIOR(VXPMaterialHandle material, float ior) {
    return update<MaterialData>(material, [&](MaterialData& m) { m.values.ior = ior; });
}

VXPMaterialLayerHandle VXPMaterialLayerCreateUTF16(int32_t type, const wchar_t* texture, float strength) {
    if (texture == nullptr)
        return nullptr;
    try {
        LayerData layer;
        layer.type = type;
        layer.texture = util::toUTF8FromUTF16(texture);
        layer.strength = strength;
        layer.uTiling = 1.0f;
        layer.vTiling = 1.0f;
        return add<VXPMaterialLayerHandle>(std::move(layer));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

VXPResult VXPMaterialLayerSetUOffset(VXPMaterialLayerHandle layer, float offset) {
    return update<LayerData>(layer, [&](LayerData& l) { l.uOffset = offset; });
}

VXPResult VXPMaterialLayerSetVOffset(VXPMaterialLayerHandle layer, float offset) {
    return update<LayerData>(layer, [&](LayerData& l) { l.vOffset = offset; });
}

VXPResult VXPMaterialLayerSetUTiling(VXPMaterialLayerHandle layer, float tiling) {
    return update<LayerData>(layer, [&](LayerData& l) { l.uTiling = tiling; });
}

VXPResult VXPMaterialLayerSetVTiling(VXPMaterialLayerHandle layer, float tiling) {
    return update<LayerData>(layer, [&](LayerData& l) { l.vTiling = tiling; });
}

// Stores the layer's number, not a copy, so a later setter call on the layer still reaches the
// file.
VXPResult VXPMaterialAddMaterialLayer(VXPMaterialHandle material, VXPMaterialLayerHandle layer) {
    if (find<LayerData>(layer) == nullptr)
        return VXP_ERROR_HANDLE;
    return update<MaterialData>(material, [&](MaterialData& m) { m.layers.push_back(idOf(layer)); });
}

VXPResult VXPWrite(const char* path, VXPObjectHandle object) {
    const ObjectData* o = find<ObjectData>(object);
    if (path == nullptr || o == nullptr)
        return VXP_ERROR_HANDLE;
    try {
        // Checked before a file is created, so a bad material index doesn't touch the disk.
        if (!materialsValid(threadStore(), *o))
            return VXP_ERROR_MATERIAL;
        return writeFileAtomically(std::filesystem::path(path), threadStore(), *o) ? VXP_OK : VXP_ERROR_WRITE;
    } catch (const std::bad_alloc&) {
        return VXP_ERROR_MEMORY;
    }
}

// Ends the handles and array pointers of this thread and puts its settings back to their defaults;
// other threads' stores are untouched.
void VXPFreeAll(void) {
    threadStore() = Store();
}

} // extern "C"
