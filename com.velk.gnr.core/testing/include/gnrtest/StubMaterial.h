/*
 * Supplies test doubles for both directions of material access: StubMaterial is read from, and
 * RecordingMaterialBuilder is written to. The stub gives its named number accessors distinct
 * values and its string accessors distinct texts, while its lookups by key and its arrays come
 * back empty. The recorder keeps the key of the latest setter call together with the latest number
 * and the latest text. The two classes don't refer to each other, but their named keys correspond,
 * so code that copies attributes from a material to a builder can be checked one attribute at a
 * time.
 */
#pragma once

// A material that answers every operation with fixed values, for tests that need a
// gnrx::Material without the runtime's implementation: float key i (in interface order) reads
// i + 1, string keys read their own key name. Builder calls are recorded.
#include "gnrx/BuiltinMaterialAttributes.h"
#include "gnrx/Material.h"
#include "gnrx/Shader.h"
#include "gnrx/Texture.h"

#include <string>
#include <vector>

namespace gnrtest {

// Holds no settable state: answers are constants, function-local statics or the const members at
// the end. Those const members also rule out assigning one stub to another.
class StubMaterial : public gnrx::Material {
public:
    // The key list is empty, so code that walks getKeys() visits nothing, even though the named
    // accessors below do answer. The same vector serves getStringArray() and getBlindDataKeys().
    const std::vector<std::wstring>& getKeys() const override { return mStrings; }
    // False for the built-in names too, in agreement with the empty getKeys():
    // hasKey(L"ambient.b") is false while ambient_b() returns 1.
    bool hasKey(const std::wstring&) const override { return false; }
    gnr::Attributable::PrimitiveType getType(const std::wstring&) const override {
        return gnr::Attributable::PT_UNDEFINED;
    }
    bool getBool(const std::wstring&) const override { return false; }
    std::int32_t getInt(const std::wstring&) const override { return 0; }
    // Lookup by key ignores the key and gives 0, a value none of the named number accessors
    // return. A test can therefore tell which route was taken: getFloat(L"opacity") is 0,
    // opacity() is 47.
    double getFloat(const std::wstring&) const override { return 0; }
    // Returned by reference, so the string has to outlive the call; it is a member, and the
    // reference is good only as long as this stub exists. The array getters below follow the same
    // rule.
    const std::wstring& getString(const std::wstring&) const override { return mEmpty; }
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring&) const override { return mBools; }
    const std::vector<std::int32_t>& getIntArray(const std::wstring&) const override { return mInts; }
    const std::vector<double>& getFloatArray(const std::wstring&) const override { return mFloats; }
    const std::vector<std::wstring>& getStringArray(const std::wstring&) const override { return mStrings; }
    void* getBlindData(const std::wstring&) const override { return nullptr; }

    // Equality is identity. Two separate stubs compare unequal although they answer alike, so a
    // test that expects equal materials has to pass the same object twice.
    bool equals(const gnrx::ComparableContent& other) const override { return this == &other; }
    bool operator==(const gnrx::ComparableContent& other) const override { return equals(other); }
    bool operator!=(const gnrx::ComparableContent& other) const override { return !equals(other); }
    // Orders by address, which agrees with equals() in that an object is not less than itself.
    // Which of two stubs comes first depends on where they were placed, so a test should not
    // expect a particular order.
    bool operator<(const gnrx::ComparableContent& other) const override { return this < &other; }

    // Code that asks the stub for a shader or texture object receives a null pointer, so it can be
    // used only where the caller copes with one. The string accessor shader() still returns a
    // text.
    std::shared_ptr<gnrx::Shader> getShader() const override { return nullptr; }
    std::shared_ptr<gnrx::Texture> getTexture(const std::wstring&) const override { return nullptr; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& getTextureArray(const std::wstring&) const override {
        return mTextures;
    }
    // Null for any index, without a range check, in line with the empty list that
    // getTextureArray() returns.
    std::shared_ptr<gnrx::Texture> getTextureArrayItem(const std::wstring&, std::uint64_t) const override {
        return nullptr;
    }
    const std::vector<std::wstring>& getBlindDataKeys() const override { return mStrings; }

    // The numbers run from 1 to 69 without gaps or repeats, so a value identifies the accessor it
    // came from. None is 0, which keeps an attribute that was read apart from a zero-initialised
    // one. They are small whole numbers, exact in double and in float, so tests can compare them
    // with ==. A new accessor placed in the middle shifts the numbers after it.
    double ambient_b() const override { return 1.0; }
    double ambient_g() const override { return 2.0; }
    // Channels are numbered in the order b, g, r, so a correct red, green, blue read gives 3, 2,
    // 1; a result of 1, 2, 3 means that red and blue were swapped.
    double ambient_r() const override { return 3.0; }
    // Sits between ambient and the bumpmap group because an upper-case V sorts before a lower-case
    // m in the key order.
    double bumpValue() const override { return 4.0; }
    double bumpmap_rw() const override { return 5.0; }
    double bumpmap_su() const override { return 6.0; }
    double bumpmap_sv() const override { return 7.0; }
    double bumpmap_tu() const override { return 8.0; }
    double bumpmap_tv() const override { return 9.0; }
    // The values lie outside 0 to 1, here 10 to 12. Code that clamps colours to that range would
    // turn all three into 1, and the channels could no longer be told apart.
    double color_b() const override { return 10.0; }
    double color_g() const override { return 11.0; }
    double color_r() const override { return 12.0; }
    // The map groups share one suffix order, rw, su, sv, tu, tv, so a member's number is the
    // group's first number plus 0 to 4: colormap_tu is 13 + 3 = 16.
    double colormap_rw() const override { return 13.0; }
    double colormap_su() const override { return 14.0; }
    double colormap_sv() const override { return 15.0; }
    double colormap_tu() const override { return 16.0; }
    double colormap_tv() const override { return 17.0; }
    double dirtmap_rw() const override { return 18.0; }
    double dirtmap_su() const override { return 19.0; }
    double dirtmap_sv() const override { return 20.0; }
    double dirtmap_tu() const override { return 21.0; }
    double dirtmap_tv() const override { return 22.0; }
    double emissive_b() const override { return 23.0; }
    double emissive_g() const override { return 24.0; }
    double emissive_r() const override { return 25.0; }
    double emissivemap_rw() const override { return 26.0; }
    double emissivemap_su() const override { return 27.0; }
    double emissivemap_sv() const override { return 28.0; }
    double emissivemap_tu() const override { return 29.0; }
    double emissivemap_tv() const override { return 30.0; }
    // The plain factor comes directly before its map group: metallic is 31 and metallicmap runs
    // from 32 to 36. Roughness follows the same pattern with 55 and 56 to 60.
    double metallic() const override { return 31.0; }
    double metallicmap_rw() const override { return 32.0; }
    double metallicmap_su() const override { return 33.0; }
    double metallicmap_sv() const override { return 34.0; }
    double metallicmap_tu() const override { return 35.0; }
    double metallicmap_tv() const override { return 36.0; }
    double normalmap_rw() const override { return 37.0; }
    double normalmap_su() const override { return 38.0; }
    double normalmap_sv() const override { return 39.0; }
    double normalmap_tu() const override { return 40.0; }
    double normalmap_tv() const override { return 41.0; }
    double occlusionmap_rw() const override { return 42.0; }
    double occlusionmap_su() const override { return 43.0; }
    double occlusionmap_sv() const override { return 44.0; }
    double occlusionmap_tu() const override { return 45.0; }
    double occlusionmap_tv() const override { return 46.0; }
    double opacity() const override { return 47.0; }
    // This extra member precedes rw in key order and pushes the usual five up by one, so
    // opacitymap_rw is 49, two after opacity.
    double opacitymap_cutoff() const override { return 48.0; }
    double opacitymap_rw() const override { return 49.0; }
    double opacitymap_su() const override { return 50.0; }
    double opacitymap_sv() const override { return 51.0; }
    double opacitymap_tu() const override { return 52.0; }
    double opacitymap_tv() const override { return 53.0; }
    double reflectivity() const override { return 54.0; }
    double roughness() const override { return 55.0; }
    double roughnessmap_rw() const override { return 56.0; }
    double roughnessmap_su() const override { return 57.0; }
    double roughnessmap_sv() const override { return 58.0; }
    double roughnessmap_tu() const override { return 59.0; }
    double roughnessmap_tv() const override { return 60.0; }
    double shininess() const override { return 61.0; }
    double specular_b() const override { return 62.0; }
    double specular_g() const override { return 63.0; }
    double specular_r() const override { return 64.0; }
    double specularmap_rw() const override { return 65.0; }
    double specularmap_su() const override { return 66.0; }
    double specularmap_sv() const override { return 67.0; }
    double specularmap_tu() const override { return 68.0; }
    // The last number equals the count of number accessors, 69, a quick check after adding or
    // removing one.
    double specularmap_tv() const override { return 69.0; }
    // The text is a function-local static: built on the first call, shared by all stubs and alive
    // until the program ends. A reference from here therefore outlasts the stub, unlike the one
    // from getString(). This accessor differs only in case from bumpMap(), which returns a texture
    // list.
    const std::wstring& bumpmap() const override {
        static const std::wstring text = L"bumpmap";
        return text;
    }
    const std::wstring& colormap() const override {
        static const std::wstring text = L"colormap";
        return text;
    }
    const std::wstring& dirtmap() const override {
        static const std::wstring text = L"dirtmap";
        return text;
    }
    const std::wstring& emissivemap() const override {
        static const std::wstring text = L"emissivemap";
        return text;
    }
    const std::wstring& metallicmap() const override {
        static const std::wstring text = L"metallicmap";
        return text;
    }
    // Passing this result to RecordingMaterialBuilder::name() leaves key and text equal, both
    // L"name". The same holds for opacitymap_mode() and shader().
    const std::wstring& name() const override {
        static const std::wstring text = L"name";
        return text;
    }
    const std::wstring& normalmap() const override {
        static const std::wstring text = L"normalmap";
        return text;
    }
    const std::wstring& occlusionmap() const override {
        static const std::wstring text = L"occlusionmap";
        return text;
    }
    const std::wstring& opacitymap() const override {
        static const std::wstring text = L"opacitymap";
        return text;
    }
    // The text uses the dotted key, not the method's underscore spelling, and matches what
    // RecordingMaterialBuilder stores for the setter of the same name.
    const std::wstring& opacitymap_mode() const override {
        static const std::wstring text = L"opacitymap.mode";
        return text;
    }
    const std::wstring& roughnessmap() const override {
        static const std::wstring text = L"roughnessmap";
        return text;
    }
    const std::wstring& shader() const override {
        static const std::wstring text = L"shader";
        return text;
    }
    const std::wstring& specularmap() const override {
        static const std::wstring text = L"specularmap";
        return text;
    }
    // The colour arrays are empty even though the single channels have values: ambient_r() is 3
    // while ambientColor() has size 0. A reader must check the size before it takes an element.
    const std::vector<double>& ambientColor() const override { return mFloats; }
    const std::vector<double>& diffuseColor() const override { return mFloats; }
    const std::vector<double>& emissiveColor() const override { return mFloats; }
    const std::vector<double>& specularColor() const override { return mFloats; }
    // The nine map accessors and getTextureArray() return the same empty vector, so neither
    // content nor address tells which one was called.
    const std::vector<std::shared_ptr<gnrx::Texture>>& bumpMap() const override { return mTextures; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& diffuseMap() const override { return mTextures; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& emissiveMap() const override { return mTextures; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& metallicMap() const override { return mTextures; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& normalMap() const override { return mTextures; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& occlusionMap() const override { return mTextures; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& opacityMap() const override { return mTextures; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& roughnessMap() const override { return mTextures; }
    const std::vector<std::shared_ptr<gnrx::Texture>>& specularMap() const override { return mTextures; }

private:
    // These members exist to give the reference-returning accessors something to refer to. They
    // are const and stay empty for the stub's lifetime.
    const std::wstring mEmpty;
    const std::vector<std::uint8_t> mBools;
    const std::vector<std::int32_t> mInts;
    // Shared by getFloatArray() and the four colour array accessors, so putting values in here
    // would change all five together.
    const std::vector<double> mFloats;
    // Serves three accessors at once. An entry added here would appear as a key in getKeys() while
    // hasKey() went on denying it.
    const std::vector<std::wstring> mStrings;
    const std::vector<std::shared_ptr<gnrx::Texture>> mTextures;
};

// Records the last named setter called: its key and value.
class RecordingMaterialBuilder final : public gnrx::BuiltinMaterialAttributesBuilder {
public:
    // Empty until the first setter call, then overwritten by each one. No history or call count is
    // kept, so a test has to look after each call; two calls in a row leave only the second key.
    std::wstring key;
    // Written only by the setters that take a double. The others leave it alone: after
    // opacity(0.5) and then name(L"x"), key is L"name" and number is still 0.5. Read it only when
    // key names a number attribute.
    double number = 0;
    // Written only by name(), opacitymap_mode() and shader(); after other setters it still holds
    // the earlier text.
    std::wstring text;

    // The number setters share one pattern: store a key fixed in the body, then the value
    // unchanged. Because the key comes from the override that ran, a call sent to the wrong setter
    // shows up even if the value is right. Fed from StubMaterial::ambient_b(), this leaves
    // L"ambient.b" and 1.
    void ambient_b(double value) override {
        key = L"ambient.b";
        number = value;
    }
    void ambient_g(double value) override {
        key = L"ambient.g";
        number = value;
    }
    void ambient_r(double value) override {
        key = L"ambient.r";
        number = value;
    }
    // This key has no dot and keeps its capital V. Comparisons with key are case-sensitive, so the
    // spelling matters.
    void bumpValue(double value) override {
        key = L"bumpValue";
        number = value;
    }
    void bumpmap_rw(double value) override {
        key = L"bumpmap.rw";
        number = value;
    }
    void bumpmap_su(double value) override {
        key = L"bumpmap.su";
        number = value;
    }
    void bumpmap_sv(double value) override {
        key = L"bumpmap.sv";
        number = value;
    }
    void bumpmap_tu(double value) override {
        key = L"bumpmap.tu";
        number = value;
    }
    void bumpmap_tv(double value) override {
        key = L"bumpmap.tv";
        number = value;
    }
    // Together with the stub, both halves of a copy can be checked: color_b should arrive here
    // with 10, color_g with 11 and color_r with 12. A channel mix-up shows as a key paired with
    // another channel's number.
    void color_b(double value) override {
        key = L"color.b";
        number = value;
    }
    void color_g(double value) override {
        key = L"color.g";
        number = value;
    }
    void color_r(double value) override {
        key = L"color.r";
        number = value;
    }
    void colormap_rw(double value) override {
        key = L"colormap.rw";
        number = value;
    }
    void colormap_su(double value) override {
        key = L"colormap.su";
        number = value;
    }
    void colormap_sv(double value) override {
        key = L"colormap.sv";
        number = value;
    }
    void colormap_tu(double value) override {
        key = L"colormap.tu";
        number = value;
    }
    void colormap_tv(double value) override {
        key = L"colormap.tv";
        number = value;
    }
    void dirtmap_rw(double value) override {
        key = L"dirtmap.rw";
        number = value;
    }
    void dirtmap_su(double value) override {
        key = L"dirtmap.su";
        number = value;
    }
    void dirtmap_sv(double value) override {
        key = L"dirtmap.sv";
        number = value;
    }
    void dirtmap_tu(double value) override {
        key = L"dirtmap.tu";
        number = value;
    }
    void dirtmap_tv(double value) override {
        key = L"dirtmap.tv";
        number = value;
    }
    void emissive_b(double value) override {
        key = L"emissive.b";
        number = value;
    }
    void emissive_g(double value) override {
        key = L"emissive.g";
        number = value;
    }
    void emissive_r(double value) override {
        key = L"emissive.r";
        number = value;
    }
    void emissivemap_rw(double value) override {
        key = L"emissivemap.rw";
        number = value;
    }
    void emissivemap_su(double value) override {
        key = L"emissivemap.su";
        number = value;
    }
    void emissivemap_sv(double value) override {
        key = L"emissivemap.sv";
        number = value;
    }
    void emissivemap_tu(double value) override {
        key = L"emissivemap.tu";
        number = value;
    }
    void emissivemap_tv(double value) override {
        key = L"emissivemap.tv";
        number = value;
    }
    // The key is also the beginning of L"metallicmap.rw" and its neighbours, so compare the whole
    // key and not a prefix. The same goes for opacity, roughness and the colour groups.
    void metallic(double value) override {
        key = L"metallic";
        number = value;
    }
    void metallicmap_rw(double value) override {
        key = L"metallicmap.rw";
        number = value;
    }
    void metallicmap_su(double value) override {
        key = L"metallicmap.su";
        number = value;
    }
    void metallicmap_sv(double value) override {
        key = L"metallicmap.sv";
        number = value;
    }
    void metallicmap_tu(double value) override {
        key = L"metallicmap.tu";
        number = value;
    }
    void metallicmap_tv(double value) override {
        key = L"metallicmap.tv";
        number = value;
    }
    void normalmap_rw(double value) override {
        key = L"normalmap.rw";
        number = value;
    }
    void normalmap_su(double value) override {
        key = L"normalmap.su";
        number = value;
    }
    void normalmap_sv(double value) override {
        key = L"normalmap.sv";
        number = value;
    }
    void normalmap_tu(double value) override {
        key = L"normalmap.tu";
        number = value;
    }
    void normalmap_tv(double value) override {
        key = L"normalmap.tv";
        number = value;
    }
    void occlusionmap_rw(double value) override {
        key = L"occlusionmap.rw";
        number = value;
    }
    void occlusionmap_su(double value) override {
        key = L"occlusionmap.su";
        number = value;
    }
    void occlusionmap_sv(double value) override {
        key = L"occlusionmap.sv";
        number = value;
    }
    void occlusionmap_tu(double value) override {
        key = L"occlusionmap.tu";
        number = value;
    }
    void occlusionmap_tv(double value) override {
        key = L"occlusionmap.tv";
        number = value;
    }
    void opacity(double value) override {
        key = L"opacity";
        number = value;
    }
    // The value is recorded as given, without clamping or a range check, so the stub's 48 arrives
    // as 48.
    void opacitymap_cutoff(double value) override {
        key = L"opacitymap.cutoff";
        number = value;
    }
    void opacitymap_rw(double value) override {
        key = L"opacitymap.rw";
        number = value;
    }
    void opacitymap_su(double value) override {
        key = L"opacitymap.su";
        number = value;
    }
    void opacitymap_sv(double value) override {
        key = L"opacitymap.sv";
        number = value;
    }
    void opacitymap_tu(double value) override {
        key = L"opacitymap.tu";
        number = value;
    }
    void opacitymap_tv(double value) override {
        key = L"opacitymap.tv";
        number = value;
    }
    void reflectivity(double value) override {
        key = L"reflectivity";
        number = value;
    }
    void roughness(double value) override {
        key = L"roughness";
        number = value;
    }
    void roughnessmap_rw(double value) override {
        key = L"roughnessmap.rw";
        number = value;
    }
    void roughnessmap_su(double value) override {
        key = L"roughnessmap.su";
        number = value;
    }
    void roughnessmap_sv(double value) override {
        key = L"roughnessmap.sv";
        number = value;
    }
    void roughnessmap_tu(double value) override {
        key = L"roughnessmap.tu";
        number = value;
    }
    void roughnessmap_tv(double value) override {
        key = L"roughnessmap.tv";
        number = value;
    }
    void shininess(double value) override {
        key = L"shininess";
        number = value;
    }
    void specular_b(double value) override {
        key = L"specular.b";
        number = value;
    }
    void specular_g(double value) override {
        key = L"specular.g";
        number = value;
    }
    void specular_r(double value) override {
        key = L"specular.r";
        number = value;
    }
    void specularmap_rw(double value) override {
        key = L"specularmap.rw";
        number = value;
    }
    void specularmap_su(double value) override {
        key = L"specularmap.su";
        number = value;
    }
    void specularmap_sv(double value) override {
        key = L"specularmap.sv";
        number = value;
    }
    void specularmap_tu(double value) override {
        key = L"specularmap.tu";
        number = value;
    }
    // The last of the 69 number setters, one for each number accessor of StubMaterial and in the
    // same order. An attribute added to one class needs its counterpart in the other for such
    // pairwise tests.
    void specularmap_tv(double value) override {
        key = L"specularmap.tv";
        number = value;
    }
    // The string setters copy the value into text, so it stays readable after the caller's string
    // is gone; number keeps what an earlier setter left there.
    void name(const std::wstring& value) override {
        key = L"name";
        text = value;
    }
    void opacitymap_mode(const std::wstring& value) override {
        key = L"opacitymap.mode";
        text = value;
    }
    void shader(const std::wstring& value) override {
        key = L"shader";
        text = value;
    }
    // The array setters record only that they were called. The values are dropped, and number and
    // text keep their earlier contents, so a test can check which setter ran but not what it was
    // given.
    void ambientColor(const std::vector<double>&) override { key = L"ambientColor"; }
    void diffuseColor(const std::vector<double>&) override { key = L"diffuseColor"; }
    void emissiveColor(const std::vector<double>&) override { key = L"emissiveColor"; }
    void specularColor(const std::vector<double>&) override { key = L"specularColor"; }
    // Both the texture list and the string list are ignored, and no texture pointer is kept, so
    // the recorder does not extend a texture's lifetime. The key is spelled bumpMap, with a
    // capital M, unlike the bumpmap prefix of the number setters.
    void bumpMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"bumpMap";
    }
    void diffuseMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"diffuseMap";
    }
    void emissiveMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"emissiveMap";
    }
    void metallicMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"metallicMap";
    }
    void normalMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"normalMap";
    }
    void occlusionMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"occlusionMap";
    }
    void opacityMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"opacityMap";
    }
    void roughnessMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"roughnessMap";
    }
    void specularMap(const std::vector<std::shared_ptr<gnrx::Texture>>&, const std::vector<std::wstring>&) override {
        key = L"specularMap";
    }
};

} // namespace gnrtest
