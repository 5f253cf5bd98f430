#pragma once

// The writes behind every writable built-in material key, on a core material the caller owns:
// one free setter per key (the 69 float keys, then "name", "opacitymap.mode" and "shader") and
// the whole "diffuseColor" list. The rule language's "material." attributes, the extension
// material and its builder all write through these.
#include "util/Material.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace core::builtin {

void ambient_b(util::Material& material, double value);
void ambient_g(util::Material& material, double value);
void ambient_r(util::Material& material, double value);
void bumpValue(util::Material& material, double value);
void bumpmap_rw(util::Material& material, double value);
void bumpmap_su(util::Material& material, double value);
void bumpmap_sv(util::Material& material, double value);
void bumpmap_tu(util::Material& material, double value);
void bumpmap_tv(util::Material& material, double value);
void color_b(util::Material& material, double value);
void color_g(util::Material& material, double value);
void color_r(util::Material& material, double value);
void colormap_rw(util::Material& material, double value);
void colormap_su(util::Material& material, double value);
void colormap_sv(util::Material& material, double value);
void colormap_tu(util::Material& material, double value);
void colormap_tv(util::Material& material, double value);
void dirtmap_rw(util::Material& material, double value);
void dirtmap_su(util::Material& material, double value);
void dirtmap_sv(util::Material& material, double value);
void dirtmap_tu(util::Material& material, double value);
void dirtmap_tv(util::Material& material, double value);
void emissive_b(util::Material& material, double value);
void emissive_g(util::Material& material, double value);
void emissive_r(util::Material& material, double value);
void emissivemap_rw(util::Material& material, double value);
void emissivemap_su(util::Material& material, double value);
void emissivemap_sv(util::Material& material, double value);
void emissivemap_tu(util::Material& material, double value);
void emissivemap_tv(util::Material& material, double value);
void metallic(util::Material& material, double value);
void metallicmap_rw(util::Material& material, double value);
void metallicmap_su(util::Material& material, double value);
void metallicmap_sv(util::Material& material, double value);
void metallicmap_tu(util::Material& material, double value);
void metallicmap_tv(util::Material& material, double value);
void normalmap_rw(util::Material& material, double value);
void normalmap_su(util::Material& material, double value);
void normalmap_sv(util::Material& material, double value);
void normalmap_tu(util::Material& material, double value);
void normalmap_tv(util::Material& material, double value);
void occlusionmap_rw(util::Material& material, double value);
void occlusionmap_su(util::Material& material, double value);
void occlusionmap_sv(util::Material& material, double value);
void occlusionmap_tu(util::Material& material, double value);
void occlusionmap_tv(util::Material& material, double value);
void opacity(util::Material& material, double value);
void opacitymap_cutoff(util::Material& material, double value);
void opacitymap_rw(util::Material& material, double value);
void opacitymap_su(util::Material& material, double value);
void opacitymap_sv(util::Material& material, double value);
void opacitymap_tu(util::Material& material, double value);
void opacitymap_tv(util::Material& material, double value);
void reflectivity(util::Material& material, double value);
void roughness(util::Material& material, double value);
void roughnessmap_rw(util::Material& material, double value);
void roughnessmap_su(util::Material& material, double value);
void roughnessmap_sv(util::Material& material, double value);
void roughnessmap_tu(util::Material& material, double value);
void roughnessmap_tv(util::Material& material, double value);
void shininess(util::Material& material, double value);
void specular_b(util::Material& material, double value);
void specular_g(util::Material& material, double value);
void specular_r(util::Material& material, double value);
void specularmap_rw(util::Material& material, double value);
void specularmap_su(util::Material& material, double value);
void specularmap_sv(util::Material& material, double value);
void specularmap_tu(util::Material& material, double value);
void specularmap_tv(util::Material& material, double value);
void name(util::Material& material, const std::wstring& value);
// std::runtime_error "illegal value" for anything but exactly "blend", "mask" or "opaque"; the
// material is unchanged then.
void opacitymap_mode(util::Material& material, const std::wstring& value);
// Renames the material's own shader (keys and values unchanged) and flags the shader as set.
void shader(util::Material& material, const std::wstring& value);
// The list cut or padded to three values.
void diffuseColor(util::Material& material, const std::vector<double>& values);

using FloatSetter = void (*)(util::Material&, double);
using StringSetter = void (*)(util::Material&, const std::wstring&);

struct NamedFloatSetter {
    std::wstring_view key;
    FloatSetter set;
};
struct NamedStringSetter {
    std::wstring_view key;
    StringSetter set;
};

// The writable built-in keys in interface order (ascending UTF-16).
inline constexpr std::array<NamedFloatSetter, 69> FLOAT_SETTERS = {{
    {L"ambient.b", &ambient_b},
    {L"ambient.g", &ambient_g},
    {L"ambient.r", &ambient_r},
    {L"bumpValue", &bumpValue},
    {L"bumpmap.rw", &bumpmap_rw},
    {L"bumpmap.su", &bumpmap_su},
    {L"bumpmap.sv", &bumpmap_sv},
    {L"bumpmap.tu", &bumpmap_tu},
    {L"bumpmap.tv", &bumpmap_tv},
    {L"color.b", &color_b},
    {L"color.g", &color_g},
    {L"color.r", &color_r},
    {L"colormap.rw", &colormap_rw},
    {L"colormap.su", &colormap_su},
    {L"colormap.sv", &colormap_sv},
    {L"colormap.tu", &colormap_tu},
    {L"colormap.tv", &colormap_tv},
    {L"dirtmap.rw", &dirtmap_rw},
    {L"dirtmap.su", &dirtmap_su},
    {L"dirtmap.sv", &dirtmap_sv},
    {L"dirtmap.tu", &dirtmap_tu},
    {L"dirtmap.tv", &dirtmap_tv},
    {L"emissive.b", &emissive_b},
    {L"emissive.g", &emissive_g},
    {L"emissive.r", &emissive_r},
    {L"emissivemap.rw", &emissivemap_rw},
    {L"emissivemap.su", &emissivemap_su},
    {L"emissivemap.sv", &emissivemap_sv},
    {L"emissivemap.tu", &emissivemap_tu},
    {L"emissivemap.tv", &emissivemap_tv},
    {L"metallic", &metallic},
    {L"metallicmap.rw", &metallicmap_rw},
    {L"metallicmap.su", &metallicmap_su},
    {L"metallicmap.sv", &metallicmap_sv},
    {L"metallicmap.tu", &metallicmap_tu},
    {L"metallicmap.tv", &metallicmap_tv},
    {L"normalmap.rw", &normalmap_rw},
    {L"normalmap.su", &normalmap_su},
    {L"normalmap.sv", &normalmap_sv},
    {L"normalmap.tu", &normalmap_tu},
    {L"normalmap.tv", &normalmap_tv},
    {L"occlusionmap.rw", &occlusionmap_rw},
    {L"occlusionmap.su", &occlusionmap_su},
    {L"occlusionmap.sv", &occlusionmap_sv},
    {L"occlusionmap.tu", &occlusionmap_tu},
    {L"occlusionmap.tv", &occlusionmap_tv},
    {L"opacity", &opacity},
    {L"opacitymap.cutoff", &opacitymap_cutoff},
    {L"opacitymap.rw", &opacitymap_rw},
    {L"opacitymap.su", &opacitymap_su},
    {L"opacitymap.sv", &opacitymap_sv},
    {L"opacitymap.tu", &opacitymap_tu},
    {L"opacitymap.tv", &opacitymap_tv},
    {L"reflectivity", &reflectivity},
    {L"roughness", &roughness},
    {L"roughnessmap.rw", &roughnessmap_rw},
    {L"roughnessmap.su", &roughnessmap_su},
    {L"roughnessmap.sv", &roughnessmap_sv},
    {L"roughnessmap.tu", &roughnessmap_tu},
    {L"roughnessmap.tv", &roughnessmap_tv},
    {L"shininess", &shininess},
    {L"specular.b", &specular_b},
    {L"specular.g", &specular_g},
    {L"specular.r", &specular_r},
    {L"specularmap.rw", &specularmap_rw},
    {L"specularmap.su", &specularmap_su},
    {L"specularmap.sv", &specularmap_sv},
    {L"specularmap.tu", &specularmap_tu},
    {L"specularmap.tv", &specularmap_tv},
}};
inline constexpr std::array<NamedStringSetter, 3> STRING_SETTERS = {{
    {L"name", &name},
    {L"opacitymap.mode", &opacitymap_mode},
    {L"shader", &shader},
}};

// The free setter of a writable built-in key, null for any other name.
FloatSetter findFloatSetter(std::wstring_view key);
StringSetter findStringSetter(std::wstring_view key);

} // namespace core::builtin
