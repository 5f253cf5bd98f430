/*
 * Builds Unreal PBR materials as graphs of Datasmith expressions, one for ordinary or atlas
 * materials and one for landscapes. A small builder adds nodes to the element and connects outputs
 * to inputs. In the ordinary conversion each texture sample is multiplied by a factor, except the
 * normal map, and tied to a material input; texture coordinates are connected last, shared by the
 * samples in an atlas and separate for each map otherwise. Parameter names and master labels are
 * part of the result, so changing them changes what the imported material exposes or refers to.
 */
#include "unreal/UnrealConstants.h"
#include "unreal/UnrealMaterialExporter.h"
#include "unreal/UnrealTextures.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace unreal {

namespace {

using Expression = IDatasmithMaterialExpression;
using Kind = EDatasmithExpressionKind;
// (output index, expression) per input position; an empty expression leaves the input open.
using Inputs = std::vector<std::pair<std::int32_t, Expression*>>;

const std::wstring QUARNEL_PBR_SHADER = L"QuarnelPBRShader";

// The Unreal UV channel and the transform prefix of the maps the graph samples through a
// channel switch.
struct MapRow {
    // Serves both as the coordinate index in the graph and as the key looked up in the mesh's
    // UVChannels.
    std::uint32_t channel;
    const std::wstring* prefix;
};

// From kind 5 on the channel is one below the kind, because kind 4 has none of its own: roughness,
// kind 7, uses channel 6. Kinds without a row get channel 0 and an empty prefix.
MapRow mapRow(std::uint32_t kind) {
    // Static because the row keeps a pointer to it after the function has returned.
    static const std::wstring NONE;
    switch (kind) {
    case 2:
        return {2, &param::NORMAL_MAP};
    case 3:
        return {3, &param::OPACITY_MAP};
    case 4:
        return {0, &NONE};
    case 5:
        return {4, &param::EMISSIVE_MAP};
    case 6:
        return {5, &param::OCCLUSION_MAP};
    case 7:
        return {6, &param::ROUGHNESS_MAP};
    case 8:
        return {7, &param::METALLIC_MAP};
    default:
        return {0, &NONE};
    }
}

// The expressions of one PBR element, added in the order of the calls.
class Graph {
public:
    // Keeps references only, so the converter and the element must outlive the graph. The
    // expression pointers it returns come from the element and are not freed here.
    Graph(AbstractUnrealMaterialConverter& converter, IDatasmithUEPbrMaterialElement& element)
        : mConverter(converter), mElement(element) {}

    Expression* add(Kind kind) { return mElement.AddMaterialExpression(static_cast<std::int32_t>(kind)); }

    Expression* addTextureCoordinate(std::int32_t channel) {
        Expression* e = add(Kind::TextureCoordinate);
        e->SetCoordinateIndex(channel);
        return e;
    }

    Expression* addScalarParameter(double value, const std::wstring& name) {
        Expression* e = add(Kind::Scalar);
        e->SetName(name.c_str());
        e->SetScalar(static_cast<float>(value));
        return e;
    }

    Expression* addBoolParameter(bool value, const std::wstring& name) {
        Expression* e = add(Kind::BoolParameter);
        e->SetName(name.c_str());
        e->SetBool(value);
        return e;
    }

    Expression* addColorParameter(const std::vector<double>& color, const std::wstring& name) {
        Expression* e = add(Kind::ColorParameter);
        e->SetName(name.c_str());
        e->SetColor(FLinearColor(materialColorBytes(color)));
        return e;
    }

    Expression* addGenericExpression(const std::wstring& expressionName, const Inputs& inputs) {
        Expression* e = add(Kind::Generic);
        // The position in the list is the input's index, so an empty entry holds its place and
        // later inputs do not move up. The number in each pair selects the output of the source
        // node.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i].second != nullptr)
                inputs[i].second->ConnectExpression(*e->GetInput(static_cast<std::int32_t>(i)), inputs[i].first);
        e->SetExpressionName(expressionName.c_str());
        return e;
    }

    // Unlike the generic form, this takes no output index: each source is connected through the
    // default output. A null entry again leaves its input open.
    Expression* addFunctionCall(const std::wstring& path, const std::vector<Expression*>& inputs) {
        Expression* e = add(Kind::FunctionCall);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i] != nullptr)
                inputs[i]->ConnectExpression(*e->GetInput(static_cast<std::int32_t>(i)));
        e->SetFunctionPathName(path.c_str());
        return e;
    }

    // The texture element is made (or found) before the expression exists.
    Expression* addTextureSample(const TexturePtr& texture, const std::wstring& parameterName, bool bypassCache,
                                 bool addressFlag) {
        // The name is looked up with the flag as 1 or 0, and the node then refers to the texture
        // by that name alone.
        const std::wstring textureName =
            getTextureElementName(mConverter, texture, parameterName, bypassCache, addressFlag ? 1 : 0);
        Expression* e = add(Kind::TextureSample);
        e->SetName(parameterName.c_str());
        e->SetTextureName(textureName.c_str());
        return e;
    }

    // Input 0 of a texture sample is its coordinates.
    static void feedCoordinates(Expression* source, Expression* sample) {
        source->ConnectExpression(*sample->GetInput(0));
    }

    // Mirrors v, scales (su, sv), turns by rw degrees, translates (tu, tv) and mirrors v back.
    Expression* addUVTransform(Expression* source, const std::wstring& prefix, const std::vector<double>& t) {
        // The five values are scale u, scale v, translation u, translation v and rotation, and the
        // suffixes use the same indices. With (2, 4, 0.1, 0.2, 0) the point (0.25, 0.5) becomes
        // (0.5, -2) after mirroring and scaling, (0.6, -1.8) after translating and (0.6, 1.8) at
        // the end.
        const auto& suffix = textureTransformSuffixes();
        Expression* b1 = addFunctionCall(BREAK_OUT_FLOAT2_COMPONENTS, {source});
        Expression* minusOne = addScalarParameter(-1.0, L"");
        // Output 1 of the split is v and output 0 is u. Mirroring v around the steps reverses the
        // sense of the rotation and of the v translation as seen in the incoming coordinates.
        Expression* vn = addGenericExpression(EXPRESSION_MULTIPLY, {{1, b1}, {0, minusOne}});
        Expression* su = addScalarParameter(t[0], prefix + suffix.at(0));
        Expression* u1 = addGenericExpression(EXPRESSION_MULTIPLY, {{0, b1}, {0, su}});
        Expression* sv = addScalarParameter(t[1], prefix + suffix.at(1));
        Expression* v1 = addGenericExpression(EXPRESSION_MULTIPLY, {{0, vn}, {0, sv}});
        Expression* f = addFunctionCall(MAKE_FLOAT2, {u1, v1});
        // The rotator counts in full turns, so 90 degrees are passed as 0.25.
        Expression* rw = addScalarParameter(t[4] / 360.0, prefix + suffix.at(4));
        // The second input stays open, which leaves the rotation centre at the function's own
        // default.
        Expression* rot = addFunctionCall(CUSTOM_ROTATOR, {f, nullptr, rw});
        Expression* b2 = addFunctionCall(BREAK_OUT_FLOAT2_COMPONENTS, {rot});
        Expression* tu = addScalarParameter(t[2], prefix + suffix.at(2));
        Expression* u2 = addGenericExpression(EXPRESSION_ADD, {{0, b2}, {0, tu}});
        Expression* tv = addScalarParameter(t[3], prefix + suffix.at(3));
        Expression* v2 = addGenericExpression(EXPRESSION_ADD, {{1, b2}, {0, tv}});
        Expression* minusOneBack = addScalarParameter(-1.0, L"");
        Expression* v3 = addGenericExpression(EXPRESSION_MULTIPLY, {{0, v2}, {0, minusOneBack}});
        return addFunctionCall(MAKE_FLOAT2, {u2, v3});
    }

    // Channel 0, or channel 1 where the mesh carries it and the colour map layer is not in use.
    Expression* addDiffuseUVSource(const UVChannels& channels, std::int32_t diffuseIndex,
                                   const gnrx::Material& material) {
        Expression* t0 = addTextureCoordinate(0);
        Expression* t1 = addTextureCoordinate(1);
        // A mesh with channel 1 and a first valid colour map at index 1 gives false, so the switch
        // takes t1. Without channel 1 the answer is true whatever the index.
        const bool first = channels.count(1) == 0 || diffuseIndex == 0;
        Expression* used = addBoolParameter(first, L"DiffuseMapUVUsed");
        // A static switch takes the value for true, the value for false and then the condition.
        Expression* sw = addGenericExpression(EXPRESSION_STATIC_SWITCH, {{0, t0}, {0, t1}, {0, used}});
        return addUVTransform(sw, param::COLOR_MAP, getFiveValueTransform(material, param::COLOR_MAP));
    }

    // The map's own channel where the mesh carries it, else channel 0.
    Expression* addMapUVSource(std::uint32_t kind, const UVChannels& channels, const std::vector<double>& transform) {
        const MapRow row = mapRow(kind);
        Expression* tc = addTextureCoordinate(static_cast<std::int32_t>(row.channel));
        std::wstring key = UnrealPBRMaterialConverter::textureKindToKey(kind);
        // Only the first letter is raised, so "normalMap" yields the parameter
        // "CustomNormalMapUVUsed".
        if (!key.empty() && key[0] >= L'a' && key[0] <= L'z')
            key[0] = static_cast<wchar_t>(key[0] - L'a' + L'A');
        // Decided per mesh: the switch falls back to channel 0 when the mesh lacks the channel,
        // while the node for the map's own channel is added either way.
        Expression* used = addBoolParameter(channels.count(row.channel) > 0, L"Custom" + key + L"UVUsed");
        Expression* t0 = addTextureCoordinate(0);
        Expression* sw = addGenericExpression(EXPRESSION_STATIC_SWITCH, {{0, tc}, {0, t0}, {0, used}});
        return addUVTransform(sw, *row.prefix, transform);
    }

    // frac(uv0) x uv1 + uv2: the face's coordinates within the region of size uv1 at uv2.
    Expression* addAtlasUVSource() {
        Expression* t0 = addTextureCoordinate(0);
        // The fraction is taken before scaling so that repeats stay inside the region. For uv0
        // (2.25, 0.5), size (0.25, 0.5) and corner (0.5, 0) it gives (0.25, 0.5), then (0.0625,
        // 0.25), and finally (0.5625, 0.25).
        Expression* fr = addGenericExpression(EXPRESSION_FRAC, {{0, t0}});
        Expression* t1 = addTextureCoordinate(1);
        Expression* mu = addGenericExpression(EXPRESSION_MULTIPLY, {{0, fr}, {0, t1}});
        Expression* t2 = addTextureCoordinate(2);
        return addGenericExpression(EXPRESSION_ADD, {{0, mu}, {0, t2}});
    }

private:
    AbstractUnrealMaterialConverter& mConverter;
    IDatasmithUEPbrMaterialElement& mElement;
};

// Masked with an atlas gives "M_MaskedAtlasMaster" and Blend without one "M_TranslucentMaster";
// any mode other than these two is labelled as opaque.
std::wstring parentLabel(OpacityMode mode, bool atlas) {
    std::wstring label = mode == Blend ? L"M_Translucent" : mode == Masked ? L"M_Masked" : L"M_Opaque";
    if (atlas)
        label += L"Atlas";
    return label + L"Master";
}

} // namespace

// The position in the table is the kind. Kinds past its end get a made-up key, so 9 becomes
// "s9Map".
std::wstring UnrealPBRMaterialConverter::textureKindToKey(std::uint32_t kind) {
    static const wchar_t* const KEYS[] = {L"bumpMap",      L"diffuseMap",   L"normalMap",
                                          L"opacityMap",   L"specularMap",  L"emissiveMap",
                                          L"occlusionMap", L"roughnessMap", L"metallicMap"};
    if (kind < std::size(KEYS))
        return KEYS[kind];
    return L"s" + std::to_wstring(kind) + L"Map";
}

// Adds the samples and their factors first and the coordinates afterwards. The order of the calls
// is the order of the expressions in the element, so moving a call reorders the graph.
TSharedRef<IDatasmithBaseMaterialElement> UnrealPBRMaterialConverter::convert(const MaterialPtr& material,
                                                                              const UVChannels& uvChannels,
                                                                              const std::wstring& elementName,
                                                                              bool atlas, OpacityMode requestedMode) {
    const TSharedRef<IDatasmithUEPbrMaterialElement> element =
        FDatasmithSceneFactory::CreateUEPbrMaterial(elementName.c_str());
    const gnrx::Material& m = *material;
    // The maps and factors below are read from the prepared material, the opacity mode and the UV
    // transforms from the one passed in. An atlas material is used as it is.
    const MaterialPtr prepared = atlas ? material : prepareDiffuseOpacity(material);
    const gnrx::Material& p = *prepared;
    const OpacityMode mode = getOpacityMode(m, requestedMode);
    element->SetParentLabel(parentLabel(mode, atlas).c_str());
    // The enum's number is passed straight on: 0, 1 and 2 are also Unreal's opaque, masked and
    // translucent blend modes, so the enum must not be renumbered.
    element->SetBlendMode(static_cast<std::int32_t>(mode));
    // Blended materials stay one-sided.
    element->SetTwoSided(mode == Opaque || mode == Masked);

    const DefaultTextures& defaults = defaultTextures();
    Graph graph(*this, *element);

    // Base colour: the colour map times the vertex colour (atlas) or the diffuse colour.
    const auto [diffuseIndex, diffuse] = findFirstValidTexture(p.diffuseMap(), defaults.diffuse);
    // The atlas flag is passed as bypassCache, here and for the other samples of this conversion.
    Expression* color = graph.addTextureSample(diffuse, param::COLOR_MAP, atlas, false);
    Expression* colorFactor = nullptr;
    if (atlas) {
        colorFactor = graph.addGenericExpression(EXPRESSION_VERTEX_COLOR, {});
    } else {
        // Only this branch connects the colour map's coordinates at once; in an atlas they follow
        // with the shared source at the end.
        colorFactor = graph.addColorParameter(p.diffuseColor(), param::COLOR);
        Graph::feedCoordinates(graph.addDiffuseUVSource(uvChannels, diffuseIndex, m), color);
    }
    graph.addGenericExpression(EXPRESSION_MULTIPLY, {{0, color}, {0, colorFactor}})
        ->ConnectExpression(element->GetBaseColor());

    // Opacity: the map's alpha times the vertex colour's alpha (atlas, blend) or the opacity.
    Expression* opacity = nullptr;
    // For an opaque material no opacity node is added and the pointer stays null, which the
    // coordinate step below relies on.
    if (mode == Masked || mode == Blend) {
        opacity = graph.addTextureSample(getFirstValidTexture(p.opacityMap(), defaults.diffuse), param::OPACITY_MAP,
                                         atlas, false);
        // Output 4 is alpha, on the vertex colour as on a texture sample. A masked atlas still
        // uses the scalar: a map alpha of 0.8 and an opacity of 0.5 give 0.4.
        const std::pair<std::int32_t, Expression*> factor =
            atlas && mode == Blend ? std::make_pair(4, colorFactor)
                                   : std::make_pair(0, graph.addScalarParameter(p.opacity(), param::OPACITY));
        graph.addGenericExpression(EXPRESSION_MULTIPLY, {{4, opacity}, factor})
            ->ConnectExpression(element->GetOpacity());
    }

    // Goes into the normal input directly, as there is no factor to multiply it by.
    Expression* normal =
        graph.addTextureSample(getFirstValidTexture(p.normalMap(), defaults.normal), param::NORMAL_MAP, atlas, false);
    normal->ConnectExpression(element->GetNormal());

    // Metallic from the blue channel, roughness from the green one.
    Expression* metallic = graph.addTextureSample(getFirstValidTexture(p.metallicMap(), defaults.metallicRoughness),
                                                  param::METALLIC_MAP, atlas, false);
    // Output 3 of a sample is blue and output 2 green, so one default texture can serve both
    // metallic and roughness.
    Expression* metallicAmount = graph.addScalarParameter(p.metallic(), param::METALLIC);
    graph.addGenericExpression(EXPRESSION_MULTIPLY, {{3, metallic}, {0, metallicAmount}})
        ->ConnectExpression(element->GetMetallic());

    Expression* roughness = graph.addTextureSample(getFirstValidTexture(p.roughnessMap(), defaults.metallicRoughness),
                                                   param::ROUGHNESS_MAP, atlas, false);
    // Only this shader's own roughness value is used; for others it is derived, so a reflectivity
    // of 0.2 gives a roughness of 0.8.
    const double roughnessValue = p.shader() == QUARNEL_PBR_SHADER ? p.roughness() : 1.0 - p.reflectivity();
    Expression* roughnessAmount = graph.addScalarParameter(roughnessValue, param::ROUGHNESS);
    graph.addGenericExpression(EXPRESSION_MULTIPLY, {{2, roughness}, {0, roughnessAmount}})
        ->ConnectExpression(element->GetRoughness());

    Expression* emissive = graph.addTextureSample(getFirstValidTexture(p.emissiveMap(), defaults.blackEmissive),
                                                  param::EMISSIVE_MAP, atlas, false);
    Expression* emissiveColor = graph.addColorParameter(p.emissiveColor(), param::EMISSIVE_COLOR);
    graph.addGenericExpression(EXPRESSION_MULTIPLY, {{0, emissive}, {0, emissiveColor}})
        ->ConnectExpression(element->GetEmissiveColor());

    if (atlas) {
        // Atlas materials carry no opacity map: that sample reads the fallback at its own coordinates.
        Expression* uv = graph.addAtlasUVSource();
        // One coordinate source feeds all five samples, since in an atlas the same region applies
        // to each map.
        for (Expression* sample : {color, normal, metallic, roughness, emissive})
            Graph::feedCoordinates(uv, sample);
    } else {
        if (opacity != nullptr)
            Graph::feedCoordinates(graph.addMapUVSource(3, uvChannels, getFiveValueTransform(m, param::OPACITY_MAP)),
                                   opacity);
        // The kind selects the channel and the parameter prefix, while the transform is read
        // separately by prefix. The two must name the same map, or its parameters would start with
        // another map's values.
        Graph::feedCoordinates(graph.addMapUVSource(2, uvChannels, getFiveValueTransform(m, param::NORMAL_MAP)),
                               normal);
        Graph::feedCoordinates(graph.addMapUVSource(7, uvChannels, getFiveValueTransform(m, param::ROUGHNESS_MAP)),
                               roughness);
        Graph::feedCoordinates(graph.addMapUVSource(8, uvChannels, getFiveValueTransform(m, param::METALLIC_MAP)),
                               metallic);
        Graph::feedCoordinates(graph.addMapUVSource(5, uvChannels, getFiveValueTransform(m, param::EMISSIVE_MAP)),
                               emissive);
    }
    return element;
}

// Divides the landscape's coordinates by its size so that the colour map spans it once: with sizeX
// 1024, a u of 512 becomes 0.5. The material's colour map is the only part of it used.
TSharedRef<IDatasmithBaseMaterialElement> UnrealPBRMaterialConverter::convertLandscape(const std::wstring& elementName,
                                                                                       const MaterialPtr& material,
                                                                                       double sizeX, double sizeY) {
    const TSharedRef<IDatasmithUEPbrMaterialElement> element =
        FDatasmithSceneFactory::CreateUEPbrMaterial(elementName.c_str());
    element->SetParentLabel(L"M_LandscapeMaster");
    Graph graph(*this, *element);
    // No index is set, so the node keeps its default channel.
    Expression* coordinates = graph.add(Kind::TextureCoordinate);
    Expression* components = graph.addFunctionCall(BREAK_OUT_FLOAT2_COMPONENTS, {coordinates});
    Expression* oneX = graph.addScalarParameter(1.0, L"");
    // The size stays a named parameter and the graph does the division, so the value can be
    // changed on the material without rebuilding the nodes.
    Expression* x = graph.addScalarParameter(sizeX, LANDSCAPE_SIZE_X);
    Expression* dx = graph.addGenericExpression(EXPRESSION_DIVIDE, {{0, oneX}, {0, x}});
    // Output 0, u, goes with the x size; the v counterpart below takes output 1 with the y size.
    Expression* mx = graph.addGenericExpression(EXPRESSION_MULTIPLY, {{0, dx}, {0, components}});
    Expression* oneY = graph.addScalarParameter(1.0, L"");
    Expression* y = graph.addScalarParameter(sizeY, LANDSCAPE_SIZE_Y);
    Expression* dy = graph.addGenericExpression(EXPRESSION_DIVIDE, {{0, oneY}, {0, y}});
    Expression* my = graph.addGenericExpression(EXPRESSION_MULTIPLY, {{0, dy}, {1, components}});
    // Here the cache is not bypassed, and the address flag is set, unlike for the maps of the
    // ordinary conversion.
    Expression* sample = graph.addTextureSample(getFirstValidTexture(material->diffuseMap(), defaultTextures().diffuse),
                                                param::COLOR_MAP, false, true);
    // Appending joins the two scaled scalars into the coordinate pair the sample needs.
    Graph::feedCoordinates(graph.addGenericExpression(EXPRESSION_APPEND_VECTOR, {{0, mx}, {0, my}}), sample);
    sample->ConnectExpression(element->GetBaseColor());
    // A constant 1 makes the surface fully rough.
    graph.addScalarParameter(1.0, L"")->ConnectExpression(element->GetRoughness());
    return element;
}

} // namespace unreal
