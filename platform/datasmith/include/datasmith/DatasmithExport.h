#pragma once

// The stand-in SDK's start-up, exporters, mesh type and logger, and the record of the calls that
// create no element. Export, ExportToUObject, CollectGarbage and Shutdown must run on the thread
// that ran FDatasmithExporterManager::Initialize; elsewhere they throw std::logic_error
// "stand-in SDK: <operation> called off the SDK thread".

#include "datasmith/DatasmithElements.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FDatasmithLogger {
public:
    void AddGeneralError(const TCHAR* error) { mGeneral.emplace_back(error); }
    void AddTextureError(const TCHAR* error) { mTexture.emplace_back(error); }
    void AddMissingAssetError(const TCHAR* error) { mMissingAsset.emplace_back(error); }

    int32_t GetGeneralErrorsCount() const { return static_cast<int32_t>(mGeneral.size()); }
    const TCHAR* GetGeneralError(int32_t index) const { return mGeneral.at(index).c_str(); }
    void ResetGeneralErrors() { mGeneral.clear(); }
    int32_t GetTextureErrorsCount() const { return static_cast<int32_t>(mTexture.size()); }
    const TCHAR* GetTextureError(int32_t index) const { return mTexture.at(index).c_str(); }
    void ResetTextureErrors() { mTexture.clear(); }
    int32_t GetMissingAssetErrorsCount() const { return static_cast<int32_t>(mMissingAsset.size()); }
    const TCHAR* GetMissingAssetError(int32_t index) const { return mMissingAsset.at(index).c_str(); }
    void ResetMissingAssetErrors() { mMissingAsset.clear(); }

    const std::vector<std::wstring>& generalErrors() const { return mGeneral; }
    const std::vector<std::wstring>& textureErrors() const { return mTexture; }
    const std::vector<std::wstring>& missingAssetErrors() const { return mMissingAsset; }

private:
    std::vector<std::wstring> mGeneral, mTexture, mMissingAsset;
};

class FDatasmithSceneExporter {
public:
    // Made a legal file name (FDatasmithUtils::SanitizeFileName), so nothing lands outside the
    // output folder.
    void SetName(const TCHAR* name);
    void SetOutputPath(const TCHAR* path) { mOutputPath = path ? path : L""; }
    void SetLogger(const TSharedPtr<FDatasmithLogger>& logger) { mLogger = logger; }
    // Creates <output>/<name>_Assets (its parent must exist); a failure is a general error.
    void PreExport();
    const TCHAR* GetAssetsOutputPath() const { return mAssetsPath.c_str(); }
    // Writes <output>/<name>.udatasmith through a temporary file renamed on success; false, with a
    // general error naming the file, when it cannot be written (no partial file remains).
    // Duplicate names and unresolved references are general errors; the file is still written.
    bool Export(const TSharedRef<IDatasmithScene>& scene, bool cleanUp = true);

    const std::wstring& name() const { return mName; }
    const std::wstring& outputPath() const { return mOutputPath; }
    const TSharedPtr<FDatasmithLogger>& logger() const { return mLogger; }
    std::wstring sceneFilePath() const;

private:
    void error(const std::wstring& text);
    std::wstring mName, mOutputPath, mAssetsPath;
    TSharedPtr<FDatasmithLogger> mLogger;
};

// Geometry of one level of detail: vertices, triangles with material ids, one normal, one colour
// and per channel one UV index triple per corner.
class FDatasmithMesh {
public:
    struct Face {
        std::array<int32_t, 3> vertices;
        int32_t materialId;
    };
    struct UVChannel {
        std::vector<std::array<float, 2>> uvs;
        std::vector<std::array<int32_t, 3>> faceUVs; // per face; -1 where not set
    };

    // Setters whose index is out of range throw std::out_of_range
    // "FDatasmithMesh::<setter>: index <i> of <n>" and mark the mesh invalid: it is never written.
    void SetVerticesCount(int32_t count);
    void SetVertex(int32_t index, float x, float y, float z);
    void SetFacesCount(int32_t count);
    void SetFace(int32_t index, int32_t v0, int32_t v1, int32_t v2, int32_t materialId = 0);
    void SetNormal(int32_t corner, float x, float y, float z);
    void SetVertexColor(int32_t corner, const FColor& color);
    void SetUVChannelsCount(int32_t count);
    void SetUVCount(int32_t channel, int32_t count);
    void SetUV(int32_t channel, int32_t index, double u, double v);
    void SetFaceUV(int32_t face, int32_t channel, int32_t uv0, int32_t uv1, int32_t uv2);
    void AddLOD(const FDatasmithMesh& level);

    int32_t GetVerticesCount() const { return static_cast<int32_t>(mVertices.size()); }
    int32_t GetFacesCount() const { return static_cast<int32_t>(mFaces.size()); }
    int32_t GetUVChannelsCount() const { return static_cast<int32_t>(mUVs.size()); }
    int32_t GetLODsCount() const { return static_cast<int32_t>(mLods.size()); }

    const std::vector<std::array<float, 3>>& vertices() const { return mVertices; }
    const std::vector<Face>& faces() const { return mFaces; }
    const std::vector<std::array<float, 3>>& normals() const { return mNormals; }
    const std::vector<FColor>& colors() const { return mColors; }
    const std::vector<bool>& colorSet() const { return mColorSet; }
    const std::vector<UVChannel>& uvChannels() const { return mUVs; }
    const std::vector<FDatasmithMesh>& lods() const { return mLods; }
    // False after an out-of-range setter, here or in an added level.
    bool valid() const { return mValid; }

private:
    void check(const char* setter, int64_t index, int64_t count);
    std::vector<std::array<float, 3>> mVertices;
    std::vector<Face> mFaces;
    std::vector<std::array<float, 3>> mNormals;
    std::vector<FColor> mColors;
    std::vector<bool> mColorSet;
    std::vector<UVChannel> mUVs;
    std::vector<FDatasmithMesh> mLods;
    bool mValid = true;
};

class FDatasmithMeshExporter {
public:
    // Writes <assetsPath>/<file-safe name>.glb with one level per LOD (the base first) and returns the
    // mesh element. An invalid mesh or a file that cannot be written gives an empty pointer and a
    // general error that the next FDatasmithSceneExporter::Export hands to its logger.
    TSharedPtr<IDatasmithMeshElement> ExportToUObject(const TCHAR* assetsPath, const TCHAR* meshName,
                                                      FDatasmithMesh& mesh, FDatasmithMesh* collisionMesh,
                                                      EDSExportLightmapUV lightmapUV);
};

struct FDatasmithExporterManager {
    static bool Initialize();
    static void Shutdown();
};

void CollectGarbage(uint64_t objectFlags, bool fullPurge);

namespace datasmith {

// What the SDK was asked outside the elements; one per process.
struct SdkCalls {
    int initializeCount = 0;
    int shutdownCount = 0;
    std::thread::id sdkThread;
    std::vector<std::pair<uint64_t, bool>> collectGarbage;
    std::vector<bool> exportFlags;           // the second argument of every Export
    std::vector<std::string> bogusChars;     // the bytes of every LogBogusChars
    std::vector<std::wstring> pendingErrors; // mesh export errors not yet handed to a logger
};

// A copy of the record, taken under its lock; reset clears it (tests).
SdkCalls sdkCalls();
void resetSdkCalls();

} // namespace datasmith
