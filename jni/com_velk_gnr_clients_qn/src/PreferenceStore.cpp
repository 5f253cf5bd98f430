/*
 * Holds named settings in three typed sections and derives two things from them: attributes for
 * the settings that differ from their defaults, and the renderer's options record. The constructor
 * registers every name, after which only values change. Each write raises mOptionsChanged; the
 * next createRenderOptions rebuilds the cached record, lowers the flag and hands out a copy. The
 * sections do no locking of their own, so the store's methods take mMutex around every use of them
 * once construction is over.
 */
#include "src/PreferenceStore.h"

#include "org_tarnwick_util/Memory.h"

#include "renderer/Renderer.h"

#include "gnr/AttributableSetter.h"

#include <cmath>
#include <cstring>
#include <locale>
#include <new>
#include <sstream>
#include <stdexcept>

namespace qnbridge {

// Appends one entry to the parallel vectors and records its position under the name. Names must be
// distinct within a section: the bool branch takes its position from index.size(), which matches
// the other vectors only while every add creates a new index entry.
template <class T> void PreferenceSection<T>::add(const std::string& name, T value, const wchar_t* optionKey) {
    if constexpr (std::is_same_v<T, bool>) {
        const std::size_t i = index.size();
        // A new word is needed at every 32nd bool. Entry 7 sets bit 128 of word 0; entry 32 would
        // open word 1 and use its bit 1.
        if (i % 32 == 0) {
            defaults.push_back(0);
            values.push_back(0);
        }
        const std::uint32_t bit = 1u << (i % 32);
        if (value) {
            defaults[i / 32] |= bit;
            values[i / 32] |= bit;
        }
    } else {
        defaults.push_back(value);
        values.push_back(value);
    }
    optionKeys.emplace_back(optionKey);
    // optionKeys has already grown, so its size minus one is the position of the entry just added.
    index.emplace(name, static_cast<int>(optionKeys.size()) - 1);
}

// Returns -1 for an unknown name. The accessors do not check positions, so callers must test the
// result or use a registered name.
template <class T> int PreferenceSection<T>::indexOf(const std::string& name) const {
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

template <class T> T PreferenceSection<T>::read(const std::vector<Storage>& v, int i) {
    if constexpr (std::is_same_v<T, bool>) {
        // The shift binds tighter than the mask: the wanted bit moves to position 0 and is then
        // isolated.
        return (v[static_cast<std::size_t>(i) / 32] >> (i % 32) & 1u) != 0;
    } else {
        return v[static_cast<std::size_t>(i)];
    }
}

// Changes the current value only; defaults stay as add stored them, which is what
// buildPreferenceAttributes compares against.
template <class T> void PreferenceSection<T>::setAt(int i, T value) {
    if constexpr (std::is_same_v<T, bool>) {
        const std::uint32_t bit = 1u << (i % 32);
        std::uint32_t& word = values[static_cast<std::size_t>(i) / 32];
        word = value ? (word | bit) : (word & ~bit);
    } else {
        values[static_cast<std::size_t>(i)] = value;
    }
}

namespace {

template <class T> std::string streamText(T value) {
    std::ostringstream out;
    // Keeps the text free of the process locale: 100000 gets no grouping and 0.05 keeps its point.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Walks the map, so names come out sorted by bytes rather than in the order they were added.
template <class T> void appendNames(std::string& out, const PreferenceSection<T>& section) {
    for (const auto& [name, position] : section.index) {
        out += name;
        out += ';';
    }
}

// A NaN on either side counts as different, so a setting changed to NaN is still passed on.
template <class T> bool differs(T value, T def) {
    if constexpr (std::is_same_v<T, double>) {
        return value != def || std::isnan(value) || std::isnan(def);
    } else {
        return value != def;
    }
}

} // namespace

std::string preferenceText(std::int64_t value) {
    return streamText(static_cast<long long>(value));
}
// The stream's default precision applies, six significant digits: 0.1234567 becomes 0.123457.
std::string preferenceText(double value) {
    return streamText(value);
}
std::string preferenceText(bool value) {
    return value ? "1" : "0";
}

// Starts with mOptionsChanged true, so the first createRenderOptions fills the cached record from
// the defaults even when nothing was ever written.
PreferenceStore::PreferenceStore() : mOptionsChanged(true), mCached(nullptr) {
    mBools.add("generate_trimplanes", true, L"/srlenv/generateTrimPlanes");
    mBools.add("disable_intra_occlusion", false, L"/srlenv/occlDisableIntra");
    mBools.add("disable_inter_occlusion", false, L"/srlenv/occlDisableInter");
    mBools.add("occl_inter_debug", false, L"/srlenv/occlInterDebug");
    mBools.add("print_shape_tree_dimensions", false, L"/srlenv/printShapeTreeDimsDebug");
    mBools.add("native_status", false, L"");
    mBools.add("disable_gl_texture_compression", false, L"");
    mBools.add("disable_gl_mipmaps", false, L"");
    mBools.add("3dview.show_trimplanes_normals", false, L"");
    mBools.add("print_lot_names", false, L"");
    mBools.add("print_initial_shape_geometry", false, L"");
    mLongs.add("max_derivation_depth", 1024, L"/srlenv/maxDerivationDepth");
    mLongs.add("max_derivation_width", 100000, L"/srlenv/maxDerivationWidth");
    mLongs.add("max_funccall_depth", 1024, L"/srlenv/maxFuncCallDepth");
    mLongs.add("float_check", 2, L"/srlenv/floatCheck");
    mLongs.add("max_array_size", 100000, L"/srlenv/maxArraySize");
    mLongs.add("texmaxwidth", 2048, L"");
    mLongs.add("texmaxheight", 2048, L"");
    mLongs.add("max_number_vertices_pretransform", 48, L"");
    mLongs.add("min_vbo_size", 128, L"");
    mLongs.add("max_vbo_size", 32768, L"");
    mDoubles.add("trimplanescomputesize", 100.0, L"/srlenv/trimPlanesComputeSize");
    mDoubles.add("touches_maxdist", 0.001, L"/srlenv/touchesMaxDist");
    mDoubles.add("pivot_size", 1.0, L"");
    mDoubles.add("pivot_line_width", 2.0, L"");
    mDoubles.add("scope_line_width", 1.0, L"");
    mDoubles.add("trimplanessize", 1.0, L"");
    mDoubles.add("comp_edges_size", 0.05, L"");
    mDoubles.add("comp_vertices_size", 0.15, L"");
    // Built once, because names never change afterwards; that is why keys() can return a reference
    // without locking. The string begins with "3dview.show_trimplanes_normals;", as digits sort
    // before letters.
    appendNames(mKeys, mBools);
    appendNames(mKeys, mLongs);
    appendNames(mKeys, mDoubles);
    // Zero-filled, as the record is before its first refresh.
    void* cached = detail::DLLSAllocator::new_operator(sizeof(RenderOptions));
    std::memset(cached, 0, sizeof(RenderOptions));
    mCached = new (cached) RenderOptions;
}

PreferenceStore::~PreferenceStore() {
    // The cached record comes from the same allocator as the copies handed out, so it is released
    // the same way.
    releaseRenderOptions(mCached);
}

bool PreferenceStore::hasBool(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBools.indexOf(name) >= 0;
}
bool PreferenceStore::hasLong(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLongs.indexOf(name) >= 0;
}
bool PreferenceStore::hasDouble(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDoubles.indexOf(name) >= 0;
}

// The lock covers just the lookup and the read. The exception and its message are made after the
// inner block has released it.
template <class T> T PreferenceStore::get(const PreferenceSection<T>& section, const std::string& name) const {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int i = section.indexOf(name);
        if (i >= 0) {
            return section.valueAt(i);
        }
    }
    throw std::invalid_argument("getValue(" + name + ") : invalid name");
}

// An unknown name leaves both the values and the flag alone and throws, for example,
// "setValue(foo, 5) : invalid name".
template <class T> void PreferenceStore::set(PreferenceSection<T>& section, const std::string& name, T value) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int i = section.indexOf(name);
        if (i >= 0) {
            section.setAt(i, value);
            // Set even when the new value equals the old one, which costs at most one extra
            // refresh.
            mOptionsChanged = true;
            return;
        }
    }
    throw std::invalid_argument("setValue(" + name + ", " + preferenceText(value) + ") : invalid name");
}

bool PreferenceStore::getBool(const std::string& name) const {
    return get(mBools, name);
}
std::int64_t PreferenceStore::getLong(const std::string& name) const {
    return get(mLongs, name);
}
double PreferenceStore::getDouble(const std::string& name) const {
    return get(mDoubles, name);
}
void PreferenceStore::setBool(const std::string& name, bool value) {
    set(mBools, name, value);
}
void PreferenceStore::setLong(const std::string& name, std::int64_t value) {
    set(mLongs, name, value);
}
void PreferenceStore::setDouble(const std::string& name, double value) {
    set(mDoubles, name, value);
}

bool PreferenceStore::optionsChanged() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOptionsChanged;
}

// Leaves mOptionsChanged as it is: only createRenderOptions consumes that flag. The builder is
// called with mMutex held, so it must not call back into this store.
void PreferenceStore::buildPreferenceAttributes(gnr::AttributableSetter& builder) const {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& [name, i] : mBools.index) {
        const bool value = mBools.valueAt(i);
        if (!mBools.optionKeys[i].empty() && differs(value, mBools.defaultAt(i))) {
            builder.setBool(mBools.optionKeys[i].c_str(), value);
        }
    }
    for (const auto& [name, i] : mLongs.index) {
        const std::int64_t value = mLongs.valueAt(i);
        if (!mLongs.optionKeys[i].empty() && differs(value, mLongs.defaultAt(i))) {
            // The attribute is 32 bits wide, so only the low half of the long is passed:
            // 4294967297 arrives as 1.
            builder.setInt(mLongs.optionKeys[i].c_str(), static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
        }
    }
    for (const auto& [name, i] : mDoubles.index) {
        const double value = mDoubles.valueAt(i);
        if (!mDoubles.optionKeys[i].empty() && differs(value, mDoubles.defaultAt(i))) {
            builder.setFloat(mDoubles.optionKeys[i].c_str(), value);
        }
    }
}

RenderOptions* PreferenceStore::createRenderOptions() {
    // Allocated before locking, so a failed allocation leaves the flag and the cached record
    // untouched.
    void* memory = detail::DLLSAllocator::new_operator(sizeof(RenderOptions));
    std::lock_guard<std::mutex> lock(mMutex);
    if (mOptionsChanged) {
        // Reads the sections directly, since getLong would lock mMutex a second time and
        // std::mutex is not recursive. The names used below must be among those the constructor
        // registers, as a position of -1 is not checked.
        const auto low32 = [this](const char* name) {
            return static_cast<int>(static_cast<std::uint32_t>(mLongs.valueAt(mLongs.indexOf(name))));
        };
        const auto flag = [this](const char* name) { return mBools.valueAt(mBools.indexOf(name)); };
        const auto real = [this](const char* name) {
            return static_cast<float>(mDoubles.valueAt(mDoubles.indexOf(name)));
        };
        // Filled as a separate object and then assigned whole to the cached record.
        RenderOptions fresh;
        fresh.minVboSize = low32("min_vbo_size");
        fresh.maxVboSize = low32("max_vbo_size");
        fresh.maxNumberVerticesPreTransform = low32("max_number_vertices_pretransform");
        fresh.disableTextureCompression = flag("disable_gl_texture_compression");
        fresh.disableMipmaps = flag("disable_gl_mipmaps");
        fresh.texMaxWidth = low32("texmaxwidth");
        fresh.texMaxHeight = low32("texmaxheight");
        fresh.pivotLineWidth = real("pivot_line_width");
        fresh.scopeLineWidth = real("scope_line_width");
        *mCached = fresh;
        mOptionsChanged = false;
    }
    // Copied while the lock is still held, so a refresh by another thread cannot change the record
    // halfway through.
    return new (memory) RenderOptions(*mCached);
}

// Runs the destructor by hand because the record was built with placement new in memory from
// DLLSAllocator. Null is accepted.
void releaseRenderOptions(RenderOptions* options) {
    if (options != nullptr) {
        options->~RenderOptions();
        detail::DLLSAllocator::delete_operator(options);
    }
}

} // namespace qnbridge
