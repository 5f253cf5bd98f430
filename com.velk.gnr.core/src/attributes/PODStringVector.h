#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace core {

// Owned strings plus a parallel array of pointers to their characters, for handing a string
// list to callers that expect a C array of zero-terminated strings. Both vectors reserve the
// capacity up front, so appending up to it never moves a string already handed out.
template <typename C> class PODStringVector {
public:
    explicit PODStringVector(std::size_t capacity) {
        mStrings.reserve(capacity);
        mPointers.reserve(capacity);
    }
    PODStringVector(const PODStringVector&) = delete;
    PODStringVector& operator=(const PODStringVector&) = delete;
    virtual ~PODStringVector() = default;

    // Appending beyond the capacity may reallocate; pointers taken before would then dangle
    // (short-string storage moves with the string), so the pointer array is rebuilt.
    void push_back(const std::basic_string<C>& s) {
        const bool grows = mStrings.size() == mStrings.capacity();
        mStrings.push_back(s);
        if (grows) {
            mPointers.clear();
            mPointers.reserve(mStrings.capacity());
            for (const auto& str : mStrings)
                mPointers.push_back(str.c_str());
        } else {
            mPointers.push_back(mStrings.back().c_str());
        }
    }

    std::size_t size() const { return mStrings.size(); }
    bool empty() const { return mStrings.empty(); }
    const std::vector<std::basic_string<C>>& strings() const { return mStrings; }
    // Null for an empty list.
    const C* const* pointers() const { return mPointers.empty() ? nullptr : mPointers.data(); }

private:
    std::vector<std::basic_string<C>> mStrings;
    std::vector<const C*> mPointers;
};

} // namespace core
