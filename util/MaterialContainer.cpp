/*
 * Builds, edits, compares and merges the typed value maps of a material on top of its shader. Maps
 * are shared between containers and never changed in place: an edit copies the map and the set
 * flags, changes the copies and swaps the pointers in. Changes made element by element need the
 * map's updateHash() first and the container's after it, because the container hash is combined
 * from the map hashes. setValues, setValueAt, writeSizedList and merge finish that chain
 * themselves. addDefaultItems and setItems stop at the map hashes, so their caller runs
 * updateHash() once after the last batch.
 */
#include "util/MaterialContainer.h"

#include "util/MaterialRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace util::detail {

namespace {

// The copy-on-write step: the result is mutable and has one owner, while containers that hold the
// old pointer keep seeing the old content. The pointer must not be null, which the constructor
// ensures by starting from the shared empty maps.
template <class M> std::shared_ptr<M> privateCopy(const std::shared_ptr<const M>& map) {
    return std::make_shared<M>(*map);
}

// Containers that share a map are settled by the pointer test, without walking the elements.
template <class M> bool mapsEqual(const std::shared_ptr<const M>& a, const std::shared_ptr<const M>& b) {
    return a == b || *a == *b;
}

template <class M> int compareMaps(const std::shared_ptr<const M>& a, const std::shared_ptr<const M>& b) {
    return a == b ? 0 : a->compare(*b);
}

// Compares pointers, not content, so an empty map that is not the shared one is copied like a
// filled one.
template <class M>
std::shared_ptr<const M> freshUnlessShared(const std::shared_ptr<const M>& map, const std::shared_ptr<const M>& empty) {
    return map == empty ? map : std::make_shared<const M>(*map);
}

} // namespace

// A shader passed in here does not count as explicitly set: shaderSet stays 0, so merge() does not
// carry it into another container. boolValues and setFlags start on the same empty map, which
// works because writers replace the pointer instead of changing the map.
MaterialContainer::MaterialContainer(const Shader& shader)
    : Shader(shader), boolValues(emptyBoolMap()), intValues(emptyIntMap()), floatValues(emptyFloatMap()),
      stringValues(emptyStringMap()), textureValues(emptyTextureMap()), blindData(emptyBlindDataMap()),
      setFlags(emptyBoolMap()) {
    updateHash();
}

// Covers exactly what operator== compares: shader, seven maps and shaderSet. It must run after any
// change to one of them, since both comparison operators look at the stored hash before the
// content.
void MaterialContainer::updateHash() {
    std::uint64_t h = 0;
    hashCombine(h, getContainer().getHash());
    hashCombine(h, boolValues->getHash());
    hashCombine(h, intValues->getHash());
    hashCombine(h, floatValues->getHash());
    hashCombine(h, stringValues->getHash());
    hashCombine(h, textureValues->getHash());
    hashCombine(h, blindData->getHash());
    hashCombine(h, setFlags->getHash());
    hashCombine(h, shaderSet);
    hash = h;
    // internKey continues from the finished hash. The textures' identity goes into this key alone,
    // so hash itself, which equality and order rely on, does not include it.
    internKey = h;
    hashCombine(internKey, textureValues->getIdentityHash());
}

bool MaterialContainer::operator==(const MaterialContainer& other) const {
    if (this == &other)
        return true;
    // Different hashes settle the answer at once. Equal hashes prove nothing, so the shader and
    // each map are still compared.
    return hash == other.hash && static_cast<const Shader&>(*this) == static_cast<const Shader&>(other) &&
           mapsEqual(boolValues, other.boolValues) && mapsEqual(intValues, other.intValues) &&
           mapsEqual(floatValues, other.floatValues) && mapsEqual(stringValues, other.stringValues) &&
           mapsEqual(textureValues, other.textureValues) && mapsEqual(blindData, other.blindData) &&
           mapsEqual(setFlags, other.setFlags) && shaderSet == other.shaderSet;
}

// Orders by hash first, so the sequence is consistent but says nothing about the values
// themselves. The content decides only between containers of equal hash.
bool MaterialContainer::operator<(const MaterialContainer& other) const {
    if (hash != other.hash)
        return hash < other.hash;
    // less() is asked in both directions: only when neither shader precedes the other do the maps
    // decide.
    if (getContainer().less(other.getContainer()))
        return true;
    if (other.getContainer().less(getContainer()))
        return false;
    // The braces build the whole list first, so all seven comparisons run even when the first one
    // already differs. The first non-zero result in this order decides.
    for (const int c : {compareMaps(boolValues, other.boolValues), compareMaps(intValues, other.intValues),
                        compareMaps(floatValues, other.floatValues), compareMaps(stringValues, other.stringValues),
                        compareMaps(textureValues, other.textureValues), compareMaps(blindData, other.blindData),
                        compareMaps(setFlags, other.setFlags)}) {
        if (c != 0)
            return c < 0;
    }
    return shaderSet < other.shaderSet;
}

// Also serves as the key check of the writers, which call it before they touch a map. Valid keys
// run from 0 to getKeyCount() - 1; the second part of the key's type entry is the count.
std::uint64_t MaterialContainer::declaredCount(std::uint64_t key) const {
    const ShaderContainer& shader = getContainer();
    if (key >= shader.getKeyCount())
        throw std::invalid_argument("invalid shader key index");
    return (*shader.getKeyTypes())[key].second;
}

// Flags and shader do not count: a container whose only difference is an explicitly set shader
// returns false, so callers that care about the shader must test it separately.
bool MaterialContainer::hasValues() const {
    return !boolValues->empty() || !intValues->empty() || !floatValues->empty() || !stringValues->empty() ||
           !textureValues->empty() || !blindData->empty();
}

// A key without flags and an element beyond the flag range both give false, so no range check is
// needed before the call.
bool MaterialContainer::isSet(std::uint64_t key, std::size_t element) const {
    std::size_t count = 0;
    const std::uint8_t* flags = setFlags->find(key, &count);
    return flags && element < count && flags[element] == 1;
}

// Refreshes setFlags only; the container hash is stale until the caller runs updateHash().
void MaterialContainer::writeMask(std::uint64_t key, std::size_t n, std::uint8_t mask) {
    auto flags = privateCopy(setFlags);
    const std::vector<std::uint8_t> bytes(n, mask);
    flags->set(key, bytes.data(), n);
    setFlags = std::move(flags);
}

// The key is checked before anything is copied, so a bad key changes nothing. The count n is not
// compared with the declared count here; writeSized trims or fills its list before calling. The
// container hash comes last because it reads both new maps.
template <class M, class T>
void MaterialContainer::writeValues(std::shared_ptr<const M>& map, std::uint64_t key, const T* values, std::size_t n,
                                    std::uint8_t mask) {
    declaredCount(key); // checks the key
    auto copy = privateCopy(map);
    copy->set(key, values, n);
    map = std::move(copy);
    writeMask(key, n, mask);
    updateHash();
}

void MaterialContainer::setValues(std::uint64_t key, const double* values, std::size_t n, std::uint8_t mask) {
    writeValues(floatValues, key, values, n, mask);
}

void MaterialContainer::setValues(std::uint64_t key, const std::int32_t* values, std::size_t n, std::uint8_t mask) {
    writeValues(intValues, key, values, n, mask);
}

// Bytes are the element type of the bool map, so this overload writes boolValues, not the set
// flags.
void MaterialContainer::setValues(std::uint64_t key, const std::uint8_t* values, std::size_t n, std::uint8_t mask) {
    writeValues(boolValues, key, values, n, mask);
}

void MaterialContainer::setValues(std::uint64_t key, const std::wstring* values, std::size_t n, std::uint8_t mask) {
    writeValues(stringValues, key, values, n, mask);
}

void MaterialContainer::setValues(std::uint64_t key, const std::shared_ptr<const Texture>* values, std::size_t n,
                                  std::uint8_t mask) {
    writeValues(textureValues, key, values, n, mask);
}

// Passes the string as a run of one element, whatever count the shader declares. The overload with
// an element index goes through setValueAt and sizes a new entry to the declared count.
void MaterialContainer::setString(std::uint64_t key, const std::wstring& value) {
    setValues(key, &value, 1, 1);
}

// Both copies are completed before either pointer is replaced, so an exception while copying or
// widening leaves the container as it was.
template <class M, class T>
void MaterialContainer::writeValueAt(std::shared_ptr<const M>& map, std::uint64_t key, std::size_t element,
                                     const T& value, const T* defaults, std::size_t n) {
    const std::uint64_t declared = declaredCount(key);
    if (element >= declared)
        throw std::out_of_range("material value element beyond the key's declared count");
    auto copy = privateCopy(map);
    // Widens only when the element lies outside the entry. With a declared count of 4 and an entry
    // of 1 element, writing element 2 widens to 4 (1 <= 2), while writing element 0 leaves the
    // entry at 1.
    if (copy->count(key) <= element)
        copy->widen(key, declared, defaults, n);
    copy->findMutable(key)[element] = value;
    copy->updateHash();

    // The flag entry is sized on its own because it can be shorter than the value entry or absent.
    auto flags = privateCopy(setFlags);
    if (flags->count(key) <= element)
        flags->widen(key, declared);
    flags->findMutable(key)[element] = 1;
    flags->updateHash();

    map = std::move(copy);
    setFlags = std::move(flags);
    updateHash();
}

void MaterialContainer::setValueAt(std::uint64_t key, std::size_t element, double value, const double* defaults,
                                   std::size_t n) {
    writeValueAt(floatValues, key, element, value, defaults, n);
}

void MaterialContainer::setValueAt(std::uint64_t key, std::size_t element, const std::wstring& value,
                                   const std::wstring* defaults, std::size_t n) {
    writeValueAt(stringValues, key, element, value, defaults, n);
}

void MaterialContainer::setValueAt(std::uint64_t key, std::size_t element, const std::shared_ptr<const Texture>& value,
                                   const std::shared_ptr<const Texture>* defaults, std::size_t n) {
    writeValueAt(textureValues, key, element, value, defaults, n);
}

// Example with a declared count of 4, new values {5, 6} and fill 0: a current entry {1, 2, 3}
// gives {5, 6, 3, 0}, while a current entry of two elements gives {5, 6, 0, 0}. All four elements
// end up flagged as set, including those kept or filled.
template <class M, class T>
void MaterialContainer::writeSized(std::shared_ptr<const M>& map, std::uint64_t key, const T* values, std::size_t n,
                                   const T& fill) {
    const std::size_t declared = declaredCount(key);
    // A separate vector, so the list is complete before writeValues replaces the map that
    // `current` points into.
    std::vector<T> sized(values, values + std::min(n, declared));
    std::size_t held = 0;
    const T* current = map->find(key, &held);
    // Positions the current entry lacks count as fill values.
    for (std::size_t i = sized.size(); i < declared; ++i)
        sized.push_back(current && held > n && i < held ? current[i] : fill);
    writeValues(map, key, sized.data(), sized.size(), 1);
}

void MaterialContainer::writeSizedList(std::uint64_t key, const double* values, std::size_t n, double fill) {
    writeSized(floatValues, key, values, n, fill);
}

void MaterialContainer::writeSizedList(std::uint64_t key, const std::int32_t* values, std::size_t n,
                                       std::int32_t fill) {
    writeSized(intValues, key, values, n, fill);
}

void MaterialContainer::writeSizedList(std::uint64_t key, const std::uint8_t* values, std::size_t n,
                                       std::uint8_t fill) {
    writeSized(boolValues, key, values, n, fill);
}

void MaterialContainer::writeSizedList(std::uint64_t key, const std::wstring* values, std::size_t n,
                                       const std::wstring& fill) {
    writeSized(stringValues, key, values, n, fill);
}

void MaterialContainer::writeSizedList(std::uint64_t key, const std::shared_ptr<const Texture>* values, std::size_t n,
                                       const std::shared_ptr<const Texture>& fill) {
    writeSized(textureValues, key, values, n, fill);
}

// Shared end of the batch writers, for success and failure alike. It moves from both arguments, so
// the caller must not use them afterwards. The container's hash and internKey still describe the
// earlier content when it returns.
template <class M>
void MaterialContainer::publishMaps(std::shared_ptr<const M>& map, std::shared_ptr<M>& copy,
                                    std::shared_ptr<BoolMap>& flags) {
    copy->updateHash();
    flags->updateHash();
    map = std::move(copy);
    setFlags = std::move(flags);
}

// Overwrites and unflags the first n elements of each key and leaves the rest alone: entry {7, 8,
// 9} with flags {1, 1, 1} and the run {1, 2} becomes {1, 2, 9} with flags {0, 0, 1}. For a key
// listed twice the later run wins where they overlap.
template <class M, class T>
void MaterialContainer::addDefaults(std::shared_ptr<const M>& map, const std::vector<std::uint64_t>& keys,
                                    const std::vector<const T*>& runs, const std::vector<std::size_t>& counts) {
    // Checked before the copies are made, so lists of unequal length change nothing.
    if (runs.size() != keys.size() || counts.size() != keys.size())
        throw std::invalid_argument("addDefaultItems: lists of different lengths");
    auto copy = privateCopy(map);
    auto flags = privateCopy(setFlags);
    try {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::uint64_t key = keys[i];
            const std::size_t n = counts[i];
            if (n > declaredCount(key))
                throw std::out_of_range("material value element beyond the key's declared count");
            // The contains() test matters for a count of 0: no entry is shorter than 0, yet an
            // absent key must still get its entry. The run pointer is not read in that case.
            if (copy->count(key) < n || !copy->contains(key))
                copy->widen(key, n);
            if (n != 0)
                std::copy(runs[i], runs[i] + n, copy->findMutable(key));
            if (flags->count(key) < n || !flags->contains(key))
                flags->widen(key, n);
            if (n != 0)
                std::fill_n(flags->findMutable(key), n, std::uint8_t{0});
        }
    } catch (...) {
        // Keys handled before the failing one are kept, so the copies are published before the
        // exception goes on. The normal call stands outside the try block, so moved-from copies
        // cannot be published a second time.
        publishMaps(map, copy, flags);
        throw;
    }
    publishMaps(map, copy, flags);
}

// One copy of the map and one of the flags serve the whole batch, instead of one per element as
// with setValueAt. Repeated pairs of key and element are applied in list order, so the last value
// stays.
template <class M, class T>
void MaterialContainer::writeItems(std::shared_ptr<const M>& map, const std::vector<std::uint64_t>& keys,
                                   const std::vector<std::size_t>& elements, const std::vector<T>& values) {
    if (elements.size() != keys.size() || values.size() != keys.size())
        throw std::invalid_argument("setItems: lists of different lengths");
    auto copy = privateCopy(map);
    auto flags = privateCopy(setFlags);
    try {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::uint64_t key = keys[i];
            const std::size_t element = elements[i];
            const std::uint64_t declared = declaredCount(key);
            if (element >= declared)
                throw std::out_of_range("material value element beyond the key's declared count");
            // Values and flags are widened separately, each to the declared count, so later items
            // of the same key find their element in place.
            if (!copy->contains(key) || copy->count(key) <= element)
                copy->widen(key, declared);
            if (!flags->contains(key) || flags->count(key) <= element)
                flags->widen(key, declared);
            copy->findMutable(key)[element] = values[i];
            flags->findMutable(key)[element] = 1;
        }
    } catch (...) {
        publishMaps(map, copy, flags);
        throw;
    }
    publishMaps(map, copy, flags);
}

void MaterialContainer::addDefaultItems(const std::vector<std::uint64_t>& keys, const std::vector<const double*>& runs,
                                        const std::vector<std::size_t>& counts) {
    addDefaults(floatValues, keys, runs, counts);
}

void MaterialContainer::addDefaultItems(const std::vector<std::uint64_t>& keys,
                                        const std::vector<const std::wstring*>& runs,
                                        const std::vector<std::size_t>& counts) {
    addDefaults(stringValues, keys, runs, counts);
}

void MaterialContainer::addDefaultItems(const std::vector<std::uint64_t>& keys,
                                        const std::vector<const std::shared_ptr<const Texture>*>& runs,
                                        const std::vector<std::size_t>& counts) {
    addDefaults(textureValues, keys, runs, counts);
}

void MaterialContainer::setItems(const std::vector<std::uint64_t>& keys, const std::vector<std::size_t>& elements,
                                 const std::vector<double>& values) {
    writeItems(floatValues, keys, elements, values);
}

void MaterialContainer::setItems(const std::vector<std::uint64_t>& keys, const std::vector<std::size_t>& elements,
                                 const std::vector<std::wstring>& values) {
    writeItems(stringValues, keys, elements, values);
}

void MaterialContainer::setItems(const std::vector<std::uint64_t>& keys, const std::vector<std::size_t>& elements,
                                 const std::vector<std::shared_ptr<const Texture>>& values) {
    writeItems(textureValues, keys, elements, values);
}

namespace {

// Folds one typed map of the other container into ours (see MaterialContainer::merge).
template <class M>
bool mergeTyped(std::shared_ptr<const M>& ours, const std::shared_ptr<const M>& theirs, BoolMap& flags,
                const BoolMap& theirFlags) {
    if (theirs->empty())
        return false;
    auto map = privateCopy(ours);
    bool changed = false;
    for (const auto& [key, range] : theirs->ranges()) {
        const auto* values = theirs->data() + range.first;
        std::size_t flagCount = 0;
        const std::uint8_t* theirMask = theirFlags.find(key, &flagCount);
        // An absent key is taken whole, unflagged elements included, and its flags come along as
        // they are, so defaults stay recognisable as defaults.
        if (!map->contains(key)) {
            map->set(key, values, range.second, false);
            if (theirMask) {
                if (!flags.contains(key))
                    flags.addEntry(key, flagCount);
                flags.set(key, theirMask, flagCount, false);
            }
            changed = true;
            continue;
        }
        std::size_t count = 0;
        auto* target = map->findMutable(key, &count);
        // Ours {1, 2, 3} and theirs {9, 8, 7} with flags {0, 1, 0} give {1, 8, 3}, with element 1
        // flagged here too. The loop ends at the shortest of our entry, their entry and their
        // flags, so our entry keeps its length. Without flags on their side nothing is copied.
        for (std::size_t e = 0; target && theirMask && e < count && e < range.second && e < flagCount; ++e) {
            if (theirMask[e] != 1)
                continue;
            target[e] = values[e];
            if (!flags.contains(key))
                flags.addEntry(key, count);
            std::size_t ourFlagCount = 0;
            // Looked up after addEntry, so the pointer refers to the entry as it now stands.
            std::uint8_t* ourMask = flags.findMutable(key, &ourFlagCount);
            if (ourMask && e < ourFlagCount)
                ourMask[e] = 1;
            changed = true;
        }
    }
    if (changed) {
        map->updateHash();
        ours = std::move(map);
    }
    return changed;
}

} // namespace

// Keys are matched as bare indices; nothing translates them between the two shaders.
void MaterialContainer::merge(const MaterialContainer& other) {
    auto flags = privateCopy(setFlags);
    const BoolMap& theirFlags = *other.setFlags;
    bool changed = false;
    // The |= is deliberate: it runs each call, whereas || would skip the remaining maps after the
    // first change.
    changed |= mergeTyped(boolValues, other.boolValues, *flags, theirFlags);
    changed |= mergeTyped(intValues, other.intValues, *flags, theirFlags);
    changed |= mergeTyped(floatValues, other.floatValues, *flags, theirFlags);
    changed |= mergeTyped(stringValues, other.stringValues, *flags, theirFlags);
    changed |= mergeTyped(textureValues, other.textureValues, *flags, theirFlags);
    if (!other.blindData->empty()) {
        auto blind = privateCopy(blindData);
        blind->merge(*other.blindData);
        blindData = std::move(blind);
        changed = true;
    }
    if (other.shaderSet == 1) {
        // The casts limit the assignment to the Shader part; a plain assignment would replace the
        // merged maps as well.
        static_cast<Shader&>(*this) = static_cast<const Shader&>(other);
        shaderSet = 1;
        changed = true;
    }
    // Without a change the flag copy is dropped, and the container keeps its maps, its pointers
    // and its hash.
    if (changed) {
        flags->updateHash();
        setFlags = std::move(flags);
        updateHash();
    }
}

// The first copy brings the shader, shaderSet and both hashes, then the seven map pointers are
// replaced. The content is equal, so the hashes stay valid and are not recomputed.
MaterialContainer MaterialContainer::deepCopy() const {
    MaterialContainer copy(*this);
    copy.boolValues = freshUnlessShared(boolValues, emptyBoolMap());
    copy.intValues = freshUnlessShared(intValues, emptyIntMap());
    copy.floatValues = freshUnlessShared(floatValues, emptyFloatMap());
    copy.stringValues = freshUnlessShared(stringValues, emptyStringMap());
    copy.textureValues = freshUnlessShared(textureValues, emptyTextureMap());
    copy.blindData = freshUnlessShared(blindData, emptyBlindDataMap());
    copy.setFlags = freshUnlessShared(setFlags, emptyBoolMap());
    return copy;
}

} // namespace util::detail
