/*
 * Writes a list of materials as one MTL text file through the output callbacks. encode() checks
 * the contents, opens the file, lets a LibraryWriter write one block per material and closes the
 * handle again. While writing, the LibraryWriter remembers the name given to each texture and, if
 * logging is on, collects the table that logStats() hands to the callbacks. logStats() therefore
 * has to follow the last write() and come before the handle is closed. Separately,
 * MTLOptionsValidator adjusts the base name option.
 */
#include "obj/MTLEncoder.h"

#include "common/MaterialTextureHelpers.h"
#include "common/OutputCallbacksCast.h"
#include "common/WideOutputStream.h"
#include "obj/OBJOptions.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <map>

namespace {

using TexturePtr = std::shared_ptr<gnrx::Texture>;

bool isValid(const TexturePtr& texture) {
    return texture && texture->isValid();
}

// Colours with fewer than three components are filled up with zeros: {0.5} is written as "0.5 0
// 0".
double component(const std::vector<double>& color, std::size_t i) {
    return i < color.size() ? color[i] : 0.0;
}

void writeColor(std::wostream& out, const wchar_t* statement, const std::vector<double>& color) {
    out << statement << L' ' << component(color, 0) << L' ' << component(color, 1) << L' ' << component(color, 2)
        << L'\n';
}

// One valid specular texture is enough. Otherwise all three colour components and the reflectivity
// must lie below the limit for the answer to be false, so a black specular colour with
// reflectivity 0.2 still counts as specular.
bool hasSpecularPart(const gnrx::Material& material) {
    for (const TexturePtr& t : material.specularMap())
        if (isValid(t))
            return true;
    const double limit = static_cast<double>(0.000001f);
    const auto& ks = material.specularColor();
    return !(component(ks, 0) < limit && component(ks, 1) < limit && component(ks, 2) < limit &&
             material.reflectivity() < limit);
}

// One library: the names of its textures and the statistics columns.
class LibraryWriter {
public:
    LibraryWriter(gnr::SimpleOutputCallbacks* callbacks, const std::wstring& baseName, bool collectTextures,
                  int existingFiles, bool writeLog, std::size_t materialCount)
        : mCallbacks(callbacks), mBaseName(baseName), mCollectTextures(collectTextures), mExistingFiles(existingFiles),
          mWriteLog(writeLog), mMaterialCount(materialCount), mNamespace(mPreparator.newNamespace()) {}

    // Must be called once per material, in order and with its index as position: names are
    // appended in call order, while texture names are stored by position, and the two have to line
    // up in the statistics. position must be below the materialCount given to the constructor.
    void write(std::wostream& out, const gnrx::Material& material, std::size_t position) {
        if (mWriteLog)
            mMaterialNames.push_back(material.name());
        out << L"newmtl " << material.name() << L'\n';
        // Selects the illumination model and also whether the specular values are written. Without
        // a specular part the shininess is dropped and "Ns 0" goes out instead.
        const bool specular = hasSpecularPart(material);
        out << L"illum " << (specular ? 4 : 3) << L'\n';
        writeColor(out, L"Ka", material.ambientColor());
        writeColor(out, L"Kd", material.diffuseColor());
        if (specular) {
            writeColor(out, L"Ks", material.specularColor());
            out << L"Ns " << material.shininess() << L'\n';
        } else {
            out << L"Ks 0 0 0\nNs 0\n";
        }
        out << L"d " << material.opacity() << L'\n';
        out << L"Tf 1.0 1.0 1.0\nNi 1.0\n";

        // Counts the textures written for this material, not the kinds of map. A material with
        // bump and diffuse maps fills columns 0 and 1; one with only a diffuse map puts it in
        // column 0.
        std::size_t statement = 0;
        // Looks at the first array entry only; an empty array or an invalid first entry gives
        // null, and the statement is left out.
        auto texture = [&](const std::vector<TexturePtr>& array) -> const TexturePtr* {
            return !array.empty() && isValid(array[0]) ? &array[0] : nullptr;
        };
        if (const TexturePtr* t = texture(material.bumpMap())) {
            const std::wstring name = textureName(*t);
            // The bump value goes in front of the name as the -bm option, the form that MTLDecoder
            // accepts for this statement.
            out << L"bump -bm " << material.bumpValue() << L' ' << name << L'\n';
            logTexture(statement++, position, name);
        }
        if (const TexturePtr* t = texture(material.diffuseMap())) {
            const std::wstring name = textureName(*t);
            out << L"map_Kd " << name << L'\n';
            logTexture(statement++, position, name);
        }
        if (const TexturePtr* t = texture(material.opacityMap())) {
            const std::wstring name = textureName(*t);
            out << L"map_d " << name << L'\n';
            logTexture(statement++, position, name);
        }
        if (const TexturePtr* t = texture(material.specularMap())) {
            const std::wstring name = textureName(*t);
            out << L"map_Ks " << name << L'\n';
            logTexture(statement++, position, name);
        }
    }

    void logStats(std::uint64_t handle) {
        if (!mWriteLog)
            return;
        std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> builder(
            gnr::AttributeMapBuilder::create());
        // These are borrowed pointers into mMaterialNames, which must not change until
        // setStringArray() has been called.
        std::vector<const wchar_t*> names;
        for (const std::wstring& n : mMaterialNames)
            names.push_back(n.c_str());
        builder->setStringArray(L"Name", names.data(), names.size());
        builder->setInt(L"Total Materials", static_cast<std::int32_t>(mMaterialNames.size()));
        // One column per texture position, named Texture_0, Texture_1 and so on. Each has one
        // entry per material, so row i belongs to the material in row i of "Name".
        for (std::size_t k = 0; k < mColumns.size(); ++k) {
            std::vector<const wchar_t*> column;
            for (const std::wstring& n : mColumns[k])
                column.push_back(n.c_str());
            const std::wstring key = L"Texture_" + std::to_wstring(k);
            builder->setStringArray(key.c_str(), column.data(), column.size());
        }
        std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> stats(builder->createAttributeMap());
        mCallbacks->logStats(handle, nullptr, 0, gnr::CT_MATERIAL, stats.get());
    }

private:
    std::wstring textureName(const TexturePtr& texture) {
        // A texture met before gets its earlier name back, so materials that share one refer to
        // the same name and writeTexture() is not called for it again.
        if (auto it = mNames.find(texture); it != mNames.end())
            return it->second;
        std::wstring name;
        const gnrx::URIPtr uri = texture->getURI();
        // The existing path is used only if textures are not collected and the URI has the file
        // scheme. A texture without a URI, or with another scheme, goes through writeTexture()
        // even when collecting is off.
        if (!mCollectTextures && uri && uri->getScheme() == gnrx::URI::SCHEME_FILE)
            name = uri->getPath();
        else
            name = common::writeTexture(texture, mCallbacks, mPreparator, mNamespace, mBaseName, mExistingFiles, 0);
        mNames.emplace(texture, name);
        return name;
    }

    void logTexture(std::size_t statement, std::size_t position, const std::wstring& name) {
        if (!mWriteLog)
            return;
        // New columns start with an empty string for every material, so a material with fewer
        // textures keeps a blank entry and the rows stay aligned.
        while (mColumns.size() <= statement)
            mColumns.emplace_back(mMaterialCount);
        mColumns[statement][position] = name;
    }

    gnr::SimpleOutputCallbacks* mCallbacks;
    std::wstring mBaseName;
    bool mCollectTextures;
    int mExistingFiles;
    bool mWriteLog;
    std::size_t mMaterialCount;
    // Must stay declared before mNamespace: members are initialised in declaration order, and the
    // constructor obtains mNamespace from this object.
    gnrx::AsciiFileNamePreparator mPreparator{L"_", L"_"};
    gnrx::NamePreparator::NamespaceInfoPtr mNamespace;
    std::map<TexturePtr, std::wstring, common::ContentLess> mNames;
    std::vector<std::wstring> mMaterialNames;
    std::vector<std::vector<std::wstring>> mColumns;
};

} // namespace

const std::wstring& getMTLBaseNameDefault() {
    // Read from the options defaults on the first call and kept until the program ends, so the
    // returned reference stays valid.
    static const std::wstring value = obj::MTLOptions::read(nullptr).baseName;
    return value;
}

const std::wstring MTLEncoder::ID = L"com.velk.gnr.codecs.MTLEncoder";

MTLEncoder::MTLEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase<MTLEncoder>(id, options, callbacks) {}

MTLEncoder::~MTLEncoder() = default;

// Nothing to set up or complete: encode() opens, writes and closes the library within a single
// call.
void MTLEncoder::init(gnrx::GenerateContext&) {}

void MTLEncoder::finish(gnrx::GenerateContext&) {}

void MTLEncoder::encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) {
    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    const gnr::AttributeMap* options = getOptions();
    const obj::MTLOptions o = obj::MTLOptions::read(options);
    const std::wstring& baseName = o.baseName;
    const bool collectTextures = o.collectTextures;
    const bool writeLog = o.writeLog;
    const int existingFiles = o.existingFiles;
    const std::wstring fileName = baseName + L".mtl";

    // All contents are checked before the file is opened, so a wrong type throws without leaving a
    // partly written library behind. A null entry is rejected as well, since dynamic_cast of a
    // null pointer gives null.
    std::vector<const gnrx::Material*> materials;
    for (const auto& content : contents) {
        const auto* material = dynamic_cast<const gnrx::Material*>(content.get());
        if (material == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "content is not a material");
        materials.push_back(material);
    }

    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle = callbacks->open(
        MTLEncoder::ID.c_str(), gnr::CT_MATERIAL, fileName.c_str(), gnr::SimpleOutputCallbacks::SE_UTF8,
        existingFiles == 1 ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS, &status);
    // With existingFiles 1 a file that is already there is an accepted outcome: it is left alone,
    // a warning is logged and the caller sees no exception. In the other modes the same status
    // counts as a failure below.
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS && existingFiles == 1) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Encoder '%s' : must not override, skipping write operation of '%s'.") %
            MTLEncoder::ID % fileName;
        return;
    }
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to create file/block '%s'.") % MTLEncoder::ID %
            fileName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }

    // Becomes true only after everything was written and flushed. The stream and the writer live
    // inside the try block, so both are destroyed before any of the close() calls, on the error
    // path too.
    bool written = false;
    try {
        common::WideOutputStream out(callbacks, handle);
        LibraryWriter writer(callbacks, baseName, collectTextures, existingFiles, writeLog, materials.size());
        for (std::size_t i = 0; i < materials.size(); ++i) {
            writer.write(out, *materials[i], i);
            out << L'\n';
        }
        writer.logStats(handle);
        out.flush();
        // Stream output can fail by setting a state flag without throwing, so the flag is tested,
        // and only after flush() has pushed out what was still buffered.
        written = !out.bad();
    } catch (...) {
        // The result of close() is ignored here because the exception already under way is the one
        // to report.
        callbacks->close(handle, nullptr, 0);
        throw;
    }
    if (!written) {
        callbacks->close(handle, nullptr, 0);
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to write file/block '%s'.") % MTLEncoder::ID %
            fileName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    // Closing can still fail after a good flush, and the library counts as written only if it
    // succeeds.
    if (callbacks->close(handle, nullptr, 0) != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to close file/block '%s'.") % MTLEncoder::ID %
            fileName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
}

MTLOptionsValidator::MTLOptionsValidator() : mPreparator(std::make_unique<gnrx::AsciiFileNamePreparator>(L"_", L"_")) {}

MTLOptionsValidator::~MTLOptionsValidator() = default;

void MTLOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                   gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                   std::shared_ptr<gnrx::OptionStates>&) {
    // Works on a copy of the name. The builder receives a baseName only if legalizeBaseName()
    // returns true; otherwise this method sets nothing.
    std::wstring baseName = obj::MTLOptions::read(options.get()).baseName;
    if (common::legalizeBaseName(baseName, L".mtl", *mPreparator))
        builder->setString(L"baseName", baseName.c_str());
}
