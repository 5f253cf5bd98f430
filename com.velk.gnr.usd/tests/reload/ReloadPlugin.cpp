// A test-only library of the USD library's objects, never registered, so it really unloads: its
// one extra export reads every constant and returns a digest of their values.
#include "decoder/USDDecoder.h"
#include "decoder/USDMaterialReader.h"
#include "encoder/USDEncoderState.h"
#include "encoder/USDNamePreparator.h"
#include "library/USDConstants.h"

#include <cstdint>
#include <functional>
#include <string>

// Folds the library's constants into one number by appending their values to a narrow and a wide
// string and hashing both. The order of the appends is part of the result, so moving a line
// changes the digest even when no constant has changed. Objects that have no text of their own
// contribute a count or a flag instead. The extern "C" linkage and default visibility keep the
// symbol under its plain name, so a host can look it up after loading the library.
extern "C" __attribute__((visibility("default"))) std::uint64_t gnrUsdTestConstantsDigest() {
    std::string text;
    // The list holds addresses, so the loop reads the token objects themselves and makes no copies
    // of them. The semicolon marks where a token ends: "ab" and "c" give "ab;c;", while "a" and
    // "bc" give "a;bc;".
    for (const usdl::TfToken* token : {&usd::TOKEN_PREVIEW_SURFACE,
                                       &usd::TOKEN_UV_TEXTURE,
                                       &usd::TOKEN_PRIMVAR_READER_FLOAT2,
                                       &usd::TOKEN_PRIMVAR_READER_FLOAT3,
                                       &usd::TOKEN_DIFFUSE_COLOR,
                                       &usd::TOKEN_EMISSIVE_COLOR,
                                       &usd::TOKEN_USE_SPECULAR_WORKFLOW,
                                       &usd::TOKEN_METALLIC,
                                       &usd::TOKEN_ROUGHNESS,
                                       &usd::TOKEN_OPACITY,
                                       &usd::TOKEN_OPACITY_THRESHOLD,
                                       &usd::TOKEN_NORMAL,
                                       &usd::TOKEN_OCCLUSION,
                                       &usd::TOKEN_FILE,
                                       &usd::TOKEN_ST,
                                       &usd::TOKEN_WRAP_S,
                                       &usd::TOKEN_WRAP_T,
                                       &usd::TOKEN_REPEAT,
                                       &usd::TOKEN_FALLBACK,
                                       &usd::TOKEN_R,
                                       &usd::TOKEN_G,
                                       &usd::TOKEN_B,
                                       &usd::TOKEN_A,
                                       &usd::TOKEN_RGB,
                                       &usd::TOKEN_RGBA,
                                       &usd::TOKEN_VARNAME,
                                       &usd::TOKEN_RESULT,
                                       &usd::TOKEN_ST_PRIMVAR_NAME,
                                       &usd::TOKEN_XFORM,
                                       &usd::TOKEN_NONE,
                                       &usd::TOKEN_PBR_SHADER})
        text += token->GetString() + ";";
    for (const usdl::TfToken& token : usd::UV_SET_PRIMVARS)
        text += token.GetString() + ";";
    text += usd::GENERATED_PRIM_PATH.GetString() + usd::MATERIALS_PRIM_PATH.GetString() + usd::ROOT_PRIM_PATH;
    // Paths and extension sets are turned into wide strings first, so that a single concatenation
    // can take them along with the plain strings.
    std::wstring wide = usd::EXT_USD + usd::EXT_USDA + usd::EXT_USDC + usd::EXT_USDZ + usd::MEMBER_SCHEME +
                        usd::MANDATORY_ANNOTATION + usd::METADATA_ATTRIBUTE_PREFIX + usd::OBJECT_ID_ATTRIBUTE_KEY +
                        usd::decoderExtensions().toString() + usd::encoderExtensions().toString() +
                        usd::ASSETS_FOLDER.wstring() + usd::LAYERS_FOLDER.wstring() + usd::TEXTURES_FOLDER.wstring() +
                        usd::PARENT_FOLDER.wstring() + usd::MATERIALS_LAYER_NAME + usd::SHARED_ASSET_NAME +
                        usd::LAYER_NAME_SEPARATOR + usd::letters() + usd::digits() + usd::ENCODER_ID +
                        usd::ENCODER_NAME + usd::ENCODER_DESCRIPTION + usd::DECODER_ID + usd::DECODER_NAME +
                        usd::DECODER_DESCRIPTION + usd::PROVIDER_ID + usd::PROVIDER_NAME + usd::PROVIDER_DESCRIPTION +
                        usd::ADAPTOR_ID + usd::ADAPTOR_NAME + usd::ADAPTOR_DESCRIPTION;
    // The braces copy each namespace path into a temporary list, so the elements are read once for
    // the copy and again for the text. A path of "a" and "b" adds "a:b:".
    for (const auto& path : {usd::ROOT_NAMESPACE, usd::OBJECT_NAMESPACE, usd::ID_NAMESPACE, usd::REPORTS_NAMESPACE,
                             usd::RULE_NAMESPACE, usd::RULE_USER_NAMESPACE})
        for (const std::string& element : path)
            text += element + ":";
    text += usd::RANDOM_SEED_ATTRIBUTE + usd::RULE_FILE_ATTRIBUTE + usd::START_RULE_ATTRIBUTE;
    // Adds the key followed directly by its set number, so a key "x" with set 1 adds "x1".
    for (const auto& [key, set] : usd::TEXTURE_UV_SETS)
        wide += key + std::to_wstring(set);
    for (const std::wstring& id : usd::TEXTURE_ENCODER_IDS)
        wide += id;
    // Adds the element count and not the contents.
    wide += std::to_wstring(usd::EMPTY_TEXTURE_COORDINATES.size());
    // Follows the pointer and adds one number: the material count, plus one if there is a
    // geometry. No materials and no geometry give 0, two materials with a geometry give 3.
    wide +=
        std::to_wstring(usd::EMPTY_PROTOTYPE_KEY->materials.size() + (usd::EMPTY_PROTOTYPE_KEY->geometry != nullptr));
    text += usd::emptyString();
    // Adds 128 flags, one for each character code from 0 to 127, so a change in the set's
    // membership flips the digit at that code's position.
    for (wchar_t c = 0; c < 128; ++c)
        wide += usd::pathCharacters().contains(c) ? L'1' : L'0';
    // Builds a mesh and adds the number of its vertex coordinates, so code that creates objects
    // runs as well as plain reads of constants.
    wide += std::to_wstring(createCubeMesh(2.0)->getVertexCoords().size());
    // The comparison is promoted to int, which adds "1" for a material and "0" for null.
    wide += std::to_wstring(defaultMaterial() != nullptr);
    // The factor 31 keeps the halves from cancelling out, since two equal hashes would give 0
    // under a plain XOR. The unsigned product may wrap around, which is well defined. std::hash
    // promises equal results for equal input only within one run of a program, so digests should
    // be compared inside the same process and not stored.
    return std::hash<std::string>()(text) ^ (std::hash<std::wstring>()(wide) * 31);
}
