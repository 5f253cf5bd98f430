/*
 * Defines the shared constants as namespace-scope objects that are initialized from top to bottom
 * when the library loads. That order carries meaning: the attribute keys are concatenated from the
 * separator, and each namespace is copied from its parent, so a derived constant has to stay below
 * what it reads. The accessors at the end build their objects on first call instead, and the two
 * extension lists draw on the extension strings defined here.
 */
#include "library/USDConstants.h"

#include "encoder/USDEncoderState.h"

namespace usd {

namespace {

// Takes the path by value, so the parent constant stays unchanged and the longer copy is returned.
// With {"Quarnel"} and "Rule" the result is {"Quarnel", "Rule"}.
AttributeNamespace appended(AttributeNamespace path, const char* element) {
    path.emplace_back(element);
    return path;
}

} // namespace

// Encoder and decoder share one display name, so only the ids tell the two apart.
const std::wstring ENCODER_ID = L"com.velk.gnr.codecs.USDEncoder";
const std::wstring ENCODER_NAME = L"Universal Scene Description (USD)";
const std::wstring ENCODER_DESCRIPTION = L"Encodes geometry into the Universal Scene Description.";
const std::wstring DECODER_ID = L"com.velk.gnr.codecs.USDDecoder";
const std::wstring DECODER_NAME = L"Universal Scene Description (USD)";
const std::wstring DECODER_DESCRIPTION = L"Decodes geometry from the Universal Scene Description.";
const std::wstring PROVIDER_ID = L"com.velk.gnr.codecs.USDResolveMapProvider";
const std::wstring PROVIDER_NAME = L"USDResolveMapProvider";
const std::wstring PROVIDER_DESCRIPTION = L"Resolves URIs for embedded files in USD/USDZ archives.";
const std::wstring ADAPTOR_ID = L"com.velk.gnr.codecs.USDAdaptor";
const std::wstring ADAPTOR_NAME = L"USD Adaptor";
const std::wstring ADAPTOR_DESCRIPTION = L"Resolves embedded resources within USD archives.";

const std::wstring EXT_USD = L".usd";
const std::wstring EXT_USDA = L".usda";
const std::wstring EXT_USDC = L".usdc";
const std::wstring EXT_USDZ = L".usdz";

const std::wstring MEMBER_SCHEME = L"usd";
const std::wstring MANDATORY_ANNOTATION = L"@Mandatory";

// The token texts are matched exactly, including case, so a changed letter names a different
// shader, input or output.
const usdl::TfToken TOKEN_PREVIEW_SURFACE("UsdPreviewSurface");
const usdl::TfToken TOKEN_UV_TEXTURE("UsdUVTexture");
const usdl::TfToken TOKEN_PRIMVAR_READER_FLOAT2("UsdPrimvarReader_float2");
const usdl::TfToken TOKEN_PRIMVAR_READER_FLOAT3("UsdPrimvarReader_float3");
const usdl::TfToken TOKEN_DIFFUSE_COLOR("diffuseColor");
const usdl::TfToken TOKEN_EMISSIVE_COLOR("emissiveColor");
const usdl::TfToken TOKEN_USE_SPECULAR_WORKFLOW("useSpecularWorkflow");
const usdl::TfToken TOKEN_METALLIC("metallic");
const usdl::TfToken TOKEN_ROUGHNESS("roughness");
const usdl::TfToken TOKEN_OPACITY("opacity");
const usdl::TfToken TOKEN_OPACITY_THRESHOLD("opacityThreshold");
const usdl::TfToken TOKEN_NORMAL("normal");
const usdl::TfToken TOKEN_OCCLUSION("occlusion");
const usdl::TfToken TOKEN_FILE("file");
const usdl::TfToken TOKEN_ST("st");
const usdl::TfToken TOKEN_WRAP_S("wrapS");
const usdl::TfToken TOKEN_WRAP_T("wrapT");
const usdl::TfToken TOKEN_REPEAT("repeat");
const usdl::TfToken TOKEN_FALLBACK("fallback");
const usdl::TfToken TOKEN_R("r");
const usdl::TfToken TOKEN_G("g");
const usdl::TfToken TOKEN_B("b");
const usdl::TfToken TOKEN_A("a");
const usdl::TfToken TOKEN_RGB("rgb");
const usdl::TfToken TOKEN_RGBA("rgba");
const usdl::TfToken TOKEN_VARNAME("varname");
const usdl::TfToken TOKEN_RESULT("result");
// The colon is part of the name and puts stPrimvarName into the namespace "frame".
const usdl::TfToken TOKEN_ST_PRIMVAR_NAME("frame:stPrimvarName");
const usdl::TfToken TOKEN_XFORM("Xform");
// Holds one entry, so 0 is the only valid index.
const std::vector<usdl::TfToken> UV_SET_PRIMVARS{usdl::TfToken("uv0")};

const usdl::TfToken TOKEN_NONE("none");
const usdl::TfToken TOKEN_PBR_SHADER("PBRShader");

const std::string ROOT_PRIM_PATH = "/";
// Appending a child to the absolute root yields "/generated". SHARED_ASSET_NAME spells the same
// word separately, so changing one leaves the other as it was.
const usdl::SdfPath GENERATED_PRIM_PATH = usdl::SdfPath::AbsoluteRootPath().AppendChild(usdl::TfToken("generated"));
const usdl::SdfPath MATERIALS_PRIM_PATH = usdl::SdfPath::AbsoluteRootPath().AppendChild(usdl::TfToken("Materials"));

const std::wstring ATTRIBUTE_KEY_SEPARATOR = L"/";
// The chain has to start with the std::wstring, because two wide literals cannot be added to each
// other: "/" + "enc/" gives "/enc/", and "metaData/" completes "/enc/metaData/".
const std::wstring METADATA_ATTRIBUTE_PREFIX = ATTRIBUTE_KEY_SEPARATOR + L"enc/" + L"metaData/";
const std::wstring OBJECT_ID_ATTRIBUTE_KEY = ATTRIBUTE_KEY_SEPARATOR + L"enc/" + L"objectID";

const std::string RANDOM_SEED_ATTRIBUTE = "RandomSeed";
const std::string RULE_FILE_ATTRIBUTE = "RuleFile";
const std::string START_RULE_ATTRIBUTE = "StartRule";

const AttributeNamespace ROOT_NAMESPACE{"Quarnel"};
const AttributeNamespace OBJECT_NAMESPACE = appended(ROOT_NAMESPACE, "Object");
const AttributeNamespace ID_NAMESPACE = appended(ROOT_NAMESPACE, "ID");
const AttributeNamespace REPORTS_NAMESPACE = appended(ROOT_NAMESPACE, "Reports");
const AttributeNamespace RULE_NAMESPACE = appended(ROOT_NAMESPACE, "Rule");
// Extends RULE_NAMESPACE rather than the root, which gives the three elements Quarnel, Rule and
// User.
const AttributeNamespace RULE_USER_NAMESPACE = appended(RULE_NAMESPACE, "User");

const std::vector<double> EMPTY_TEXTURE_COORDINATES;

// Points to a default-constructed key and is not null. Building it needs the complete AssetKey
// type, which the header only forward-declares.
const std::shared_ptr<const AssetKey> EMPTY_PROTOTYPE_KEY = std::make_shared<const AssetKey>();

const std::filesystem::path ASSETS_FOLDER("assets");
const std::filesystem::path LAYERS_FOLDER("layers");
const std::filesystem::path TEXTURES_FOLDER("textures");
const std::filesystem::path PARENT_FOLDER("..");
const std::wstring MATERIALS_LAYER_NAME = L"materials";
const std::wstring SHARED_ASSET_NAME = L"generated";
const std::wstring LAYER_NAME_SEPARATOR = L"/";

// The map is const, so operator[] is not available, and a lookup must handle keys that are not
// listed. The numbers are not consecutive: bumpMap has 1 and specularMap has 3.
const std::map<std::wstring, int> TEXTURE_UV_SETS{
    {L"diffuseMap", 0},  {L"bumpMap", 1},      {L"specularMap", 3},  {L"opacityMap", 4},  {L"normalMap", 5},
    {L"emissiveMap", 6}, {L"occlusionMap", 7}, {L"roughnessMap", 8}, {L"metallicMap", 9},
};

// The size is part of the type and is repeated in the header. Removing an id without lowering the
// 6 would leave an empty string at the end.
const std::array<std::wstring, 6> TEXTURE_ENCODER_IDS{
    L"com.velk.gnr.codecs.PNGEncoder", L"com.velk.gnr.codecs.JPGEncoder", L"com.velk.gnr.codecs.TIFFEncoder",
    L"com.velk.gnr.codecs.DxtEncoder", L"com.velk.gnr.codecs.RAWEncoder", L"com.velk.gnr.codecs.JPGAEncoder",
};

// A function-local static is ready whenever it is first called, even while other namespace-scope
// objects are still being initialized.
const std::string& emptyString() {
    static const std::string empty;
    return empty;
}

// The first call copies the EXT_ strings, so it must come after this file's constants have been
// initialized.
const gnrx::FileExtensions& decoderExtensions() {
    static const gnrx::FileExtensions extensions(std::vector<std::wstring>{EXT_USD, EXT_USDA, EXT_USDC, EXT_USDZ});
    return extensions;
}

// The positions must agree with LAYER_EXTENSION_ITEM (0, .usdc) and PACKAGE_EXTENSION_ITEM (1,
// .usdz).
const gnrx::FileExtensions& encoderExtensions() {
    static const gnrx::FileExtensions extensions(std::vector<std::wstring>{EXT_USDC, EXT_USDZ});
    return extensions;
}

} // namespace usd
