// The 84 "material$" getters: each element comes from the shape's own material when that flags
// it as set, else from the material of the first mesh of the shape's geometry.
#include "builtins/BuiltinSupport.h"
#include "constants/BuiltinAssetNames.h"
#include "material/MaterialAttributes.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/HexColor.h"
#include "util/Texture.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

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

} // namespace

#define GNR_MATERIAL_COMPONENT(name, row, element)                                                                     \
    registerBuiltin<builtinId("material$" name, "()D")>(&component<row, element>)
#define GNR_MATERIAL_TRAFO(map, row)                                                                                   \
    GNR_MATERIAL_COMPONENT(map "$su", row, 0);                                                                         \
    GNR_MATERIAL_COMPONENT(map "$sv", row, 1);                                                                         \
    GNR_MATERIAL_COMPONENT(map "$tu", row, 2);                                                                         \
    GNR_MATERIAL_COMPONENT(map "$tv", row, 3);                                                                         \
    GNR_MATERIAL_COMPONENT(map "$rw", row, 4)
#define GNR_MATERIAL_MAP(map, row, element)                                                                            \
    registerBuiltin<builtinId("material$" map, "()S")>(&mapName<row, element>)

void registerMaterialGetterBuiltins() {
    GNR_MATERIAL_COMPONENT("ambient$r", 7, 0);
    GNR_MATERIAL_COMPONENT("ambient$g", 7, 1);
    GNR_MATERIAL_COMPONENT("ambient$b", 7, 2);
    GNR_MATERIAL_COMPONENT("color$r", 8, 0);
    GNR_MATERIAL_COMPONENT("color$g", 8, 1);
    GNR_MATERIAL_COMPONENT("color$b", 8, 2);
    GNR_MATERIAL_COMPONENT("emissive$r", 9, 0);
    GNR_MATERIAL_COMPONENT("emissive$g", 9, 1);
    GNR_MATERIAL_COMPONENT("emissive$b", 9, 2);
    GNR_MATERIAL_COMPONENT("specular$r", 10, 0);
    GNR_MATERIAL_COMPONENT("specular$g", 10, 1);
    GNR_MATERIAL_COMPONENT("specular$b", 10, 2);
    registerBuiltin<builtinId("material$color$a", "()D")>(&scalar<2>);
    registerBuiltin<builtinId("material$opacity", "()D")>(&scalar<2>);
    registerBuiltin<builtinId("material$bumpValue", "()D")>(&scalar<0>);
    registerBuiltin<builtinId("material$metallic", "()D")>(&scalar<1>);
    registerBuiltin<builtinId("material$reflectivity", "()D")>(&scalar<4>);
    registerBuiltin<builtinId("material$roughness", "()D")>(&scalar<5>);
    registerBuiltin<builtinId("material$shininess", "()D")>(&scalar<6>);
    registerBuiltin<builtinId("material$opacitymap$cutoff", "()D")>(&scalar<3>);
    GNR_MATERIAL_TRAFO("bumpmap", 11);
    GNR_MATERIAL_TRAFO("colormap", 12);
    GNR_MATERIAL_TRAFO("dirtmap", 13);
    GNR_MATERIAL_TRAFO("emissivemap", 14);
    GNR_MATERIAL_TRAFO("metallicmap", 15);
    GNR_MATERIAL_TRAFO("normalmap", 16);
    GNR_MATERIAL_TRAFO("occlusionmap", 17);
    GNR_MATERIAL_TRAFO("opacitymap", 18);
    GNR_MATERIAL_TRAFO("roughnessmap", 19);
    GNR_MATERIAL_TRAFO("specularmap", 20);
    GNR_MATERIAL_MAP("bumpmap", 24, 0);
    GNR_MATERIAL_MAP("colormap", 25, 0);
    GNR_MATERIAL_MAP("dirtmap", 25, 1);
    GNR_MATERIAL_MAP("emissivemap", 26, 0);
    GNR_MATERIAL_MAP("metallicmap", 27, 0);
    GNR_MATERIAL_MAP("normalmap", 28, 0);
    GNR_MATERIAL_MAP("occlusionmap", 29, 0);
    GNR_MATERIAL_MAP("opacitymap", 30, 0);
    GNR_MATERIAL_MAP("roughnessmap", 31, 0);
    GNR_MATERIAL_MAP("specularmap", 32, 0);
    registerBuiltin<builtinId("material$name", "()S")>(&text<21>);
    registerBuiltin<builtinId("material$opacitymap$mode", "()S")>(&text<22>);
    registerBuiltin<builtinId("material$shader", "()S")>(&shaderName);
    registerBuiltin<builtinId("material$color$rgb", "()S")>(&colorRgb);
}

#undef GNR_MATERIAL_MAP
#undef GNR_MATERIAL_TRAFO
#undef GNR_MATERIAL_COMPONENT

} // namespace srb
