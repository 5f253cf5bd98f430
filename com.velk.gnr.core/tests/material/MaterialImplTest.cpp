/*
 * Covers MaterialImpl as a reader and writer of one core material: built-in attributes by name,
 * shader keys by type, and the typed accessors that reach the same values. Many reads fill a cache
 * on first use and hand out references or shared objects, so several tests compare addresses to
 * show that a repeated read, a copy or another thread gets the same object. Failed writes are
 * followed by a comparison with an earlier snapshot. The last test runs the first reads of one
 * const material on eight threads at once.
 */
#include "material/MaterialImpl.h"
#include "material/BuiltinMaterialSetters.h"
#include "material/MaterialAttributes.h"
#include "texture/TextureImpl.h"

#include "gnrx/ShaderBuilder.h"

#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using core::MaterialImpl;

class MaterialImplTest : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }
};

// Inherits the shader registration and gives the threaded test a suite name of its own, so that a
// test filter can select or skip it.
class MaterialImplConcurrency : public MaterialImplTest {};

std::shared_ptr<gnrx::Texture> texture(const wchar_t* name) {
    return std::make_shared<core::TextureImpl>(
        std::make_shared<const util::SimpleTexture>(name, 1, 1, 1, std::make_unique<std::uint8_t[]>(1)));
}

// Returns the message, so one comparison checks both the exception type and its text. If f
// completes, the fixed text below makes that comparison fail; exceptions of other types pass
// through to the test.
std::string invalidArgument(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no invalid_argument";
}

TEST_F(MaterialImplTest, KeysAndTypes) {
    const MaterialImpl m;
    const auto& keys = m.getKeys();
    // 82 built-in names at 0 to 81, then the 25 shader keys listed below, make 107. In the shader
    // part capitals sort before small letters, hence bumpMap ahead of bumpmapTrafo.
    ASSERT_EQ(keys.size(), 107u);
    EXPECT_EQ(keys[0], L"ambient.b");
    EXPECT_EQ(keys[81], L"specularmap");
    EXPECT_EQ(
        (std::vector<std::wstring>(keys.begin() + 82, keys.end())),
        (std::vector<std::wstring>{L"ambientColor",    L"bumpMap",           L"bumpmapTrafo",    L"colormapTrafo",
                                   L"diffuseColor",    L"diffuseMap",        L"dirtmapTrafo",    L"emissiveColor",
                                   L"emissiveMap",     L"emissivemapTrafo",  L"metallicMap",     L"metallicmapTrafo",
                                   L"normalMap",       L"normalmapTrafo",    L"occlusionMap",    L"occlusionmapTrafo",
                                   L"opacityMap",      L"opacityMap.cutoff", L"opacityMap.mode", L"opacitymapTrafo",
                                   L"roughnessMap",    L"roughnessmapTrafo", L"specularColor",   L"specularMap",
                                   L"specularmapTrafo"}));
    // The same vector is returned on each call, so the reference taken above stays usable.
    EXPECT_EQ(&m.getKeys(), &keys);

    const struct {
        const wchar_t* key;
        unsigned type;
    } types[] = {
        {L"ambient.r", gnr::Attributable::PT_FLOAT},
        {L"ambientColor", gnr::Attributable::PT_FLOAT_ARRAY},
        {L"bumpMap", gnrx::Material::PT_TEXTURE},
        {L"diffuseMap", gnrx::Material::PT_TEXTURE_ARRAY},
        {L"name", gnr::Attributable::PT_STRING},
        {L"opacityMap.mode", gnr::Attributable::PT_STRING},
        {L"opacityMap.cutoff", gnr::Attributable::PT_FLOAT},
    };
    for (const auto& t : types)
        EXPECT_EQ(static_cast<unsigned>(m.getType(t.key)), t.type) << t.key;
    EXPECT_EQ(invalidArgument([&] { m.getType(L"color.a"); }), "unknown shader key: color.a");
    EXPECT_EQ(invalidArgument([&] { m.getType(L""); }), "unknown shader key: ");
    // Unlike getType(), this lookup answers PT_UNDEFINED for a name it does not know. diffuseColor
    // is among them, since it is a shader key and not a built-in name.
    for (const wchar_t* key : {L"diffuseColor", L"color.a", L""})
        EXPECT_EQ(m.getBuiltinType(key), gnr::Attributable::PT_UNDEFINED) << key;
    EXPECT_FALSE(m.hasKey(L"color.a"));
    // Both spellings are known: this one is the shader key, the next one the built-in name.
    EXPECT_TRUE(m.hasKey(L"opacityMap.cutoff"));
    EXPECT_TRUE(m.hasKey(L"opacitymap.cutoff"));
}

TEST_F(MaterialImplTest, EveryWritableKeyWritesTheSameContainerByEveryPath) {
    for (const auto& [key, set] : core::builtin::FLOAT_SETTERS) {
        SCOPED_TRACE(std::wstring(key));
        // Three routes write the same value: the member function by name, the free setter, and the
        // setter found in the table under the "material." prefix. Their core materials must come
        // out equal, so a route that misses its slot or flags another element shows up here.
        MaterialImpl byName;
        ASSERT_TRUE(byName.setBuiltinFloat(std::wstring(key), 0.625));
        util::Material free, table;
        set(free, 0.625);
        (*core::findMaterialFloatSetter(L"material." + std::wstring(key)))(table, 0.625);
        EXPECT_EQ(byName.getCoreMaterial(), free);
        EXPECT_EQ(byName.getCoreMaterial(), table);
        bool found = false;
        EXPECT_EQ(byName.getBuiltinFloat(std::wstring(key), found), 0.625);
    }
    for (const auto& [key, set] : core::builtin::STRING_SETTERS) {
        SCOPED_TRACE(std::wstring(key));
        MaterialImpl byName;
        // The value has to be a word that opacitymap.mode accepts, because that attribute refuses
        // unknown ones; for a free text such as the name any word would do.
        ASSERT_TRUE(byName.setBuiltinString(std::wstring(key), L"opaque"));
        util::Material free, table;
        set(free, L"opaque");
        (*core::findMaterialStringSetter(L"material." + std::wstring(key)))(table, L"opaque");
        EXPECT_EQ(byName.getCoreMaterial(), free);
        EXPECT_EQ(byName.getCoreMaterial(), table);
    }
}

TEST_F(MaterialImplTest, Reads) {
    MaterialImpl m;
    EXPECT_EQ(m.color_g(), 1.0);
    EXPECT_EQ(m.opacitymap_cutoff(), 0.5);
    EXPECT_EQ(m.roughness(), 1.0);
    EXPECT_EQ(m.colormap_su(), 1.0);
    EXPECT_EQ(m.name(), L"QuarnelMaterial");
    EXPECT_EQ(m.opacitymap_mode(), L"blend");
    EXPECT_EQ(m.shader(), L"QuarnelShader");
    EXPECT_EQ(m.dirtmap(), L"");
    EXPECT_EQ(m.diffuseColor(), (std::vector<double>{1, 1, 1}));

    m.ambient_b(0.5);
    // The list runs r, g, b, so writing ambient.b changes index 2 and the other two come from the
    // defaults.
    EXPECT_EQ(m.ambientColor(), (std::vector<double>{0, 0, 0.5}));
    const MaterialImpl copy(m);
    EXPECT_EQ(copy.getFloatArray(L"ambientColor"), (std::vector<double>{0, 0, 0.5}));
    // A scalar read of a list key answers its first element, here the red 0.0; the 0.5 in blue is
    // reached through the built-in name on the next line.
    EXPECT_EQ(copy.getFloat(L"ambientColor"), 0.0);
    EXPECT_EQ(copy.getFloat(L"ambient.b"), 0.5);
    // The generic getters and setters of this class know shader keys alone. Built-in names such as
    // ambient.r go through the setBuiltin and getBuiltin functions, whereas MaterialBuilder tries
    // both.
    EXPECT_EQ(invalidArgument([&] { copy.getFloatArray(L"ambient.r"); }), "unknown shader key: ambient.r");
    EXPECT_EQ(invalidArgument([&] { m.setFloat(L"ambient.r", 1.0); }), "unknown shader key: ambient.r");

    MaterialImpl maps;
    // The layers are written in reverse order to show that the second write keeps the first. A
    // scalar read of the key, as in getString() below, answers layer 0.
    maps.setTextureArrayItem(L"diffuseMap", 1, texture(L"dirt.png"), L"dirt.png");
    maps.setTextureArrayItem(L"diffuseMap", 0, texture(L"colour.png"), L"colour.png");
    EXPECT_EQ(maps.dirtmap(), L"dirt.png");
    EXPECT_EQ(maps.colormap(), L"colour.png");
    EXPECT_EQ(maps.getString(L"diffuseMap"), L"colour.png");
    EXPECT_THROW(maps.setTextureArrayItem(L"diffuseMap", 2, texture(L"x"), L"x"), std::out_of_range);
    // A null texture is refused even when a name comes with it.
    EXPECT_THROW(maps.setTexture(L"bumpMap", nullptr, L"x"), std::invalid_argument);

    // A one-element list read past its end answers the defaults' layer.
    MaterialImpl single;
    single.setTexture(L"diffuseMap", texture(L"one.png"), L"one.png");
    EXPECT_EQ(single.colormap(), L"one.png");
    EXPECT_EQ(single.dirtmap(), L"");

    MaterialImpl mode;
    mode.opacitymap_mode(L"mask");
    EXPECT_EQ(mode.opacitymap_mode(), L"mask");
    EXPECT_EQ(mode.getString(L"opacityMap.mode"), L"mask");
    // A copy by value, so the two refused writes that follow can be checked for side effects.
    const util::Material before = mode.getCoreMaterial();
    EXPECT_THROW(mode.opacitymap_mode(L"Blend"), std::runtime_error);
    EXPECT_THROW(mode.setBuiltinString(L"colormap", L"c.png"), std::domain_error);
    EXPECT_EQ(mode.getCoreMaterial(), before);

    MaterialImpl renamed;
    renamed.shader(L"S");
    EXPECT_EQ(renamed.shader(), L"S");
    EXPECT_EQ(renamed.getShader()->getName(), L"QuarnelShader"); // the shader object made at construction
}

TEST_F(MaterialImplTest, CachesComparisonAndBlindData) {
    MaterialImpl m;
    // The list is built once and kept; the generic getter and the named accessor return the same
    // vector, and its elements are the objects that the single-item getter returns.
    const auto& list = m.getTextureArray(L"diffuseMap");
    EXPECT_EQ(&m.getTextureArray(L"diffuseMap"), &list);
    EXPECT_EQ(&m.diffuseMap(), &list);
    EXPECT_EQ(m.getTexture(L"bumpMap"), m.getTexture(L"bumpMap"));
    EXPECT_EQ(m.getTextureArrayItem(L"diffuseMap", 1), list[1]);
    try {
        m.getTextureArrayItem(L"diffuseMap", 2);
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
    // Fills the key list as well, so the copy is taken from a material whose caches are in use.
    // The copy then has to share the texture objects already made.
    m.getKeys();
    const MaterialImpl copy(m);
    EXPECT_EQ(copy.getTextureArray(L"diffuseMap")[0], list[0]); // the same TextureImpl objects
    EXPECT_EQ(copy.getTexture(L"bumpMap"), m.getTexture(L"bumpMap"));

    // Equal own values compare equal whatever the defaults.
    util::Material early(util::detail::builtinShader());
    // Made from the registered shader directly instead of through the default constructor.
    // Equality looks at the own values, and both materials have none.
    const MaterialImpl a(early);
    const MaterialImpl b;
    EXPECT_TRUE(a.equals(b));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a < b);
    const auto t = texture(L"t");
    // A texture is another kind of object, so equals() is simply false. Ordering has no such
    // answer, and < throws bad_cast from its cast.
    EXPECT_FALSE(a.equals(*t));
    EXPECT_TRUE(a != *t);
    EXPECT_THROW((void)(a < *t), std::bad_cast);

    int target = 0;
    MaterialImpl fresh;
    fresh.setBlindData(L"k", &target);
    // This first read fixes the list of blind data keys, and getBlindData() looks names up in that
    // list. The order of the calls therefore matters: a key stored afterwards is not found.
    EXPECT_EQ(fresh.getBlindDataKeys(), (std::vector<std::wstring>{L"k"}));
    EXPECT_EQ(fresh.getBlindData(L"k"), &target);
    EXPECT_EQ(invalidArgument([&] { fresh.getBlindData(L"other"); }), "unknown blind data key: other");
    fresh.setBlindData(L"late", &target);
    EXPECT_THROW(fresh.getBlindData(L"late"), std::invalid_argument); // the list was filled already
    MaterialImpl empty;
    EXPECT_TRUE(empty.getBlindDataKeys().empty());
    empty.setBlindData(L"k", nullptr);
    EXPECT_EQ(empty.getBlindData(L"k"), nullptr); // an empty list is filled again
}

TEST_F(MaterialImplTest, ConstructorsAndGenericWrites) {
    gnrx::ShaderBuilder builder;
    // The last argument is the number of elements the key declares; the array writes below are
    // fitted to it.
    builder.addKey(L"flags", gnrx::Shader::KT_BOOL, 3);
    builder.addKey(L"counts", gnrx::Shader::KT_INT, 2);
    builder.addKey(L"labels", gnrx::Shader::KT_STRING, 2);
    const auto shader = builder.createShared();
    MaterialImpl m(shader);
    EXPECT_EQ(m.getShader(), shader);
    // Lists are cut or padded to the declared count. {1, 7} becomes {1, 1, 0}, since any non-zero
    // bool is stored as 1 and the third element is filled in; {4, 5, 6} loses its 6; {"a"} gains
    // an empty string.
    m.setBoolArray(L"flags", {1, 7});
    m.setIntArray(L"counts", {4, 5, 6});
    m.setStringArray(L"labels", {L"a"});
    EXPECT_EQ(m.getBoolArray(L"flags"), (std::vector<std::uint8_t>{1, 1, 0}));
    EXPECT_EQ(m.getIntArray(L"counts"), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(m.getStringArray(L"labels"), (std::vector<std::wstring>{L"a", L""}));
    EXPECT_TRUE(m.getBool(L"flags"));
    EXPECT_EQ(m.getInt(L"counts"), 4);
    // A scalar write to a list key lands in element 0, the element that the scalar getter reads.
    m.setInt(L"counts", 9);
    EXPECT_EQ(m.getInt(L"counts"), 9);
    // The key exists but holds strings, and that is reported with the same exception type as a
    // missing key.
    EXPECT_THROW(m.getInt(L"labels"), std::invalid_argument); // no value of that type
    EXPECT_THROW(m.setInt(L"missing", 1), std::invalid_argument);
    EXPECT_THROW(MaterialImpl(std::shared_ptr<gnrx::Shader>()), std::invalid_argument);
}

TEST_F(MaterialImplConcurrency, ReadersGetTheSameObjects) {
    // Nothing is read from this material before the threads start, so its caches are still empty
    // and the first reads happen inside them.
    const auto published = std::make_shared<const MaterialImpl>();
    struct Seen {
        const void* keys;
        const void* list;
        const void* colour;
        const gnrx::Texture* texture;
    };
    std::vector<Seen> seen(8);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            // Spins until all eight threads have arrived, so that the first reads overlap as much
            // as possible. The 8 has to match the size of seen: with fewer threads the loop would
            // not end.
            while (ready.load() < 8) {
            }
            // Each thread writes its own slot of a vector that no longer changes size, so the
            // slots need no lock. The join below makes them visible to the main thread.
            seen[i] = {&published->getKeys(), &published->getTextureArray(L"diffuseMap"), &published->diffuseColor(),
                       published->getTexture(L"bumpMap").get()};
        });
    }
    for (auto& th : threads)
        th.join();
    // Every thread must have seen the addresses that thread 0 saw; a cache filled twice would show
    // up as a different pointer.
    for (const Seen& s : seen) {
        EXPECT_EQ(s.keys, seen[0].keys);
        EXPECT_EQ(s.list, seen[0].list);
        EXPECT_EQ(s.colour, seen[0].colour);
        EXPECT_EQ(s.texture, seen[0].texture);
    }
}

} // namespace
