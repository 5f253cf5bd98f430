// color, texture, setMaterial and resetMaterial through their registered handlers: the colour
// texts and ranges with their warnings, the opacity map of four-channel textures (through the
// material model seam), the reset targets.

#include "BuiltinTestSupport.h"

#include "builtins/MaterialEdits.h"
#include "material/MaterialAttributes.h"
#include "rulefile/Selector.h"
#include "support/HexDigit.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

using builtintest::call;
using builtintest::str;
using srb::builtinId;

namespace {

// The signature is part of the id and tells the three overloads of color apart. The ids are
// constants because call takes them as template arguments.
constexpr srb::BuiltinId COLOR_TEXT = builtinId("color", "(S)V");
constexpr srb::BuiltinId COLOR_RGB = builtinId("color", "(D,D,D)V");
constexpr srb::BuiltinId COLOR_RGBA = builtinId("color", "(D,D,D,D)V");
constexpr srb::BuiltinId TEXTURE = builtinId("texture", "(S)V");
constexpr srb::BuiltinId SET_MATERIAL = builtinId("setMaterial", "(SA)V");
constexpr srb::BuiltinId RESET = builtinId("resetMaterial", "()V");
constexpr srb::BuiltinId RESET_TARGET = builtinId("resetMaterial", "(MaterialTargetSelector)V");

using Target = srb::sel::Selector<"MaterialTargetSelector">;

std::uint64_t keyOf(std::size_t keyDefRow) {
    return core::builtinShaderKeyIndex()[keyDefRow];
}
// Row of the opacity value, which the alpha of a colour text and the fourth colour argument also
// write.
const std::size_t OPACITY_ROW = 2;

// Gives nullopt when the material holds no diffuse colour, so tests can tell "never set" from any
// real colour. The three values are copied and do not depend on the material afterwards.
std::optional<std::vector<double>> colorOf(const util::Material& m) {
    const double* c = m.diffuseColor();
    if (c == nullptr)
        return std::nullopt;
    return std::vector<double>(c, c + 3);
}
// NaN stands for "no opacity stored". Callers have to test it with isnan, because NaN is not equal
// to itself.
double opacityOf(const util::Material& m) {
    const double* o = m.findFloat(keyOf(OPACITY_ROW));
    return o ? *o : std::numeric_limits<double>::quiet_NaN();
}

class MaterialBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        core::defineBuiltinShader();
        mFixture = std::make_unique<builtintest::ProcessorFixture>();
    }
    srb::Processor& processor() { return mFixture->processor(); }
    core::Shape& shape() { return *processor().topShape(); }
    util::Material& material() { return shape().material; }
    std::vector<std::wstring> messages() const { return mFixture->messages(); }

    std::unique_ptr<builtintest::ProcessorFixture> mFixture;
};

TEST(HexDigitValue, DigitsLettersAndTheirNeighbours) {
    // Besides the ends of each digit range, the table holds the characters just outside them: '/'
    // and ':' around the digits, '@' and 'G' around the capitals, '`' and 'g' around the small
    // letters. 0x10030 and 0x10041 have the low 16 bits of '0' and 'A', so cutting the character
    // to 16 bits would wrongly accept them.
    const std::pair<wchar_t, int> cases[] = {
        {L'0', 0},    {L'9', 9},    {L'A', 10},    {L'a', 10},   {L'F', 15},   {L'f', 15},    {L'/', -1},
        {L':', -1},   {L'@', -1},   {L'G', -1},    {L'`', -1},   {L'g', -1},   {L'\0', -1},   {L' ', -1},
        {0xFF10, -1}, {0xFF19, -1}, {0xFF21, -1},  {0xFF41, -1}, {0xFF46, -1}, {0x10030, -1}, {0x80, -1},
        {0xFF, -1},   {0x130, -1},  {0x10041, -1}, {L'-', -1},   {L'+', -1},
    };
    for (const auto& [c, value] : cases)
        EXPECT_EQ(core::hexDigitValue(c), value) << static_cast<std::uint32_t>(c);
    // Sweeps the first two Unicode planes and checks only the range: whatever the character, the
    // result is -1 or a value that fits four bits.
    for (std::uint32_t c = 0; c < 0x20000; ++c) {
        const int v = core::hexDigitValue(static_cast<wchar_t>(c));
        ASSERT_GE(v, -1);
        ASSERT_LE(v, 15);
    }
}

TEST_F(MaterialBuiltins, ColourTexts) {
    struct Case {
        const wchar_t* text;
        std::optional<std::vector<double>> color; // nullopt: unchanged
        double opacity;                           // NaN: unchanged
        const wchar_t* warning;                   // empty: none
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A text needs the '#' and then six digits, or eight with alpha, so only seven or nine units
    // pass the length test. For "#0aF0c1" the pairs are 0a = 10, F0 = 240 and c1 = 193, each
    // divided by 255. Bad digits among the first six refuse the whole text; bad digits in the
    // alpha pair drop only the alpha, so "#FF8000XY" still sets the colour.
    const Case cases[] = {
        {L"#FF8000", std::vector<double>{1, 128 / 255.0, 0}, nan, L""},
        {L"#ff800080", std::vector<double>{1, 128 / 255.0, 0}, 128 / 255.0, L""},
        {L"#0aF0c1", std::vector<double>{10 / 255.0, 240 / 255.0, 193 / 255.0}, nan, L""},
        {L"#FF80", std::nullopt, nan, L"Color with invalid argument '#FF80', ignoring operation."},
        {L"FF8000A", std::nullopt, nan, L"Color with invalid argument 'FF8000A', ignoring operation."},
        {L"#FF800", std::nullopt, nan, L"Color with invalid argument '#FF800', ignoring operation."},
        {L"#FF8000AAB", std::nullopt, nan, L"Color with invalid argument '#FF8000AAB', ignoring operation."},
        {L"#FF80G0", std::nullopt, nan, L"Color with invalid argument '#FF80G0', ignoring operation."},
        {L"#FF8000XY", std::vector<double>{1, 128 / 255.0, 0}, nan,
         L"Color with invalid alpha argument '#FF8000XY', ignoring alpha."},
        {L"", std::nullopt, nan, L"Color with invalid argument '', ignoring operation."},
        // A full-width digit is no digit.
        {L"#FF80\xFF10\xFF10", std::nullopt, nan,
         L"Color with invalid argument '#FF80\xFF10\xFF10', ignoring operation."},
        // A character above U+FFFF counts as two units: nine units, the alpha invalid.
        {L"#FF8000\U0001F600", std::vector<double>{1, 128 / 255.0, 0}, nan,
         L"Color with invalid alpha argument '#FF8000\U0001F600', ignoring alpha."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(builtintest::narrow(c.text));
        // Both resets matter: a colour left by the previous case would hide an operation that was
        // ignored, and old messages would spoil the exact comparison at the end.
        material() = util::Material();
        processor().out().record.srlErrors.clear();
        const util::Material before = material();
        call<COLOR_TEXT>(processor(), str(c.text));
        if (c.color) {
            // Fatal, because the optional is dereferenced right after it.
            ASSERT_TRUE(colorOf(material()));
            const std::vector<double> got = *colorOf(material());
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_DOUBLE_EQ(got[i], (*c.color)[i]);
        }
        // When neither colour nor opacity should change, the whole material is compared, which
        // also catches a write to some other attribute.
        if (std::isnan(c.opacity) && !c.color) {
            EXPECT_TRUE(material() == before);
        }
        if (!std::isnan(c.opacity)) {
            EXPECT_DOUBLE_EQ(opacityOf(material()), c.opacity);
        } else {
            // Opacity may be absent or still hold its earlier value. Two conditions are needed
            // because an absent value reads as NaN, which a plain comparison would report as
            // different.
            EXPECT_TRUE(std::isnan(opacityOf(material())) || opacityOf(material()) == opacityOf(before));
        }
        const std::wstring warning = c.warning;
        EXPECT_EQ(messages(), warning.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{warning});
        if (!warning.empty()) {
            // Level 1 is a warning; a bad colour text is not reported as an error.
            EXPECT_EQ(processor().out().record.srlErrors[0]->level, 1);
        }
    }
}

// Values outside 0 to 1 are brought to the nearer bound, so {1.5, 0.5, -1} becomes {1, 0.5, 0}.
// The warning prints all arguments as they were before clamping, with six decimals, including
// those in range. NaN needs care here: it is neither below 0 nor above 1, so a check made of those
// two comparisons alone would let it through.
TEST_F(MaterialBuiltins, ColourValuesAreClampedAfterAWarning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> in;
        std::vector<double> color;
        double opacity; // NaN: three values
        const wchar_t* warning;
    };
    const Case cases[] = {
        {{0.25, 0.5, 1}, {0.25, 0.5, 1}, nan, L""},
        {{1.5, 0.5, -1},
         {1, 0.5, 0},
         nan,
         L"Color with invalid arguments '1.500000, 0.500000, -1.000000', value will be clamped to [0.0,1.0]."},
        {{0, 0, 1, 0.5}, {0, 0, 1}, 0.5, L""},
        {{0.2, 2, 0.3, -0.5},
         {0.2, 1, 0.3},
         0,
         L"Color with invalid arguments '0.200000, 2.000000, 0.300000, -0.500000', value will be clamped to "
         L"[0.0,1.0]."},
        // A NaN that the float check let through is out of range and becomes 0.
        {{nan, 0.5, 0.5},
         {0, 0.5, 0.5},
         nan,
         L"Color with invalid arguments 'nan, 0.500000, 0.500000', value will be clamped to [0.0,1.0]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.size());
        material() = util::Material();
        processor().out().record.srlErrors.clear();
        // The number of inputs picks the overload: three values leave opacity out, four pass it
        // last.
        if (c.in.size() == 3)
            call<COLOR_RGB>(processor(), c.in[0], c.in[1], c.in[2]);
        else
            call<COLOR_RGBA>(processor(), c.in[0], c.in[1], c.in[2], c.in[3]);
        ASSERT_TRUE(colorOf(material()));
        // Exact comparison on purpose: values in range must come through unchanged, and clamped
        // ones are exactly 0 or 1.
        EXPECT_EQ(*colorOf(material()), c.color);
        if (!std::isnan(c.opacity)) {
            EXPECT_EQ(opacityOf(material()), c.opacity);
        }
        const std::wstring warning = c.warning;
        EXPECT_EQ(messages(), warning.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{warning});
    }
}

// Runs the builtin the way bytecode does, with red pushed first and blue last. Blue is therefore
// on top of the stack, and three different values reveal a handler that takes them in the wrong
// order.
TEST_F(MaterialBuiltins, ColourThroughTheOperandStack) {
    processor().operandStack.pushFloat(0.1);
    processor().operandStack.pushFloat(0.2);
    processor().operandStack.pushFloat(0.3);
    processor().callBuiltin(COLOR_RGB);
    EXPECT_EQ(*colorOf(material()), (std::vector<double>{0.1, 0.2, 0.3}));
}

// The attribute set by name has to go through the same parsing as color with a text: the green
// pair 80 is 128, giving 128/255.
TEST_F(MaterialBuiltins, ColourRgbAttributeRunsTheColourText) {
    call<builtinId("set", "(S,S)V")>(processor(), str(L"material.color.rgb"), str(L"#FF8000"));
    EXPECT_TRUE(messages().empty());
    ASSERT_TRUE(colorOf(material()));
    EXPECT_DOUBLE_EQ((*colorOf(material()))[1], 128 / 255.0);
}

// The built-in model, except that texture texts name the fake textures below.
struct TextureModel : srb::MaterialEditModel {
    // Fake textures by the text that names them; a text not found here counts as a missing
    // texture.
    std::map<std::wstring, std::shared_ptr<const util::Texture>> textures;
    // Every setString call in order, as key and value. It is mutable because the model's methods
    // are const.
    mutable std::vector<std::pair<std::wstring, std::wstring>> strings;

    bool setFloat(util::Material& m, const std::wstring& key, double value) const override {
        return srb::builtinMaterialEditModel().setFloat(m, key, value);
    }
    // Records the call before looking up the setter, so a key without one is recorded too and then
    // answered with false. An unknown texture text still reaches the setter, with a null texture
    // and the text itself.
    bool setString(srb::Processor&, util::Material& m, const std::wstring& key,
                   const std::wstring& value) const override {
        strings.emplace_back(key, value);
        const core::MaterialTextureSetter* setter = core::findMaterialTextureSetter(key);
        if (setter == nullptr)
            return false;
        const auto it = textures.find(value);
        (*setter)(m, it == textures.end() ? nullptr : it->second, value);
        return true;
    }
    void setFromLists(srb::Processor& p, util::Material& m, const std::vector<GC::RuleString>& keys,
                      const std::vector<GC::RuleString>& values) const override {
        srb::builtinMaterialEditModel().setFromLists(p, m, keys, values);
    }
    void setColor(util::Material& m, const std::vector<double>& c) const override {
        srb::builtinMaterialEditModel().setColor(m, c);
    }
    void setOpacity(util::Material& m, double o) const override { srb::builtinMaterialEditModel().setOpacity(m, o); }
    // Hands out no texture, so the fakes reach a material only through setString.
    std::shared_ptr<const util::Texture> textureData(srb::Processor&, const std::wstring&) const override {
        return nullptr;
    }
};

// Makes a 2 by 2 texture whose format is 4, 3 or 1 in these tests, matching the channels of the
// names. The pixels are zeroed by make_unique and owned by the texture; only name and format
// matter to the test.
std::shared_ptr<const util::Texture> textureOf(const std::wstring& name, std::int32_t format) {
    const std::uint32_t bytes = util::SimpleTexture::byteCount(2, 2, format);
    auto pixels = std::make_unique<std::uint8_t[]>(bytes);
    return std::make_shared<util::SimpleTexture>(name, 2, 2, format, std::move(pixels));
}

TEST_F(MaterialBuiltins, TextureSetsTheOpacityMapOnlyForFourChannels) {
    TextureModel model;
    model.textures[L"rgba.png"] = textureOf(L"rgba.png", 4);
    model.textures[L"rgb.png"] = textureOf(L"rgb.png", 3);
    model.textures[L"grey.png"] = textureOf(L"grey.png", 1);
    // Installs the model for the whole program and remembers the one before. The model lives on
    // this stack frame, so the old one has to be put back before the test returns; the loop uses
    // EXPECT throughout, since an ASSERT would return early and leave a dangling pointer.
    const srb::MaterialEditModel* previous = srb::setMaterialEditModel(&model);
    using Calls = std::vector<std::pair<std::wstring, std::wstring>>;
    const std::uint64_t opacityMap = keyOf(util::BuiltinMaterialKeys::rowOf(util::BuiltinMaterialKeys::OPACITY_MAP));
    struct Case {
        const wchar_t* key;
        Calls calls;
        bool opacityMapSet;
    };
    // Each call writes two attributes, colour map first. The second write names the texture again
    // only when it has four channels; otherwise it passes an empty text, which clears any opacity
    // map from before.
    const Case cases[] = {
        {L"rgba.png", {{L"material.colormap", L"rgba.png"}, {L"material.opacitymap", L"rgba.png"}}, true},
        {L"rgb.png", {{L"material.colormap", L"rgb.png"}, {L"material.opacitymap", L""}}, false},
        {L"grey.png", {{L"material.colormap", L"grey.png"}, {L"material.opacitymap", L""}}, false},
        // No texture behind the key: no colour map to look at.
        {L"missing.png", {{L"material.colormap", L"missing.png"}, {L"material.opacitymap", L""}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(builtintest::narrow(c.key));
        // Start from a material that holds an opacity map, so that clearing shows.
        material() = util::Material();
        call<TEXTURE>(processor(), str(L"rgba.png"));
        // Drops the records of the preparing call, so that only the two writes of the call under
        // test are compared.
        model.strings.clear();
        call<TEXTURE>(processor(), str(c.key));
        EXPECT_EQ(model.strings, c.calls);
        const auto map = material().getTexture(opacityMap, 0);
        EXPECT_EQ(map != nullptr && map->getName() == L"rgba.png", c.opacityMapSet);
    }
    srb::setMaterialEditModel(previous);
}

TEST_F(MaterialBuiltins, SetMaterialPassesTheWholeArray) {
    // Names and values alternate in a single array. Checking both pairs shows that the handler
    // does not stop after the first.
    call<SET_MATERIAL>(processor(), builtintest::strings({L"color.r", L"0.25", L"opacity", L"0.5"}, 2));
    EXPECT_EQ(material().color_r(), 0.25);
    EXPECT_EQ(opacityOf(material()), 0.5);
    EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialBuiltins, ResetTargets) {
    // A geometry of one mesh with a coloured material and face materials, shared with a second
    // shape that must keep its copy.
    util::Material red;
    red.setFloatArray(keyOf(8), {1, 0, 0});
    // Builds a new geometry for each case, because a reset may alter the one in use. Besides the
    // mesh material it sets one face material and its start, so that clearing them can be seen.
    auto makeGeometry = [&] {
        std::vector<util::Mesh::Polygon> faces{util::Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2})};
        auto mesh = std::make_unique<util::Mesh>("m", std::vector<util::Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                                 faces, std::vector<std::uint32_t>{});
        mesh->material = red;
        mesh->faceMaterials = {red};
        mesh->faceMaterialStarts = {0};
        return util::GeometryPtr(new util::Geometry("g", std::move(mesh)));
    };
    const util::Material empty;
    struct Case {
        std::optional<std::int32_t> target; // nullopt: no argument
        bool shapeReset;
        bool meshReset;
    };
    // No argument acts like target 0 and resets only the shape. Target 1 resets only the meshes, 2
    // does both, and values outside 0 to 2, tried with 3 and -1, change nothing.
    const Case cases[] = {
        {std::nullopt, true, false}, {0, true, false},   {1, false, true}, {2, true, true},
        {3, false, false},           {-1, false, false},
    };
    for (const Case& c : cases) {
        // The label -100 marks the case without argument; it is none of the targets in the table.
        SCOPED_TRACE(c.target.value_or(-100));
        shape().setGeometry(makeGeometry());
        core::Shape other;
        // The second shape holds the same geometry pointer, so a reset that wrote straight into
        // the mesh would show up in this shape too.
        other.setGeometry(shape().geometry);
        material() = red;
        if (c.target)
            call<RESET_TARGET>(processor(), Target(*c.target));
        else
            call<RESET>(processor());
        EXPECT_EQ(material() == empty, c.shapeReset);
        // Checked as well as the line above, so that a target which should leave the shape alone
        // must leave it exactly red, not merely non-empty.
        EXPECT_EQ(material() == red, !c.shapeReset);
        // Fetched after the call, because a mesh reset gives the shape a different geometry
        // object.
        const util::Mesh& mesh = shape().geometry->getMesh(0);
        EXPECT_EQ(mesh.material == empty, c.meshReset);
        EXPECT_EQ(mesh.faceMaterials.empty(), c.meshReset);
        // Face materials and their starts have to go together; starts without materials would
        // point at nothing.
        EXPECT_EQ(mesh.faceMaterialStarts.empty(), c.meshReset);
        EXPECT_TRUE(other.geometry->getMesh(0).material == red);
        EXPECT_EQ(other.geometry->getMesh(0).faceMaterials.size(), 1u);
        // The geometry is copied only when the meshes are reset. In the other cases both shapes
        // must still share one object, so a needless copy fails here.
        EXPECT_EQ(other.geometry.get() == shape().geometry.get(), !c.meshReset);
    }
}

TEST(MaterialBuiltinIds, EveryIdIsBuilt) {
    const auto ids = srb::builtBuiltinIds();
    // The ids are written as plain numbers rather than built from names, so a change in numbering
    // shows up here.
    for (const srb::BuiltinId id : {34, 35, 36, 477, 434, 298, 299})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

} // namespace
