#pragma once

#include "common/EncoderBase.h"
#include "common/OutputCallbacksCast.h"
#include "gltf/GLTFDocument.h"
#include "gltf/GLTFDocumentWriter.h"
#include "gltf/GLTFOptions.h"
#include "gltf/GLTFOptionsValidator.h"

#include "gnrx/EncodePreparator.h"
#include "gnrx/FileExtensions.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/NamePreparator.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gnr {
class AttributeMap;
class SimpleOutputCallbacks;
} // namespace gnr
namespace gnrx {
class Geometry;
class GenerateContext;
class Material;
class Mesh;
class Texture;
} // namespace gnrx

// The statistics of one file: per written mesh its name, faces, material uses and occurrences;
// per exported material its name and the image of each texture slot.
class ReportCollector {
public:
    ReportCollector(bool collect, bool withMaterials, bool instanced)
        : collect(collect), withMaterials(withMaterials), instanced(instanced) {}

    // "Total Polygons", "Total Meshes", "Name", "Polygons", with instancing "Instance
    // Occurrences", with materials "Material"; null when not collecting.
    gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> createGeometryReport() const;
    // "Total Materials", "Name" and one column per slot key; null unless collecting with
    // materials.
    gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> createMaterialReport() const;
    // The slot's entry of the last exported material.
    void setMaterialTexture(const std::wstring& slot, const std::wstring& imageName);

    bool collect;
    bool withMaterials;
    bool instanced;
    std::vector<std::wstring> meshNames;
    std::vector<std::int32_t> polygonCounts;
    std::vector<std::map<std::wstring, std::int32_t>> materialUse;
    std::vector<std::int32_t> occurrences;
    std::vector<std::wstring> materialNames;
    std::map<std::wstring, std::vector<std::wstring>> slotTextures;
};

// Writes generated models as glTF 2.0: a ".gltf" document with a ".bin" buffer and image files
// beside it, or one ".glb" file holding everything; one file per batch (initial shape, memory
// budget or run).
class GLTFEncoder : public EncoderBase<GLTFEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.GLTFEncoder"
    // ".glb" (item 0) and ".gltf" (item 1).
    static const gnrx::FileExtensions& fileExtensions();

    // One encoded image: its file name, MIME type and bytes.
    struct TextureImage {
        std::wstring name;
        std::string mimeType;
        std::vector<std::uint8_t> bytes;
    };

    using TextureList = std::vector<std::shared_ptr<gnrx::Texture>>;
    struct TextureListLess {
        bool operator()(const TextureList& a, const TextureList& b) const;
    };

    // A written prototype geometry: the instance node that wrote it and, per mesh of the
    // geometry, its glTF mesh and its report entry (-1 for a mesh without faces).
    struct PrototypeEntry {
        std::shared_ptr<gnrx::Geometry> geometry;
        std::int32_t node = -1;
        std::vector<std::int32_t> meshes;
        std::vector<std::int32_t> entries;
    };

    struct EncoderState : gltf::GLTFOptions {
        bool skipExisting = false;
        std::uint32_t workerThreads = 0;                 // the generate call's, for the fetch
        gnr::SimpleOutputCallbacks* callbacks = nullptr; // while a file is written
        const wchar_t* fileSuffix = nullptr;
        std::shared_ptr<gnrx::EncodePreparator> preparator;
        bool nothingPending = true;
        std::vector<std::uint64_t> initialShapeIndices;
        gnrx::DefaultNamePreparator namePreparator{L"_", L"_"};
        gnrx::NamePreparator::NamespaceInfoPtr namespaceA;
        gnrx::NamePreparator::NamespaceInfoPtr namespaceB;
        gnrx::NamePreparator::NamespaceInfoPtr documentFiles;
        gnrx::NamePreparator::NamespaceInfoPtr bufferFiles;
        gnrx::NamePreparator::NamespaceInfoPtr textureFiles;
        std::uint32_t fileCounter = 0;
        std::unique_ptr<ReportCollector> reports;
        std::map<std::shared_ptr<gnrx::Material>, std::int32_t, common::ContentLess> materialIndices;
        std::map<const gnrx::Geometry*, PrototypeEntry> prototypeNodes;
        std::map<TextureList, std::int32_t, TextureListLess> textureCache;

        void clearFile();
    };

    GLTFEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~GLTFEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;

    // Exposed for tests: the state of the run (null outside init ... finish).
    const EncoderState* state() const { return mState.get(); }

    // Document building (GLTFEncoder.cpp).
    void writeDocument(const wchar_t* suffix);
    // A mesh node and its accessors (the mesh has `triangles` triangles), laid out at the end of
    // the buffer; the vertex data is filled in by fillPositions and writeBufferData once every
    // mesh of the document is laid out.
    struct BufferPlan;
    std::int32_t addMeshNode(const gnrx::Mesh& mesh, std::uint64_t triangles,
                             const std::shared_ptr<gnrx::Material>& material, gltf::Document& document,
                             BufferPlan& plan);
    static std::int32_t addAccessor(gltf::Document& document, std::uint64_t byteOffset, std::uint64_t count,
                                    gltf::Accessor::Type type);
    // Grows the buffer once to the plan's end and fills the meshes' positions, on the batch
    // threads when the run has workers; the position accessors get their bounds.
    static void fillPositions(gltf::Document& document, BufferPlan& plan, std::uint32_t workerThreads);
    // Writes buffer 0's bytes in order through write while the batch threads fill the normals and
    // texture coordinates of the plan's meshes (all of it on this thread without workers); false
    // at the first failed write.
    static bool writeBufferData(gltf::Document& document, BufferPlan& plan, std::uint32_t workerThreads,
                                const gltf::ByteSink& write);
    void writeBufferFiles(gltf::Document& document, std::size_t firstBuffer, BufferPlan& plan);
    void writeDocumentFile(gltf::Document& document, BufferPlan& plan, const gnr::AttributeMap* geometryReport,
                           const gnr::AttributeMap* materialReport, int outputFormat);

    // Materials and textures (GLTFEncoderMaterials.cpp).
    std::int32_t exportMaterial(const std::shared_ptr<gnrx::Material>& material, gltf::Document& document);
    std::int32_t getTextureIndex(const TextureList& textures, gltf::Document& document);
    static std::pair<int, std::string> getImageMimeType(const gnrx::Texture& texture);
    TextureImage encodeTextureImage(const std::shared_ptr<gnrx::Texture>& texture);
    std::int32_t addTextureImage(gltf::Document& document, const TextureImage& image);
    void writeTextureFile(gltf::Image& image, const TextureImage& textureImage);
    static std::wstring getImageName(const gltf::Document& document, std::int32_t textureIndex);

private:
    std::unique_ptr<EncoderState> mState;
};

// KHR_texture_transform of a five-value transform (su, sv, tu, tv, rotation in degrees) on the
// reference; nothing for another length or the identity (1, 1, 0, 0, 0).
void writeTextureTransform(const std::vector<double>& transform, gltf::TextureInfo& reference,
                           gltf::Document& document);
// The "Transformation mismatch warning" statistics when the two transforms differ.
void warnTransformMismatch(const std::vector<double>& first, const std::vector<double>& second,
                           const std::wstring& firstLabel, const std::wstring& secondLabel,
                           gnr::SimpleOutputCallbacks* callbacks);
