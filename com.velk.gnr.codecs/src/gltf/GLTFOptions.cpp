/*
 * Defines the glTF encoder's output format enumeration and turns an untyped attribute map into a
 * complete set of option values. The single-option getter and the validator both go through
 * GLTFOptions::read, so they share the same defaults and fallbacks. The validator then writes the
 * values it settled on to the builder and leaves the incoming map untouched.
 */
#include "gltf/GLTFOptions.h"

#include "common/EncoderUtils.h"
#include "common/MaterialTextureHelpers.h"
#include "gltf/GLTFOptionsValidator.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/OptionStates.h"

#include <vector>

namespace gltf {

const std::wstring& getOutputFormatKey() {
    static const std::wstring key = L"outputFormat";
    return key;
}

const gnrx::StringEnum& getOutputFormatEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {GLTF_JSON_WITH_EXTERNAL_DATA, L"GLTF_JSON_WITH_EXTERNAL_DATA",
         L"glTF JSON with external geometry and textures"},
        {GLTF_GLB_WITH_SINGLE_BUFFER, L"GLTF_GLB_WITH_SINGLE_BUFFER", L"glTF binary (GLB)"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

// Reads the whole option struct for one field, so the fallback for a missing or mistyped value is
// the one validate gets.
int getOutputFormatOption(const gnr::AttributeMap* options) {
    return GLTFOptions::read(options).outputFormat;
}

#define GNR_OPTION_TABLE_STRUCT GLTFOptions
#define GNR_OPTION_TABLE_FILE "gltf/GLTFOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace gltf

GLTFEncoderOptionsValidator::GLTFEncoderOptionsValidator()
    : mPreparator(std::make_unique<gnrx::AsciiFileNamePreparator>(L"_", L"_")) {}

GLTFEncoderOptionsValidator::~GLTFEncoderOptionsValidator() = default;

void GLTFEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& optionsHolder,
                                           gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                           std::shared_ptr<gnrx::OptionStates>& states) {
    const gltf::GLTFOptions o = gltf::GLTFOptions::read(optionsHolder.get());
    // The ids in o have already been through read's fallback; this turns an id back into the
    // string value that the attribute map carries.
    auto setEnum = [&](const wchar_t* key, const gnrx::StringEnum& enumeration, int id) {
        builder->setString(key, enumeration.getValueById(id).c_str());
    };

    // A working copy, since o is const and the name is changed in place. The builder receives it
    // only when legalizeBaseName returns true.
    std::wstring baseName = o.baseName;
    if (common::legalizeBaseName(baseName, L".glb", *mPreparator))
        builder->setString(L"baseName", baseName.c_str());
    setEnum(L"existingFiles", common::getExistingFilesEnum(), o.existingFiles);
    setEnum(gltf::getOutputFormatKey().c_str(), gltf::getOutputFormatEnum(), o.outputFormat);
    setEnum(L"fileGranularity", common::getFileGranularityEnum(), o.fileGranularity);
    setEnum(L"meshGranularity", common::getMeshGranularityEnum(), o.meshGranularity);
    // The caller may pass no states. The memory budget applies only when files are split by
    // MEMORY_BUDGET, so START_SHAPE disables that option.
    if (states)
        states->setState(L"memoryBudget", o.fileGranularity == gltf::MEMORY_BUDGET ? gnrx::OptionStates::ENABLED
                                                                                   : gnrx::OptionStates::DISABLED);
}
