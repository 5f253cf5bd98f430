/*
 * Reads and writes a material's attributes by key name on top of a util::Material. A key that is
 * not built in becomes an index through the material's own shader, and a read then looks in the
 * own values first and in the defaults second. Getters that return lists by reference build them
 * once under mMutex in mutable caches, which later calls answer from. Setters that need a key
 * index or a core texture obtain it before they write, so a bad key or texture throws while the
 * material is still unchanged.
 */
#include "material/MaterialImpl.h"

#include "material/CoreShader.h"
#include "texture/TextureImpl.h"

#include "util/MaterialRegistry.h"
#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <typeinfo>

namespace core {

namespace {

using util::detail::MaterialContainer;

// A null shared_ptr and a shader of another implementation both end as a null cast result, so one
// check rejects both. The constructor calls this in its first member initialiser, before the
// shader pointer is stored.
const util::Shader& coreShaderOf(const std::shared_ptr<gnrx::Shader>& shader) {
    const auto* core = dynamic_cast<const CoreShader*>(shader.get());
    if (core == nullptr)
        throw std::invalid_argument("not a shader of this runtime");
    return core->getCoreShader();
}

// Null and foreign textures are rejected by the same check, because dynamic_cast of a null pointer
// yields null. The setters rely on the throw to stop before anything is written.
std::shared_ptr<const util::Texture> coreTextureOf(const std::shared_ptr<gnrx::Texture>& texture) {
    const auto* impl = dynamic_cast<const TextureImpl*>(texture.get());
    if (impl == nullptr)
        throw std::invalid_argument("not a texture of this runtime");
    return impl->getCoreTexture();
}

// Marked noreturn so that a getter can dereference its pointer right after the null check without
// another branch. For the key "width" in getFloat the message reads "no float value for key:
// width".
[[noreturn]] void noValue(const char* type, const std::wstring& key) {
    throw std::invalid_argument(std::string("no ") + type + " value for key: " + util::toOSNarrow(key));
}

// The key's values in the own map, else in the defaults' map; null with n = 0 when neither holds it.
template <class M>
auto lookup(const M& own, const M& defaults, std::uint64_t key, std::size_t& n) -> decltype(own.find(key)) {
    n = 0;
    // Once the own map holds the key it answers alone, however short its list is. With one own
    // value and three default values the result has n = 1, and the defaults are not used to fill
    // it up. layerText differs here, as it falls back for each layer.
    if (own.contains(key))
        return own.find(key, &n);
    if (defaults.contains(key))
        return defaults.find(key, &n);
    return nullptr;
}

} // namespace

MaterialImpl::MaterialImpl() : mShader(gnrx::Shader::getDefault()) {}

MaterialImpl::MaterialImpl(const std::shared_ptr<gnrx::Shader>& shader)
    : mMaterial(coreShaderOf(shader)), mShader(shader) {}

MaterialImpl::MaterialImpl(const MaterialImpl& other)
    : gnrx::Material(other), gnrx::AttributableSetter(other), gnrx::BuiltinMaterialAttributesBuilder(other),
      mMaterial(other.mMaterial), mShader(other.mShader) {
    // Another thread may be filling the source's caches.
    std::lock_guard lock(other.mMutex);
    // The texture wrappers are shared by pointer, so original and copy return the same texture
    // objects for keys already read. The bool, int, float, string, colour and blind data key
    // caches start empty in the copy and are filled again on request.
    mKeys = other.mKeys;
    mTextures = other.mTextures;
    mTextureLists = other.mTextureLists;
}

MaterialImpl::MaterialImpl(const util::Material& material)
    : mMaterial(material), mShader(std::make_shared<CoreShader>(material.getShader())) {}

MaterialImpl::~MaterialImpl() = default;

// Resolves through the shader of this material, not through the built-in shader's table that
// layerText uses. It takes no lock, which lets the cached getters call it while they hold mMutex.
std::uint64_t MaterialImpl::keyIndex(const std::wstring& key) const {
    return mMaterial.getShader().getKey(key);
}

double MaterialImpl::scalar(std::size_t keyDefRow) const {
    return mMaterial.builtinElement(keyDefRow, 0);
}

// Falls back layer by layer: with one own name and three default names, layer 0 comes from the own
// list and layer 2 from the defaults. A layer that neither list reaches gives the empty string
// instead of an exception.
const std::wstring& MaterialImpl::layerText(std::size_t keyDefRow, std::size_t layer) const {
    // Static because the result is returned by reference and must outlive the call.
    static const std::wstring empty;
    // The argument is a row position, not a key index; this table translates one into the other.
    const std::uint64_t key = util::detail::builtinShaderKeyIndex()[keyDefRow];
    std::size_t n = 0;
    if (const std::wstring* own = mMaterial.getOwnValues().stringValues->find(key, &n); own && layer < n)
        return own[layer];
    n = 0;
    if (const std::wstring* d = mMaterial.getDefaultValues().stringValues->find(key, &n); d && layer < n)
        return d[layer];
    return empty;
}

// Runs a write on a working copy of the own values and installs the result in one step at the end.
// If the callback throws, setContainer is not reached and the material keeps its values. Several
// writes in one callback therefore become visible together. The caches are not touched here.
template <class F> void MaterialImpl::edit(const F& write) {
    MaterialContainer working(mMaterial.getOwnValues());
    write(working);
    mMaterial.setContainer(working);
}

const std::vector<std::wstring>& MaterialImpl::getKeys() const {
    std::lock_guard lock(mMutex);
    // An empty list doubles as the mark for "not filled yet", so there is no separate flag.
    if (mKeys.empty()) {
        fillBuiltinKeys(mKeys);
        // The built-in names are copied into a set before the loop, since mKeys grows while the
        // shader's keys are added. Built-ins come first and a shader key of the same name is
        // dropped: built-ins a, b and shader keys b, c give a, b, c.
        const std::set<std::wstring> builtin(mKeys.begin(), mKeys.end());
        for (std::wstring& key : mMaterial.getShader().getKeys()) {
            if (!builtin.contains(key))
                mKeys.push_back(std::move(key));
        }
    }
    return mKeys;
}

// Built-in names count as present even when the material's shader does not list them, which is why
// they are tested first.
bool MaterialImpl::hasKey(const std::wstring& key) const {
    return getBuiltinType(key) != gnr::Attributable::PT_UNDEFINED || mMaterial.getShader().hasKey(key);
}

gnr::Attributable::PrimitiveType MaterialImpl::getType(const std::wstring& key) const {
    // Built-in keys are answered before keyIndex is called, because that call throws for a name
    // the own shader lacks.
    if (const auto builtin = getBuiltinType(key); builtin != gnr::Attributable::PT_UNDEFINED)
        return builtin;
    const std::uint64_t index = keyIndex(key);
    const auto& types = *mMaterial.getShader().getContainer().getKeyTypes();
    // The index is checked against the type table before it is used as a subscript; one beyond its
    // end is reported as undefined.
    if (index >= types.size())
        return gnr::Attributable::PT_UNDEFINED;
    const auto [type, count] = types[index];
    // The declared count alone decides between scalar and array: an int key with count 1 is
    // PT_INT, with count 2 it is PT_INT_ARRAY. The number of values currently stored plays no
    // part.
    const bool array = count >= 2;
    switch (type) {
    case util::SKT_INT:
        return array ? gnr::Attributable::PT_INT_ARRAY : gnr::Attributable::PT_INT;
    case util::SKT_BOOL:
        return array ? gnr::Attributable::PT_BOOL_ARRAY : gnr::Attributable::PT_BOOL;
    case util::SKT_FLOAT:
        return array ? gnr::Attributable::PT_FLOAT_ARRAY : gnr::Attributable::PT_FLOAT;
    case util::SKT_STRING:
        return array ? gnr::Attributable::PT_STRING_ARRAY : gnr::Attributable::PT_STRING;
    case util::SKT_TEXTURE:
        return static_cast<gnr::Attributable::PrimitiveType>(array ? PT_TEXTURE_ARRAY : PT_TEXTURE);
    }
    return gnr::Attributable::PT_UNDEFINED;
}

bool MaterialImpl::getBool(const std::wstring& key) const {
    // The built-in getter reports through found, because false is also a valid value and could not
    // signal a miss. Only when found stays false is the key resolved through the shader.
    bool found = false;
    const bool builtin = getBuiltinBool(key, found);
    if (found)
        return builtin;
    std::size_t n = 0;
    const auto* v =
        lookup(*mMaterial.getOwnValues().boolValues, *mMaterial.getDefaultValues().boolValues, keyIndex(key), n);
    if (v == nullptr)
        noValue("bool", key);
    return v[0] != 0;
}

// There is no built-in step as in getBool, so each key goes through keyIndex and an unknown name
// throws there. A known key without a value in either map throws from noValue.
std::int32_t MaterialImpl::getInt(const std::wstring& key) const {
    std::size_t n = 0;
    const auto* v =
        lookup(*mMaterial.getOwnValues().intValues, *mMaterial.getDefaultValues().intValues, keyIndex(key), n);
    if (v == nullptr)
        noValue("int", key);
    return v[0];
}

double MaterialImpl::getFloat(const std::wstring& key) const {
    bool found = false;
    const double builtin = getBuiltinFloat(key, found);
    if (found)
        return builtin;
    std::size_t n = 0;
    const auto* v =
        lookup(*mMaterial.getOwnValues().floatValues, *mMaterial.getDefaultValues().floatValues, keyIndex(key), n);
    if (v == nullptr)
        noValue("float", key);
    return v[0];
}

// The reference points into storage of the material or of the built-in lookup, not into a cache of
// this class, so no lock is taken.
const std::wstring& MaterialImpl::getString(const std::wstring& key) const {
    bool found = false;
    const std::wstring& builtin = getBuiltinString(key, found);
    if (found)
        return builtin;
    std::size_t n = 0;
    const auto* v =
        lookup(*mMaterial.getOwnValues().stringValues, *mMaterial.getDefaultValues().stringValues, keyIndex(key), n);
    if (v == nullptr)
        noValue("string", key);
    return v[0];
}

namespace {

// The whole call under the lock: look up, else resolve, read and store.
template <class T, class M>
const std::vector<T>& cachedList(std::mutex& mutex, std::unordered_map<std::wstring, std::vector<T>>& cache,
                                 const std::wstring& key, const M& own, const M& defaults,
                                 const std::function<std::uint64_t()>& resolve) {
    std::lock_guard lock(mutex);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    // The index is resolved only on a cache miss, which is why it arrives as a callback. If it
    // throws for an unknown key, nothing has been stored yet and the next call tries again.
    const std::uint64_t index = resolve();
    std::size_t n = 0;
    const auto* v = lookup(own, defaults, index, n);
    std::vector<T> values;
    // A key that neither map holds skips the loop and yields an empty list, which is cached as
    // well. The single-value getters throw in that case.
    for (std::size_t i = 0; v && i < n; ++i)
        values.push_back(static_cast<T>(v[i]));
    // References handed out earlier stay valid when later keys are added, because
    // std::unordered_map does not move its elements on a rehash.
    return cache.emplace(key, std::move(values)).first->second;
}

} // namespace

const std::vector<std::uint8_t>& MaterialImpl::getBoolArray(const std::wstring& key) const {
    return cachedList(mMutex, mBoolLists, key, *mMaterial.getOwnValues().boolValues,
                      *mMaterial.getDefaultValues().boolValues, [&] { return keyIndex(key); });
}

const std::vector<std::int32_t>& MaterialImpl::getIntArray(const std::wstring& key) const {
    return cachedList(mMutex, mIntLists, key, *mMaterial.getOwnValues().intValues,
                      *mMaterial.getDefaultValues().intValues, [&] { return keyIndex(key); });
}

const std::vector<double>& MaterialImpl::getFloatArray(const std::wstring& key) const {
    return cachedList(mMutex, mFloatLists, key, *mMaterial.getOwnValues().floatValues,
                      *mMaterial.getDefaultValues().floatValues, [&] { return keyIndex(key); });
}

const std::vector<std::wstring>& MaterialImpl::getStringArray(const std::wstring& key) const {
    return cachedList(mMutex, mStringLists, key, *mMaterial.getOwnValues().stringValues,
                      *mMaterial.getDefaultValues().stringValues, [&] { return keyIndex(key); });
}

const std::vector<std::wstring>& MaterialImpl::getBlindDataKeys() const {
    std::lock_guard lock(mMutex);
    if (mBlindDataKeys.empty()) {
        for (const auto& entry : mMaterial.getOwnValues().blindData->ranges())
            mBlindDataKeys.push_back(entry.first);
    }
    return mBlindDataKeys;
}

void* MaterialImpl::getBlindData(const std::wstring& key) const {
    // Called before the lock below is taken, since it locks the same mutex and std::mutex is not
    // recursive; calling it with the lock held would deadlock.
    const std::vector<std::wstring>& keys = getBlindDataKeys();
    {
        std::lock_guard lock(mMutex);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            throw std::invalid_argument("unknown blind data key: " + util::toOSNarrow(key));
    }
    if (const auto* own = mMaterial.getOwnValues().blindData->find(key))
        return *own;
    const auto* d = mMaterial.getDefaultValues().blindData->find(key);
    return d ? *d : nullptr;
}

std::shared_ptr<gnrx::Shader> MaterialImpl::getShader() const {
    return mShader;
}

std::shared_ptr<gnrx::Texture> MaterialImpl::getTexture(const std::wstring& key) const {
    // Held for the whole call, so two threads that ask for the same key get the same wrapper
    // object and not one each.
    std::lock_guard lock(mMutex);
    if (const auto it = mTextures.find(key); it != mTextures.end())
        return it->second;
    const std::uint64_t index = keyIndex(key);
    std::size_t n = 0;
    const auto* v =
        lookup(*mMaterial.getOwnValues().textureValues, *mMaterial.getDefaultValues().textureValues, index, n);
    if (v == nullptr)
        noValue("texture", key);
    // An empty own list reads the defaults' first layer, else the empty texture.
    std::shared_ptr<const util::Texture> first = n > 0 ? v[0] : mMaterial.getTexture(index, 0);
    // A null first layer is replaced by the empty texture, so the wrapper is not built around a
    // null pointer here.
    auto texture = std::make_shared<TextureImpl>(first ? first : util::detail::emptyTexture());
    return mTextures.emplace(key, std::move(texture)).first->second;
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::getTextureArray(const std::wstring& key) const {
    std::lock_guard lock(mMutex);
    if (const auto it = mTextureLists.find(key); it != mTextureLists.end())
        return it->second;
    std::size_t n = 0;
    const auto* v =
        lookup(*mMaterial.getOwnValues().textureValues, *mMaterial.getDefaultValues().textureValues, keyIndex(key), n);
    // Builds its own wrappers and does not consult mTextures, so the first item here and the
    // result of getTexture for the same key are different objects. A key without a value gives an
    // empty list, where getTexture throws.
    std::vector<std::shared_ptr<gnrx::Texture>> textures;
    for (std::size_t i = 0; v && i < n; ++i)
        textures.push_back(std::make_shared<TextureImpl>(v[i]));
    return mTextureLists.emplace(key, std::move(textures)).first->second;
}

std::shared_ptr<gnrx::Texture> MaterialImpl::getTextureArrayItem(const std::wstring& key, std::uint64_t index) const {
    const auto& textures = getTextureArray(key);
    // The limit is the length of the cached list: with three textures, index 2 is the last one
    // accepted.
    if (index >= textures.size())
        throw std::out_of_range("invalid vector subscript");
    return textures[index];
}

void MaterialImpl::setTexture(const std::wstring& key, const std::shared_ptr<gnrx::Texture>& texture,
                              const std::wstring& uri) {
    const std::uint64_t index = keyIndex(key);
    const std::shared_ptr<const util::Texture> core = coreTextureOf(texture);
    // Texture and uri are stored under the same key index, and the type of the pointer selects
    // which kind setValues writes. Both go into one edit, so the material does not end up with the
    // new texture beside the old uri.
    edit([&](MaterialContainer& w) {
        w.setValues(index, &core, 1, 1);
        w.setValues(index, &uri, 1, 1);
    });
}

void MaterialImpl::setTextureArray(const std::wstring& key, const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                                   const std::vector<std::wstring>& uris) {
    const std::uint64_t index = keyIndex(key);
    // The whole list is converted before the material is called. One null or foreign texture at
    // the end therefore still leaves the earlier ones unwritten.
    std::vector<std::shared_ptr<const util::Texture>> cores;
    for (const auto& texture : textures)
        cores.push_back(coreTextureOf(texture));
    mMaterial.setTextureArray(index, cores, uris);
}

void MaterialImpl::setTextureArrayItem(const std::wstring& key, std::uint64_t index,
                                       const std::shared_ptr<gnrx::Texture>& texture, const std::wstring& uri) {
    const std::uint64_t k = keyIndex(key);
    // The limit is the count declared in the own values, not the length that getTextureArray
    // returns. With a declared count of 4, indices 0 to 3 pass.
    if (index >= mMaterial.getOwnValues().declaredCount(k))
        throw std::out_of_range("invalid vector subscript");
    mMaterial.setValue(k, static_cast<std::size_t>(index), coreTextureOf(texture), uri);
}

bool MaterialImpl::equals(const gnrx::ComparableContent& other) const {
    const auto* material = dynamic_cast<const MaterialImpl*>(&other);
    return material != nullptr && mMaterial.getOwnValues() == material->mMaterial.getOwnValues();
}

bool MaterialImpl::operator==(const gnrx::ComparableContent& other) const {
    return equals(other);
}

bool MaterialImpl::operator!=(const gnrx::ComparableContent& other) const {
    return !equals(other);
}

bool MaterialImpl::operator<(const gnrx::ComparableContent& other) const {
    // The reference form of dynamic_cast throws for other content, unlike the pointer form in
    // equals, as an ordering has no neutral answer to return.
    const auto& material = dynamic_cast<const MaterialImpl&>(other);
    return mMaterial.getOwnValues() < material.mMaterial.getOwnValues();
}

void MaterialImpl::setBool(const std::wstring& key, bool value) {
    const std::uint64_t index = keyIndex(key);
    const std::uint8_t byte = value ? 1 : 0;
    edit([&](MaterialContainer& w) { w.setValues(index, &byte, 1, 1); });
}

void MaterialImpl::setInt(const std::wstring& key, std::int32_t value) {
    mMaterial.setInt(keyIndex(key), value);
}

void MaterialImpl::setFloat(const std::wstring& key, double value) {
    mMaterial.setFloat(keyIndex(key), value);
}

void MaterialImpl::setString(const std::wstring& key, const std::wstring& value) {
    mMaterial.setString(keyIndex(key), value);
}

// Nonzero bytes are reduced to 1 before storing, so 0, 2, 255 becomes 0, 1, 1. Lists with the same
// truth values are then stored alike, which matters because equals compares the stored values.
void MaterialImpl::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) {
    const std::uint64_t index = keyIndex(key);
    std::vector<std::uint8_t> bytes;
    for (const std::uint8_t v : values)
        bytes.push_back(v != 0 ? 1 : 0);
    edit([&](MaterialContainer& w) { w.setBoolArray(index, bytes, 0); });
}

void MaterialImpl::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) {
    mMaterial.setIntArray(keyIndex(key), values);
}

void MaterialImpl::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    mMaterial.setFloatArray(keyIndex(key), values);
}

void MaterialImpl::setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) {
    const std::uint64_t index = keyIndex(key);
    edit([&](MaterialContainer& w) { util::Material::writeSizedList(w, index, values, std::wstring()); });
}

void MaterialImpl::setBlindData(const std::wstring& key, void* value) {
    edit([&](MaterialContainer& w) {
        // The new entry goes into a fresh copy of the map, so other holders of the old map do not
        // see the change.
        auto map = std::make_shared<util::detail::BlindDataMap>(*w.blindData);
        map->set(key, &value, 1);
        w.blindData = std::move(map);
        // The map was replaced directly, without a setter of the container, so the hash is brought
        // up to date by hand. This has to follow the assignment to cover the new entry.
        w.updateHash();
    });
}

} // namespace core
