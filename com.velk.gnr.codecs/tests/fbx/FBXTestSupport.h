#pragma once

// The FBX encoder tests' world: the OBJ tests' runtime with this executable's FBX encoder factory
// in its manager (so the encoder runs from these objects and the file-step seam reaches the
// tests), and a recorder of the file steps.

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "fbx/FBXEncoder.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fbxtest {

inline const wchar_t* const FBX_ID = L"com.velk.gnr.codecs.FBXEncoder";

// Starts the runtime and puts the factory of this executable into its manager; false when the
// runtime did not start.
bool installFactory();

// One call of the file-step seam.
struct FileStep {
    FBXFileStep step;
    std::optional<std::size_t> index;
    std::optional<std::wstring> name;
    std::optional<std::string> scene; // the scene's name; none before the first build of a file
};

// Records the file steps while it lives; `onStep` (when set) runs inside the seam and may throw.
class FileStepRecorder {
public:
    FileStepRecorder();
    ~FileStepRecorder();
    FileStepRecorder(const FileStepRecorder&) = delete;
    FileStepRecorder& operator=(const FileStepRecorder&) = delete;

    std::vector<FileStep> steps;
    std::function<void(const FileStep&, const FBXEncoderContext&)> onStep;

    std::size_t count(FBXFileStep step) const {
        std::size_t n = 0;
        for (const FileStep& s : steps)
            n += s.step == step;
        return n;
    }
};

// Recording callbacks whose byte blocks seek and tell: writes overwrite or extend at the block's
// position; every byte write, seek and tell is listed in `calls`.
class ByteCallbacks : public objtest::RecordingCallbacks {
public:
    using RecordingCallbacks::write;
    std::map<std::uint64_t, std::uint64_t> positions;
    bool seekable = true;

    bool canSeek() override { return seekable; }
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override;
    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override;
    std::uint64_t tell(std::uint64_t handle, gnr::Status* status = nullptr) override;
};

// What a reader found in one FBX file.
struct ReadBack {
    bool read = false;
    std::string error;
    unsigned meshes = 0, faces = 0, materials = 0, embeddedTextures = 0;
    std::size_t triangles = 0;   // n - 2 per face of n corners, of every mesh of every node
    std::array<double, 6> box{}; // min x, y, z, max x, y, z over every mesh vertex in world coordinates
    std::vector<std::vector<std::uint8_t>> embedded;
};

// assimp, no post-processing, from memory.
ReadBack readWithAssimp(const std::vector<std::uint8_t>& bytes);

// While it lives, assimp's log goes here (one at a time per process): its error-level messages
// and its warnings.
class AssimpLog {
public:
    AssimpLog();
    ~AssimpLog();
    AssimpLog(const AssimpLog&) = delete;
    AssimpLog& operator=(const AssimpLog&) = delete;

    std::vector<std::string> errors, warnings;
    // The warnings that speak of links (of objects a connection names).
    std::vector<std::string> linkWarnings() const;
};

// Blender (headless) on a binary file written to the folder: distinct meshes, faces of the
// distinct meshes, materials and the world box mapped back from Blender's Z-up frame. `read`
// is false with the log as error when Blender fails; call only when `blender` is on the PATH.
ReadBack readWithBlender(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& folder);
bool blenderOnPath();

// The scene of the file as the FBX layer's importer builds it, with its manager.
struct ImportedScene {
    std::unique_ptr<fbxrec::Manager> manager;
    fbxrec::Scene* scene = nullptr;
    // Every node with a mesh, depth first.
    std::vector<fbxrec::Node*> meshNodes() const;
};
ImportedScene importScene(const std::vector<std::uint8_t>& bytes);

} // namespace fbxtest
