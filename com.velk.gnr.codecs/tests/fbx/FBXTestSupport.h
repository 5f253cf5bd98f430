#pragma once

// The FBX encoder tests' world: the OBJ tests' runtime with this executable's FBX encoder factory
// in its manager (so the encoder runs from these objects and the file-step seam reaches the
// tests), and a recorder of the file steps.

#include "../obj/ObjExportSupport.h"

#include "fbx/FBXEncoder.h"

#include <cstddef>
#include <functional>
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

} // namespace fbxtest
