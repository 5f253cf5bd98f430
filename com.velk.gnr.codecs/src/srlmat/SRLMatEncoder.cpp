/*
 * Gathers the materials of the leaf shapes in encode and writes them out in finish. The set
 * mMaterials carries them from one to the other and drops duplicates by content. One name
 * preparator and namespace serve the whole loop in finish, so materials of the same name get
 * different folders, while writeMaterialFile makes a new texture preparator for each material. A
 * failed open or write throws, which ends the loop before the materials that follow.
 */
#include "srlmat/SRLMatEncoder.h"

#include "common/EncoderUtils.h"
#include "common/MaterialTextureHelpers.h"
#include "srlmat/PrefixedNamePreparator.h"
#include "srlmat/SRLMatOptions.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/Geometry.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MaterialUtils.h"
#include "gnrx/Mesh.h"
#include "gnrx/Shape.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include <map>

namespace {

constexpr std::uint32_t FILE_NAME_KIND = 5;
const std::wstring MATERIAL_NAME_KEY = L"name";

// Decides whether the value of a pair is replaced by the name of a texture file. Shorter keys are
// ruled out first, as size() - 3 would wrap around.
bool isTextureKey(const std::wstring& key) {
    return key.size() >= 3 && key.compare(key.size() - 3, 3, L"map") == 0;
}

// A folder outside the output root is refused before anything is opened: an absolute name, or a
// ".." segment.
bool leavesOutputRoot(const std::wstring& name) {
    if (!name.empty() && (name.front() == L'/' || name.front() == L'\\'))
        return true;
    std::size_t start = 0;
    // Walks the segments between separators of either kind. "a/../b" gives "a" and then "..", and
    // is refused; "a..b" is a single segment of four characters and passes.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring::npos)
            end = name.size();
        if (name.compare(start, end - start, L"..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The given status goes to the log only: the exception carries STATUS_COULD_NOT_OPEN_FILE whatever
// the cause was.
[[noreturn]] void failToOpen(const std::wstring& fileName, gnr::Status status) {
    gnrx::LogFormatter(gnr::LOG_ERROR, L"Encoder '%ls' : failed to open file/block '%ls': %ls") % SRLMatEncoder::ID %
        fileName % common::getStatusDescription(status);
    throw gnrx::StatusException(gnr::STATUS_COULD_NOT_OPEN_FILE);
}

} // namespace

const std::wstring SRLMatEncoder::ID = L"com.velk.gnr.codecs.SRLMatEncoder";

SRLMatEncoder::SRLMatEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : gnrx::MaterialEncoder(id, options, callbacks) {}

SRLMatEncoder::~SRLMatEncoder() = default;

void SRLMatEncoder::init(gnrx::GenerateContext& /*context*/) {}

// Adds to mMaterials and clears nothing, so calls for several initial shapes build up one set for
// finish.
void SRLMatEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    const std::shared_ptr<gnrx::LeafIterator> leaves = gnrx::LeafIterator::create(context, initialShapeIndex);
    for (std::shared_ptr<gnrx::Shape> shape = leaves->getNext(); shape; shape = leaves->getNext()) {
        const std::shared_ptr<gnrx::Material> own = shape->getMaterial();
        // A leaf without a material of its own is skipped, even when its mesh has one.
        if (!own)
            continue;
        std::shared_ptr<gnrx::Material> material = own;
        const std::shared_ptr<gnrx::Geometry> geometry = shape->getGeometry();
        // Each container is tested before front() is called on it, which is undefined on an empty
        // one.
        if (geometry && !geometry->getMeshes().empty() && !geometry->getMeshes().front()->getMaterials().empty()) {
            const auto& meshMaterial = geometry->getMeshes().front()->getMaterials().front();
            if (meshMaterial)
                material = gnrx::ShapeUtils::combineMaterials(*own, *meshMaterial);
        }
        mMaterials.insert(material);
    }
}

void SRLMatEncoder::finish(gnrx::GenerateContext& /*context*/) {
    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    gnrx::DefaultNamePreparator preparator(L"_", L"_");
    const gnrx::NamePreparator::NamespaceInfoPtr ns = preparator.newNamespace();
    const std::wstring baseName = srlmat::SRLMatOptions::read(getOptions()).baseName;
    for (const std::shared_ptr<gnrx::Material>& material : mMaterials)
        writeMaterialFile(*callbacks, preparator, ns, baseName, material);
}

void SRLMatEncoder::writeMaterialFile(gnr::SimpleOutputCallbacks& callbacks, gnrx::NamePreparator& preparator,
                                      const gnrx::NamePreparator::NamespaceInfoPtr& ns, const std::wstring& baseName,
                                      const std::shared_ptr<gnrx::Material>& material) {
    const std::vector<std::wstring> strings = gnrx::MaterialUtils::getMaterialAsSRLStrings(*material, true);
    std::wstring name = material->getString(MATERIAL_NAME_KEY);
    preparator.legalizeAndUniquify(name, FILE_NAME_KIND, ns);
    // Folder and file share the legalized name: base name "out" and material "brick" give
    // "out/brick/brick.srlmat".
    const std::wstring prefix = baseName + L"/" + name + L"/";
    const std::wstring fileName = prefix + name + L".srlmat";
    // Only the material name has been legalized. The base name comes straight from the options, so
    // the whole path is checked, and before the file is opened.
    if (leavesOutputRoot(fileName))
        failToOpen(fileName, gnr::STATUS_ILLEGAL_VALUE);
    srlmat::PrefixedNamePreparator texturePreparator(prefix, std::make_unique<gnrx::DefaultNamePreparator>(L"_", L"_"));
    const gnrx::NamePreparator::NamespaceInfoPtr textureNames = texturePreparator.newNamespace();
    // File names of the textures written so far: keys whose textures have equal content share one
    // file. The map lives for one call, so a texture used by two materials is written into both
    // folders.
    std::map<std::shared_ptr<gnrx::Texture>, std::wstring, common::ContentLess> written;

    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle =
        callbacks.open(ID.c_str(), gnr::CT_MATERIAL, fileName.c_str(), gnr::SimpleOutputCallbacks::SE_UTF8,
                       gnr::SimpleOutputCallbacks::ALWAYS, &status);
    // A handle of 0 counts as a failure even when the status is OK; the log then gets the general
    // open error.
    if (handle == 0 || status != gnr::STATUS_OK)
        failToOpen(fileName, status != gnr::STATUS_OK ? status : gnr::STATUS_COULD_NOT_OPEN_FILE);

    bool failed = false;
    try {
        std::wstring line;
        for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
            const std::wstring& key = strings[i];
            line.assign(key).append(L",");
            // For a texture key the value from the strings is not used. Without a valid texture
            // the value stays empty, for which SRLMatDecoder::setTexture sets the default texture.
            if (isTextureKey(key)) {
                const auto [arrayKey, index] = gnrx::Material::getShaderTextureArrayKeyAndIndexFromSRLMapName(key);
                const std::shared_ptr<gnrx::Texture> texture = material->getTextureArrayItem(arrayKey, index);
                if (texture && texture->isValid()) {
                    auto it = written.find(texture);
                    if (it == written.end()) {
                        const std::wstring textureName =
                            common::writeTexture(texture, &callbacks, texturePreparator, textureNames, L"", 0, 0);
                        // The file names its textures relative to its own folder: with the prefix
                        // "out/brick/", "out/brick/wood.png" is stored as "wood.png". Without this
                        // check the substr below would cut a name from another folder at the wrong
                        // place.
                        if (textureName.compare(0, prefix.size(), prefix) != 0)
                            throw gnrx::StatusException(gnr::STATUS_UNSPECIFIED_ERROR, "unexpected prefix");
                        it = written.emplace(texture, textureName.substr(prefix.size())).first;
                    }
                    line += it->second;
                }
            } else {
                line += strings[i + 1];
            }
            line += L"\n";
            // After a failed write the || keeps further lines from being written, but the loop
            // goes on, so the remaining textures are still put out.
            failed = failed || callbacks.write(handle, line.c_str()) != gnr::STATUS_OK;
        }
    } catch (...) {
        // The handle has to be closed on this way out too. The result of the close is dropped, so
        // the first error is the one that travels on.
        callbacks.close(handle, nullptr, 0);
        throw;
    }
    // The close stands left of the || so that it runs even after a failed write.
    failed = callbacks.close(handle, nullptr, 0) != gnr::STATUS_OK || failed;
    if (failed) {
        gnrx::LogFormatter(gnr::LOG_ERROR, L"Encoder '%ls' : failed to write file/block '%ls'.") % ID % fileName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
}
