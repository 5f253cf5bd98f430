// The 84 "material$" getters: each element comes from the shape's own material when that flags
// it as set, else from the material of the first mesh of the shape's geometry.
#include "builtins/BuiltinSupport.h"
#include "constants/BuiltinAssetNames.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "material/MaterialAttributes.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/HexColor.h"
#include "util/Texture.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace srb {

namespace {

core::Shape& currentShape(Processor& p) {
    core::Shape* shape = p.topShape();
    if (shape == nullptr)
        throw std::runtime_error("SPU: material getter without a current shape");
    return *shape;
}

// The material of the geometry's first mesh; the shape's own without a mesh.
const util::Material& geometryMaterial(const core::Shape& shape) {
    if (shape.geometry && shape.geometry->getMeshCount() != 0)
        return shape.geometry->getMesh(0).material;
    return shape.material;
}

std::uint64_t keyOf(std::size_t keyDefRow) {
    return core::builtinShaderKeyIndex()[keyDefRow];
}

const util::Material& select(const core::Shape& shape, std::size_t keyDefRow, std::size_t element) {
    return shape.material.selectIfSet(geometryMaterial(shape), keyOf(keyDefRow), element);
}

const GC::RuleString& emptyText() {
    static const GC::RuleString empty = std::make_shared<const std::wstring>();
    return empty;
}

GC::RuleString share(const std::wstring* text) {
    return text == nullptr ? emptyText() : std::make_shared<const std::wstring>(*text);
}

// An element of a colour or transform key.
template <std::size_t Row, std::size_t Element> double component(Processor& p) {
    return select(currentShape(p), Row, Element).builtinElement(Row, Element);
}

// A one-value float key.
template <std::size_t Row> double scalar(Processor& p) {
    const double* v = select(currentShape(p), Row, 0).findFloat(keyOf(Row));
    return v == nullptr ? 0.0 : *v;
}

// A texture layer's name as set; the substitute's name for a texture that was not found.
template <std::size_t Row, std::size_t Element> GC::RuleString mapName(Processor& p) {
    const util::Material& m = select(currentShape(p), Row, Element);
    const std::uint64_t key = keyOf(Row);
    std::size_t count = 0;
    const std::shared_ptr<const util::Texture>* textures = m.getTextures(key, &count);
    if (textures != nullptr && Element < count && textures[Element] &&
        textures[Element]->getName() == *constants::unknownTextureName())
        return constants::unknownTextureName();
    const std::wstring* names = m.getStrings(key, &count);
    return share(names != nullptr && Element < count ? names + Element : nullptr);
}

// A one-value string key.
template <std::size_t Row> GC::RuleString text(Processor& p) {
    return share(select(currentShape(p), Row, 0).findString(keyOf(Row)));
}

GC::RuleString shaderName(Processor& p) {
    const core::Shape& shape = currentShape(p);
    const util::Material& m = shape.material.getOwnValues().shaderSet != 0 ? shape.material : geometryMaterial(shape);
    return std::make_shared<const std::wstring>(m.getShader().getName());
}

GC::RuleString colorRgb(Processor& p) {
    return util::toHexColor(component<8, 0>(p), component<8, 1>(p), component<8, 2>(p));
}

// Whether a built-in's name is "material$" and the attribute name with each "." made "$".
constexpr bool isGetterOf(std::string_view builtin, std::string_view attribute) {
    constexpr std::string_view prefix = "material$";
    if (builtin.size() != prefix.size() + attribute.size() || !builtin.starts_with(prefix))
        return false;
    for (std::size_t i = 0; i < attribute.size(); ++i) {
        if (builtin[prefix.size() + i] != (attribute[i] == '.' ? '$' : attribute[i]))
            return false;
    }
    return true;
}

// The id of the getter of a material attribute; a compile error when there is none.
consteval BuiltinId getterId(std::string_view attribute, std::string_view signature) {
    for (std::size_t i = 0; i < BuiltinTable.size(); ++i) {
        if (isGetterOf(BuiltinTable[i].name, attribute) &&
            builtin_detail::signatureMatches(BuiltinTable[i].descriptor, signature))
            return static_cast<BuiltinId>(i);
    }
    throw "no material getter has this name and signature";
}

} // namespace

// One getter per row of util/MaterialAttributes.def.
#define GNR_MATERIAL_GETTER_ELEMENT(name, key, element)                                                                \
    registerBuiltin<getterId(name, "()D")>(&component<key, element>);
#define GNR_MATERIAL_GETTER_SCALAR(name, key, element) registerBuiltin<getterId(name, "()D")>(&scalar<key>);
#define GNR_MATERIAL_GETTER_ALIAS(name, key, element) registerBuiltin<getterId(name, "()D")>(&scalar<key>);
#define GNR_MATERIAL_GETTER_TEXTURE(name, key, element) registerBuiltin<getterId(name, "()S")>(&mapName<key, element>);
#define GNR_MATERIAL_GETTER_STRING(name, key, element) registerBuiltin<getterId(name, "()S")>(&text<key>);
#define GNR_MATERIAL_GETTER_SHADER(name, key, element) registerBuiltin<getterId(name, "()S")>(&shaderName);
#define GNR_MATERIAL_GETTER_DERIVED(name, key, element) registerBuiltin<getterId(name, "()S")>(&colorRgb);

void registerMaterialGetterBuiltins() {
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_GETTER_##kind(name, key, element)
#include "util/MaterialAttributes.def"
}

#undef GNR_MATERIAL_GETTER_DERIVED
#undef GNR_MATERIAL_GETTER_SHADER
#undef GNR_MATERIAL_GETTER_STRING
#undef GNR_MATERIAL_GETTER_TEXTURE
#undef GNR_MATERIAL_GETTER_ALIAS
#undef GNR_MATERIAL_GETTER_SCALAR
#undef GNR_MATERIAL_GETTER_ELEMENT

} // namespace srb
