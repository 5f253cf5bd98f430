/*
 * Gives the encoder tests an in-memory block store with seekable positions, a hook that records
 * file steps, and three ways to read a finished file back. The assimp and Blender readers reduce a
 * file to the same ReadBack fields, while the fbxrec reader returns a scene graph to inspect. A
 * recorder registers itself in a file-local pointer when constructed, and the hook at the end
 * forwards steps to it or returns at once when there is none. Assimp's process-wide logger is
 * likewise held by an object for that object's lifetime.
 */
#include "FBXTestSupport.h"

#include "fbx/FBXEncoderFactory.h"

#include "gnrx/ExtensionManager.h"

#include "fbxrec/SceneIO.h"
#include "fbxrec/Stream.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include <mutex>

namespace fbxtest {

namespace {
// Not owned. It is null while no recorder lives, and the seam function at the end of the file
// tests for that.
FileStepRecorder* gRecorder = nullptr;
} // namespace

bool installFactory() {
    // Checked before the once flag is touched, so a call made while the runtime is down does not
    // use up the single installation and a later call can still do it.
    if (!objtest::World::get().running())
        return false;
    static std::once_flag once;
    std::call_once(once, [] { gnrx::ExtensionManager::instance()->addFactory(fbx::makeEncoderFactory()); });
    return true;
}

FileStepRecorder::FileStepRecorder() {
    gRecorder = this;
}

FileStepRecorder::~FileStepRecorder() {
    gRecorder = nullptr;
}

// Handles are one-based: handle 1 is entities[0]. The call is listed and counted before a
// configured failure returns, so a refused write still shows in the record but moves neither the
// bytes nor the position.
gnr::Status ByteCallbacks::write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) {
    calls.push_back(L"write " + std::to_wstring(handle) + L" " + std::to_wstring(size));
    Entity& e = entities.at(handle - 1);
    ++e.byteWrites;
    if (auto it = writeStatus.find(e.name); it != writeStatus.end() && it->second != gnr::STATUS_OK)
        return it->second;
    std::uint64_t& at = positions[handle];
    // Grows the block only when the write passes its end. With 10 bytes stored, 3 bytes at
    // position 4 leave the size at 10, while 3 bytes at position 9 make it 12. A gap left by an
    // earlier seek past the end is filled with zeros.
    if (at + size > e.bytes.size())
        e.bytes.resize(at + size);
    // memcpy must not get a null pointer even for zero bytes, and an empty vector's data() may be
    // null.
    if (size != 0)
        std::memcpy(e.bytes.data() + at, bytes, size);
    at += size;
    return gnr::STATUS_OK;
}

gnr::Status ByteCallbacks::seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) {
    calls.push_back(L"seek " + std::to_wstring(handle) + L" " + std::to_wstring(offset) + L" " +
                    std::to_wstring(static_cast<int>(origin)));
    const Entity& e = entities.at(handle - 1);
    std::uint64_t& at = positions[handle];
    // An origin other than begin or current counts from the end: offset -4 on a 10-byte block
    // gives position 6.
    const std::int64_t base = origin == SO_BEGIN     ? 0
                              : origin == SO_CURRENT ? static_cast<std::int64_t>(at)
                                                     : static_cast<std::int64_t>(e.bytes.size());
    // A target before the start is refused with the position unchanged. One past the end is
    // accepted, and the block grows at the next non-empty write.
    if (base + offset < 0)
        return gnr::STATUS_ILLEGAL_VALUE;
    at = static_cast<std::uint64_t>(base + offset);
    return gnr::STATUS_OK;
}

std::uint64_t ByteCallbacks::tell(std::uint64_t handle, gnr::Status* status) {
    calls.push_back(L"tell " + std::to_wstring(handle));
    if (status != nullptr)
        *status = gnr::STATUS_OK;
    return positions[handle];
}

ReadBack readWithAssimp(const std::vector<std::uint8_t>& bytes) {
    ReadBack r;
    Assimp::Importer importer;
    // The "fbx" hint stands in for the file extension that memory does not have. The importer owns
    // the returned scene, so what the caller needs is copied into the result before this function
    // returns.
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
    if (scene == nullptr) {
        r.error = importer.GetErrorString();
        return r;
    }
    r.read = true;
    r.meshes = scene->mNumMeshes;
    r.materials = scene->mNumMaterials;
    r.embeddedTextures = scene->mNumTextures;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        r.faces += scene->mMeshes[m]->mNumFaces;
    for (unsigned t = 0; t < scene->mNumTextures; ++t) {
        const aiTexture* texture = scene->mTextures[t];
        // Height 0 marks a compressed image, whose width field is then its length in bytes.
        // Textures stored as raw texels are counted above but not copied.
        if (texture->mHeight == 0) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(texture->pcData);
            r.embedded.emplace_back(data, data + texture->mWidth);
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    // Starts inside out so that the first vertex sets all six bounds; a scene without vertices
    // keeps the infinities.
    r.box = {inf, inf, inf, -inf, -inf, -inf};
    struct Walk {
        const aiScene* scene;
        ReadBack& r;
        void node(const aiNode* n, const aiMatrix4x4& parent) {
            const aiMatrix4x4 world = parent * n->mTransformation;
            // Counts per node, unlike `faces`, which counts per mesh. One mesh of 2 quads under
            // two nodes gives 2 faces but 8 triangles. Faces below three corners add 0, because
            // the unsigned subtraction would wrap.
            for (unsigned i = 0; i < n->mNumMeshes; ++i) {
                const aiMesh* mesh = scene->mMeshes[n->mMeshes[i]];
                for (unsigned f = 0; f < mesh->mNumFaces; ++f)
                    r.triangles += mesh->mFaces[f].mNumIndices >= 3 ? mesh->mFaces[f].mNumIndices - 2 : 0;
                for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                    const aiVector3D p = world * mesh->mVertices[v];
                    const double xyz[3] = {p.x, p.y, p.z};
                    for (int k = 0; k < 3; ++k) {
                        r.box[k] = std::min(r.box[k], xyz[k]);
                        r.box[3 + k] = std::max(r.box[3 + k], xyz[k]);
                    }
                }
            }
            for (unsigned c = 0; c < n->mNumChildren; ++c)
                node(n->mChildren[c], world);
        }
    } walk{scene, r};
    walk.node(scene->mRootNode, aiMatrix4x4());
    return r;
}

namespace {

// Collects what assimp logs at one severity.
class CollectingStream : public Assimp::LogStream {
public:
    explicit CollectingStream(std::vector<std::string>& messages) : mMessages(messages) {}
    void write(const char* message) override { mMessages.emplace_back(message); }

private:
    std::vector<std::string>& mMessages;
};

} // namespace

AssimpLog::AssimpLog() {
    Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
    // The logger takes ownership of attached streams. They hold references to this object's
    // vectors, which outlive them because the destructor body runs before the members are
    // destroyed.
    Assimp::DefaultLogger::get()->attachStream(new CollectingStream(errors), Assimp::Logger::Err);
    Assimp::DefaultLogger::get()->attachStream(new CollectingStream(warnings), Assimp::Logger::Warn);
}

AssimpLog::~AssimpLog() {
    Assimp::DefaultLogger::kill(); // deletes the streams
}

std::vector<std::string> AssimpLog::linkWarnings() const {
    std::vector<std::string> found;
    for (const std::string& w : warnings) {
        std::string lower = w;
        // Folds ASCII letters alone, independent of the locale, and on a copy: the returned
        // message keeps its own spelling.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
        if (lower.find("link") != std::string::npos)
            found.push_back(w);
    }
    return found;
}

bool blenderOnPath() {
    return std::system("command -v blender > /dev/null 2>&1") == 0;
}

ReadBack readWithBlender(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& folder) {
    ReadBack r;
    const std::filesystem::path fbx = folder / "blender.fbx", out = folder / "blender.txt", py = folder / "read.py";
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before
    // Blender starts. The script below is written the same way.
    std::ofstream(fbx, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(py) << "import bpy, sys\n"
                         "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                         "bpy.ops.import_scene.fbx(filepath=sys.argv[-2])\n"
                         "meshes = {o.data.name for o in bpy.data.objects if o.type == 'MESH'}\n"
                         "faces = sum(len(bpy.data.meshes[n].polygons) for n in meshes)\n"
                         "lo = [1e30] * 3; hi = [-1e30] * 3\n"
                         "for o in bpy.data.objects:\n"
                         "    if o.type != 'MESH': continue\n"
                         "    for v in o.data.vertices:\n"
                         "        p = o.matrix_world @ v.co\n"
                         "        for k in range(3): lo[k] = min(lo[k], p[k]); hi[k] = max(hi[k], p[k])\n"
                         "open(sys.argv[-1], 'w').write('%d %d %d %r %r %r %r %r %r' % (len(meshes), faces, "
                         "len(bpy.data.materials), *lo, *hi))\n";
    // The script takes its input and output from the last two arguments, so their order here
    // matters. Blender itself ignores what follows the bare "--".
    const std::string cmd = "blender -b --factory-startup --python '" + py.string() + "' -- '" + fbx.string() + "' '" +
                            out.string() + "' > '" + out.string() + ".log' 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        r.error = "blender failed";
        return r;
    }
    std::ifstream in(out);
    double lo[3], hi[3];
    in >> r.meshes >> r.faces >> r.materials >> lo[0] >> lo[1] >> lo[2] >> hi[0] >> hi[1] >> hi[2];
    // An exception in the script does not by itself give Blender a failing exit code, so missing
    // or incomplete numbers are caught here and the log becomes the error text.
    if (in.fail()) {
        std::ifstream log(out.string() + ".log");
        r.error.assign(std::istreambuf_iterator<char>(log), {});
        return r;
    }
    // Negating an axis swaps its ends: Blender y from 2 to 5 becomes z from -5 to -2, hence -hi[1]
    // as the minimum and -lo[1] as the maximum.
    r.read = true;
    // Blender's frame is Z up: (x, y, z) there is (x, -z, y) here.
    r.box = {lo[0], lo[2], -hi[1], hi[0], hi[2], -lo[1]};
    return r;
}

std::vector<fbxrec::Node*> ImportedScene::meshNodes() const {
    std::vector<fbxrec::Node*> out;
    std::vector<fbxrec::Node*> stack{scene->rootNode()};
    while (!stack.empty()) {
        fbxrec::Node* n = stack.back();
        stack.pop_back();
        if (n->mesh() != nullptr)
            out.push_back(n);
        // Pushed last to first, so the first child is popped next and its whole subtree comes
        // before its siblings.
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.push_back(n->child(i));
    }
    return out;
}

ImportedScene importScene(const std::vector<std::uint8_t>& bytes) {
    ImportedScene s;
    s.manager = std::make_unique<fbxrec::Manager>();
    auto* importer = s.manager->create<fbxrec::Importer>("");
    fbxrec::MemoryStream stream(bytes);
    // A failed expectation is recorded but does not stop the function, so the caller can receive a
    // scene whose import failed.
    EXPECT_TRUE(importer->initialize(&stream)) << importer->statusText();
    s.scene = s.manager->create<fbxrec::Scene>("read");
    EXPECT_TRUE(importer->importScene(s.scene)) << importer->statusText();
    return s;
}

} // namespace fbxtest

void testseams::fbxFileStep(FBXFileStep step, const std::size_t* initialShapeIndex, const wchar_t* initialShapeName,
                            const fbxrec::Scene* scene, const FBXEncoderContext& context) {
    fbxtest::FileStepRecorder* recorder = fbxtest::gRecorder;
    if (recorder == nullptr)
        return;
    // Null arguments stay nullopt, which keeps "no index" apart from index 0.
    fbxtest::FileStep s{step, std::nullopt, std::nullopt, std::nullopt};
    if (initialShapeIndex != nullptr)
        s.index = *initialShapeIndex;
    if (initialShapeName != nullptr)
        s.name = initialShapeName;
    if (scene != nullptr)
        s.scene = scene->name();
    // Stored before the callback runs, so a step whose callback throws is still counted.
    recorder->steps.push_back(s);
    if (recorder->onStep)
        recorder->onStep(recorder->steps.back(), context);
}
