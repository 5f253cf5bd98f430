/*
 * Turns a table of alternating key and value cells into one material. decode gets the table
 * through the data backend, asks an empty probe material for the type of each key and passes the
 * value to the builder as a string, a float or, through setTexture, a texture. A pair that fails
 * adds a line to the warnings and the loop goes on, so one bad pair doesn't cost the others. A
 * failure to resolve the table itself is not caught here and ends the decode.
 */
#include "srlmat/SRLMatDecoder.h"

#include "common/AssetReferences.h"
#include "common/EncodeFailure.h"

#include "gnrx/DataBackend.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Table.h"
#include "gnrx/Texture.h"

#include <stdexcept>

namespace {

// True for keys that end in lower-case "map". The length is tested first, since size() - 3 would
// wrap around for a shorter key.
bool isTextureKey(const std::wstring& key) {
    return key.size() >= 3 && key.compare(key.size() - 3, 3, L"map") == 0;
}

// The key's type in the material model; 0 for a key it does not know (the material refuses it).
int typeOf(const gnrx::Material& probe, const std::wstring& key) {
    try {
        return probe.getType(key);
    } catch (const std::invalid_argument&) {
        return gnrx::Attributable::PT_UNDEFINED;
    }
}

} // namespace

SRLMatDecoder::SRLMatDecoder() = default;
SRLMatDecoder::~SRLMatDecoder() = default;

void SRLMatDecoder::setTexture(gnr::Cache* cache, gnrx::MaterialBuilder& builder, const std::wstring& key,
                               const std::wstring& value, const gnrx::ResolveMap* resolveMap,
                               const std::wstring& attributeKey, const std::shared_ptr<gnrx::Texture>& defaultTexture,
                               std::wstring& warnings) {
    std::wstring textureKey;
    std::shared_ptr<gnrx::Texture> texture = defaultTexture;
    // An empty value skips the path steps: textureKey stays empty and the default texture is set.
    if (!value.empty()) {
        textureKey = common::anchorAssetReference(resolveMap, key, value);
        // Has to stand between anchoring and resolving: it takes the anchored key, and a throw
        // here keeps the texture from being resolved.
        common::requireInsidePackage(resolveMap, key, value, textureKey);
        texture = gnrx::DataBackend::resolveTexture(cache, textureKey, resolveMap, &warnings);
    }
    const auto [arrayKey, index] = gnrx::Material::getShaderTextureArrayKeyAndIndexFromSRLMapName(attributeKey);
    builder.setTextureArrayItem(arrayKey, index, texture, textureKey);
}

void SRLMatDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& /*stream*/,
                           gnr::Cache* cache, const std::wstring& key, const gnrx::ResolveMap* resolveMap,
                           std::wstring& warnings) {
    results.clear();
    const std::shared_ptr<gnrx::Table> table = gnrx::DataBackend::resolveTable(cache, key, resolveMap, &warnings);
    gnrx::MaterialBuilder builder;
    // Taken from the builder before any attribute is set. It answers the type lookups and supplies
    // the default texture.
    const std::shared_ptr<gnrx::Material> probe = builder.createSharedAndReset();
    const std::shared_ptr<gnrx::Texture> defaultTexture = probe->getTextureArrayItem(L"diffuseMap", 0);
    const std::shared_ptr<const gnrx::Table::Cells> cells = table->getStrings();
    const std::shared_ptr<const std::vector<double>> numbers = table->getFloats();
    const std::size_t count = cells->size();
    // Cell i is a key and cell i + 1 its value. With 5 cells, i runs through 0, 2 and 4, and the
    // last key finds no cell 5 and gets a warning.
    for (std::size_t i = 0; i < count; i += 2) {
        const std::wstring& attribute = *(*cells)[i];
        if (i + 1 >= count) {
            warnings += L"key " + attribute + L": no value, ignoring.\n";
            continue;
        }
        const std::wstring& value = *(*cells)[i + 1];
        const int type = typeOf(*probe, attribute);
        if (type == gnrx::Attributable::PT_STRING) {
            // Texture attributes have the string type too, so the ending of the key tells them
            // apart.
            const bool texture = isTextureKey(attribute);
            try {
                if (texture)
                    setTexture(cache, builder, key, value, resolveMap, attribute, defaultTexture, warnings);
                else
                    builder.setString(attribute, value);
            } catch (...) {
                if (texture)
                    warnings +=
                        L"key " + attribute + L" failed, ignoring. Error: " + common::describeException() + L".\n";
                else
                    warnings += L"key " + attribute + L": string value " + value +
                                L" could not be set, ignoring. Error: " + common::describeException() + L".\n";
            }
        } else if (type == gnrx::Attributable::PT_FLOAT) {
            try {
                // The numbers are indexed like the string cells, so the value of this pair is at i
                // + 1 in both.
                builder.setFloat(attribute, (*numbers)[i + 1]);
            } catch (...) {
                warnings += L"key " + attribute + L": float value " + value + L" could not be set, ignoring. Error: " +
                            common::describeException() + L".\n";
            }
        } else {
            // Keys that typeOf reports as PT_UNDEFINED end here, along with types that are neither
            // string nor float.
            warnings += L"key " + attribute + L": type " + std::to_wstring(type) + L" unexpected, ignoring.\n";
        }
    }
    results.push_back(builder.createSharedAndReset(&warnings));
}
