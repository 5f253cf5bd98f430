// The material edits of the rule language: color, texture, setMaterial and resetMaterial. They
// change only the current shape's material (and, for resetMaterial, its meshes' materials)
// through the processor's cached material setters, so they live beside those setters rather
// than among the geometry operations.
#include "builtins/BuiltinSupport.h"
#include "builtins/MaterialEdits.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "material/MaterialAttributes.h"
#include "operations/OperationSupport.h"
#include "operations/geometry/GeometryEdits.h"
#include "rulefile/Selector.h"
#include "shape/Shape.h"
#include "support/HexDigit.h"

#include "gnrx/Texture.h"
#include "util/BuiltinMaterialKeys.h"
#include "util/Material.h"
#include "util/Texture.h"
#include "util/TextureHeader.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace srb {

using builtins::handle;

namespace {

using TargetSelector = sel::Selector<"MaterialTargetSelector">;

// Both keys are edited by each texture call, so that the opacity map follows the colour map.
const std::wstring COLORMAP_KEY = L"material.colormap";
const std::wstring OPACITYMAP_KEY = L"material.opacitymap";

const std::wstring& textOf(const GC::RuleString& s) {
    // Static, so that the returned reference stays valid when the text is null. Otherwise the
    // result refers to the caller's string, which has to outlive it.
    static const std::wstring empty;
    return s ? *s : empty;
}

core::Shape& currentShape(Processor& p) {
    core::Shape* shape = p.topShape();
    // Checked here so that the edits can use the shape by reference without a null test.
    if (shape == nullptr)
        throw std::runtime_error("SPU: material edit without a current shape");
    return *shape;
}

// The UTF-16 code units of a text of at most 9 units (a unit above U+FFFF stands for its two
// surrogates, neither a digit); false when the text is longer.
bool utf16Units(const std::wstring& text, std::array<wchar_t, 9>& units, std::size_t& count) {
    count = 0;
    for (const wchar_t c : text) {
        // Only where wchar_t is wider than 16 bits can a unit exceed 0xFFFF. Counting it as two
        // keeps the length test in colorFromText the same on every platform.
        const std::size_t width = static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
        // Tested before writing, so the array cannot overflow; after false, count and units
        // describe only the part read so far.
        if (count + width > units.size())
            return false;
        for (std::size_t i = 0; i < width; ++i)
            units[count++] = width == 1 ? c : static_cast<wchar_t>(0xD800);
    }
    return true;
}

// The byte of two hexadecimal digits, or -1.
int hexByte(wchar_t high, wchar_t low) {
    // The digits 8F give 8 * 16 + 15 = 143; one bad digit spoils the whole byte.
    const int h = core::hexDigitValue(high);
    const int l = core::hexDigitValue(low);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

void colorFromText(Processor& p, const GC::RuleString& value) {
    const std::wstring& text = textOf(value);
    std::array<wchar_t, 9> u{};
    std::size_t n = 0;
    // The -1 marks a channel not read, so a wrong length, a missing # and a bad digit all end in
    // the same warning below.
    int rgb[3] = {-1, -1, -1};
    // The conversion has to stand first because it sets n. Seven units are # and three digit
    // pairs, nine add a pair for alpha.
    if (utf16Units(text, u, n) && (n == 7 || n == 9) && u[0] == L'#') {
        // The pairs start at 1, 3 and 5: #FF8000 gives 255, 128, 0 and thus about 1.0, 0.502, 0.0.
        for (std::size_t i = 0; i < 3; ++i)
            rgb[i] = hexByte(u[1 + 2 * i], u[2 + 2 * i]);
    }
    if (rgb[0] < 0 || rgb[1] < 0 || rgb[2] < 0) {
        p.addSRLWarning(L"Color with invalid argument '" + text + L"', ignoring operation.");
        return;
    }
    p.setMaterialColor({rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0});
    // The colour is already set here, so a bad alpha pair costs only the alpha. A text of seven
    // units leaves the opacity as it was.
    if (n == 9) {
        const int alpha = hexByte(u[7], u[8]);
        if (alpha < 0)
            p.addSRLWarning(L"Color with invalid alpha argument '" + text + L"', ignoring alpha.");
        else
            p.setMaterialOpacity(alpha / 255.0);
    }
}

// Warns with the values as given when any lies outside [0, 1] (NaN included), then clamps them;
// NaN becomes 0.
template <std::size_t N> void clampColorValues(Processor& p, std::array<double, N>& v) {
    bool outside = false;
    // The negated test also catches NaN, which fails every comparison.
    for (const double x : v)
        outside = outside || !(x >= 0.0 && x <= 1.0);
    if (!outside)
        return;
    std::wstring message = L"Color with invalid arguments '";
    for (std::size_t i = 0; i < N; ++i)
        message += (i == 0 ? L"" : L", ") + core::ops::fixedSix(v[i]);
    p.addSRLWarning(message + L"', value will be clamped to [0.0,1.0].");
    // The values 1.5, -0.2, 0.3 become 1, 0, 0.3.
    for (double& x : v)
        x = x > 1.0 ? 1.0 : (x >= 0.0 ? x : 0.0);
}

// Leaves the opacity alone; only the form with four numbers sets it.
void colorRGB(Processor& p, double r, double g, double b) {
    std::array<double, 3> v{r, g, b};
    clampColorValues(p, v);
    p.setMaterialColor({v[0], v[1], v[2]});
}

void colorRGBA(Processor& p, double r, double g, double b, double a) {
    // Alpha joins the array so that one warning covers all four values.
    std::array<double, 4> v{r, g, b, a};
    clampColorValues(p, v);
    p.setMaterialColor({v[0], v[1], v[2]});
    p.setMaterialOpacity(v[3]);
}

// Whether the material's colour map holds a texture of four channels (RGBA8).
bool colormapHasFourChannels(const util::Material& material) {
    const std::uint64_t key =
        core::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(util::BuiltinMaterialKeys::DIFFUSE_MAP)];
    const std::shared_ptr<const util::Texture> texture = material.getTexture(key, 0);
    // No colour map counts as not having four channels.
    if (!texture)
        return false;
    return texture->getHeaderFields().format == gnrx::Texture::RGBA8;
}

void texture(Processor& p, const GC::RuleString& key) {
    const std::wstring& text = textOf(key);
    // Has to come first, since the channel test below reads the colour map that this edit has just
    // set.
    applyMaterialStringEdit(p, COLORMAP_KEY, text);
    static const std::wstring none;
    // The opacity edit runs in either case, with the same text for a four-channel image and with
    // none otherwise. As none is a named string, the choice yields a reference and copies nothing.
    applyMaterialStringEdit(p, OPACITYMAP_KEY, colormapHasFourChannels(currentShape(p).material) ? text : none);
}

void setMaterial(Processor& p, const std::shared_ptr<const GC::StringArray>& entries) {
    // Stands in for a null array, which is thus handled as a list without entries.
    static const GC::StringArray::Elements none;
    p.setMaterialAttributes(entries ? entries->elements() : none);
}

void resetMaterial(Processor& p, TargetSelector target) {
    core::Shape& shape = currentShape(p);
    // The two flags are independent, and the target all sets both.
    const bool own = target == TargetSelector::of("shape") || target == TargetSelector::of("all");
    const bool meshes = target == TargetSelector::of("geometry") || target == TargetSelector::of("all");
    // Replaces the whole material, so earlier colour, opacity and texture edits on the shape are
    // dropped together.
    if (own)
        shape.material = util::Material(util::Shader::getEmptyShader());
    if (meshes)
        core::ops::resetMaterials(shape);
}

} // namespace

void registerMaterialBuiltins() {
    // Strings and arrays arrive as shared pointers and are taken by reference, which saves a
    // reference count update; numbers are taken by value.
    handle<builtinId("color", "(S)V")>([](Processor& p, const auto& text) { colorFromText(p, text); });
    handle<builtinId("color", "(D,D,D)V")>([](Processor& p, auto... a) { colorRGB(p, a...); });
    handle<builtinId("color", "(D,D,D,D)V")>([](Processor& p, auto... a) { colorRGBA(p, a...); });
    handle<builtinId("texture", "(S)V")>([](Processor& p, const auto& key) { texture(p, key); });
    handle<builtinId("setMaterial", "(SA)V")>([](Processor& p, const auto& entries) { setMaterial(p, entries); });
    // Without a target only the shape's own material is reset, and the materials of its meshes
    // stay.
    handle<builtinId("resetMaterial", "()V")>([](Processor& p) { resetMaterial(p, TargetSelector::of("shape")); });
    handle<builtinId("resetMaterial", "(MaterialTargetSelector)V")>(
        [](Processor& p, auto target) { resetMaterial(p, target); });
}

} // namespace srb
