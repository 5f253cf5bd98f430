#pragma once

#include "collada/ColladaNamePreparator.h"
#include "collada/ColladaOptions.h"
#include "common/EncoderBase.h"
#include "common/OutputCallbacksCast.h"

#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/EncodePreparator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace COLLADASW {
class Node;
class StreamWriter;
} // namespace COLLADASW
namespace collada {
class DocumentBlock;
class DocumentPipe;
} // namespace collada
namespace gnr {
class SimpleOutputCallbacks;
}
namespace gnrx {
class GenerateContext;
class Material;
class Mesh;
class Reports;
class Texture;
} // namespace gnrx

// Writes generated models as COLLADA 1.4.1 or 1.5.0 documents, one or several per run.
class ColladaEncoder : public EncoderBase<ColladaEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.ColladaEncoder"

    // The finalized instances of one fetch, named after its initial shape (or unnamed).
    struct InstanceBatch {
        std::string name;
        std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    };

    // Where a written texture is referred to from a document.
    struct ImageReference {
        std::string uri;
        bool relative = false;
    };

    // Everything of one run, from init to finish. The options are those of the run, with the
    // fallbacks and clamps of ColladaOptions::read.
    struct Context : collada::ColladaOptions {
        std::uint32_t workerThreads = 0; // the generate call's, for the fetch
        std::string applicationStringUTF8;
        std::string authorUTF8;
        std::uint64_t outputHandle = 0;
        bool skipExistingFiles = false;
        std::shared_ptr<gnrx::EncodePreparator> encodePreparator;
        bool fetched = true;
        std::vector<std::uint64_t> initialShapeIndices;
        ColladaNamePreparator namePreparator;
        std::shared_ptr<gnrx::NamePreparator::NamespaceInfo> materialNamespace;
        std::shared_ptr<gnrx::NamePreparator::NamespaceInfo> meshNamespace;
        int fileIndex = 0;
        std::array<double, 3> localOffsetVector{0, 0, 0};
        std::array<double, 3> offsetVector{0, 0, 0};
        std::vector<InstanceBatch> batches;
        std::size_t totalSize = 0;
        // Material to its material id and effect id; per document.
        std::map<std::shared_ptr<gnrx::Material>, std::pair<std::string, std::string>, common::ContentLess> materials;
        COLLADASW::StreamWriter* streamWriter = nullptr; // while a document is written
        // Where the geometries hand on what the writer wrote so far (see passDocument); null
        // when the document is copied to its block once complete.
        collada::DocumentPipe* documentPipe = nullptr;
        collada::DocumentBlock* documentBlock = nullptr;
        // Texture to its image reference; for the whole run.
        std::map<std::shared_ptr<gnrx::Texture>, ImageReference, common::ContentLess> textures;
        gnrx::NamePreparator::NamespaceInfoPtr textureFileNamespace;
        gnrx::NamePreparator::NamespaceInfoPtr documentFileNamespace;
    };

    ColladaEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~ColladaEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;

private:
    void fetchInstances(Context& context, const gnrx::InitialShape* initialShape);
    void writeFile(Context& context, const wchar_t* initialShapeName);
    void writeDocument(Context& context);
    // The material, effect and image libraries; the geometry and visual scene libraries and the
    // scene. Empty libraries are left out.
    void processMaterials(Context& context);
    void processMeshes(Context& context);

    std::unique_ptr<Context> mContext;
};

// UV sets a mesh writes: none for textureCoordinates NONE, at most one for FIRST, else all.
std::size_t getUVSetCountToWrite(const ColladaEncoder::Context& context, const gnrx::Mesh& mesh);

// The node's matrix of a column-major 4 x 4 transformation; nothing for the identity or another size.
void addTransformation(COLLADASW::Node& node, const std::vector<double>& transformation);

// Ids "<prefix>0", "<prefix>1", ...
class IDSource {
public:
    explicit IDSource(std::string prefix) : mPrefix(std::move(prefix)) {}
    virtual ~IDSource() = default;
    virtual std::string next() { return mPrefix + std::to_string(mCounter++); }

private:
    std::string mPrefix;
    unsigned mCounter = 0;
};

// The report block of one instance at the writer's position: reports > bools, floats, strings,
// each with one rep (key, val) per report; keys and string values escaped for an attribute.
void writeReports(COLLADASW::StreamWriter& writer, const gnrx::Reports& reports);

// Every byte outside printable ASCII, and every "&", becomes "_".
void legalizeColladaId(std::string& text);

// UTF-8 text as an XML attribute value: & < > " escaped, the control characters XML 1.0 forbids
// replaced by "_".
std::string escapeColladaAttribute(const std::string& text);

// Completes the COLLADA encoder's options and sets their states; legalises "baseName" with its
// own name preparator.
class ColladaEncoderOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    ColladaEncoderOptionsValidator();
    ~ColladaEncoderOptionsValidator() override;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;

private:
    std::unique_ptr<ColladaNamePreparator> mPreparator;
};
