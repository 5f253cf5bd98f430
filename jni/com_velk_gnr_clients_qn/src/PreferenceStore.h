#pragma once

// The process-wide store of the application's named, typed preferences: three sections (bool,
// 64-bit long, double) of fixed names with defaults and option keys, one mutex over all of it,
// and optionsChanged, set by every write and cleared by createRenderOptions.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class RenderOptions;
namespace gnr {
class AttributableSetter;
}

namespace qnbridge {

template <class T> struct PreferenceSection {
    // Bools are packed 32 to a word.
    using Storage = std::conditional_t<std::is_same_v<T, bool>, std::uint32_t, T>;

    std::vector<Storage> defaults;
    std::vector<Storage> values;
    std::vector<std::wstring> optionKeys;
    std::map<std::string, int> index; // byte order

    void add(const std::string& name, T value, const wchar_t* optionKey);
    int indexOf(const std::string& name) const;
    T defaultAt(int i) const { return read(defaults, i); }
    T valueAt(int i) const { return read(values, i); }
    void setAt(int i, T value);

private:
    static T read(const std::vector<Storage>& v, int i);
};

class PreferenceStore {
public:
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool hasBool(const std::string& name) const;
    bool hasLong(const std::string& name) const;
    bool hasDouble(const std::string& name) const;

    // std::invalid_argument "getValue(<name>) : invalid name" for a name the section lacks.
    bool getBool(const std::string& name) const;
    std::int64_t getLong(const std::string& name) const;
    double getDouble(const std::string& name) const;

    // std::invalid_argument "setValue(<name>, <value>) : invalid name", the store unchanged.
    void setBool(const std::string& name, bool value);
    void setLong(const std::string& name, std::int64_t value);
    void setDouble(const std::string& name, double value);

    // Every name, section by section in name order, each followed by ";".
    const std::string& keys() const { return mKeys; }

    bool optionsChanged() const;

    // Every entry with an option key whose value differs from its default, as an attribute.
    void buildPreferenceAttributes(gnr::AttributableSetter& builder) const;
    // A copy of the cached record, refreshed first when the store changed; allocated with
    // DLLSAllocator, released by the caller with releaseRenderOptions.
    RenderOptions* createRenderOptions();

private:
    template <class T> T get(const PreferenceSection<T>& section, const std::string& name) const;
    template <class T> void set(PreferenceSection<T>& section, const std::string& name, T value);

    PreferenceSection<bool> mBools;
    PreferenceSection<std::int64_t> mLongs;
    PreferenceSection<double> mDoubles;
    bool mOptionsChanged;
    mutable std::mutex mMutex;
    std::string mKeys;
    RenderOptions* mCached; // process-wide, all zero until the first refresh
};

void releaseRenderOptions(RenderOptions* options);

// A value as a classic-locale narrow stream writes it (5, 0.05, 2, 1e-07; bools 1 or 0).
std::string preferenceText(std::int64_t value);
std::string preferenceText(double value);
std::string preferenceText(bool value);

} // namespace qnbridge
