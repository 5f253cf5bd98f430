/*
 * Stores 32-bit indices either inside the object or in one heap block, with the capacity alone
 * telling which of the two is in use. Operations that need room go through storageFor, grow or
 * openGap, and grow is the one place that allocates a block. Moves hand a heap block over through
 * take, after release has freed the target's own. Any call that grows the list invalidates
 * pointers and iterators into it, so the members work with offsets or fetch the storage again
 * afterwards.
 */
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace util {

// The index list of one polygon's corners (vertex, normal or UV indices): std::vector's interface
// over 32-bit indices, the first INLINE_CAPACITY entries held in the object itself, so that a
// triangle or quad costs no heap block. 24 bytes, as a std::vector.
//
// Unlike std::vector, moving a list whose entries are held inline copies them: pointers and
// iterators into a moved-from list do not follow the entries (they never do across a copy).
class CornerIndexList {
public:
    // Also the smallest capacity a list can have, which is what lets onHeap decide by comparing
    // with it.
    static constexpr std::uint32_t INLINE_CAPACITY = 4;

    using value_type = std::uint32_t;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = std::uint32_t&;
    using const_reference = const std::uint32_t&;
    using pointer = std::uint32_t*;
    using const_pointer = const std::uint32_t*;
    using iterator = std::uint32_t*;
    using const_iterator = const std::uint32_t*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    CornerIndexList() noexcept {}
    explicit CornerIndexList(size_type n) { assign(n, 0u); }
    CornerIndexList(size_type n, std::uint32_t value) { assign(n, value); }
    CornerIndexList(std::initializer_list<std::uint32_t> values) { assign(values.begin(), values.end()); }
    // Integer arguments are kept out of this template; otherwise a call such as (3, 7) with two
    // ints would match it better than the count and value constructor.
    template <class It, class = std::enable_if_t<!std::is_integral_v<It>>> CornerIndexList(It first, It last) {
        assign(first, last);
    }
    // From and to std::vector, for the callers that keep their lists in one.
    CornerIndexList(const std::vector<std::uint32_t>& values) { assign(values.begin(), values.end()); }
    explicit operator std::vector<std::uint32_t>() const { return std::vector<std::uint32_t>(begin(), end()); }

    CornerIndexList(const CornerIndexList& other) { assignCopy(other.data(), other.mSize); }
    // Being noexcept, it lets a std::vector of these lists move them when it reallocates instead
    // of copying.
    CornerIndexList(CornerIndexList&& other) noexcept { take(other); }
    ~CornerIndexList() { release(); }

    CornerIndexList& operator=(const CornerIndexList& other) {
        if (this != &other)
            assignCopy(other.data(), other.mSize);
        return *this;
    }
    CornerIndexList& operator=(CornerIndexList&& other) noexcept {
        // Without this test a self-move would free the block and then take it back.
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    CornerIndexList& operator=(std::initializer_list<std::uint32_t> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    CornerIndexList& operator=(const std::vector<std::uint32_t>& values) {
        assign(values.begin(), values.end());
        return *this;
    }

    void assign(size_type n, std::uint32_t value) {
        // Set to 0 first so that grow does not copy entries about to be overwritten. If the
        // allocation throws, the list is left empty.
        mSize = 0;
        std::fill_n(storageFor(n), n, value);
        mSize = static_cast<std::uint32_t>(n);
    }
    template <class It, class = std::enable_if_t<!std::is_integral_v<It>>> void assign(It first, It last) {
        // Forward iterators can be walked twice, once to count and once to copy. A single-pass
        // range cannot, so it is appended entry by entry.
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>) {
            const auto n = static_cast<size_type>(std::distance(first, last));
            if (n > capacity()) {
                // The source may lie in this list: fill a new block before the old one goes.
                CornerIndexList fresh;
                std::copy(first, last, fresh.storageFor(n));
                fresh.mSize = static_cast<std::uint32_t>(n);
                *this = std::move(fresh);
                return;
            }
            std::copy(first, last, data());
            mSize = static_cast<std::uint32_t>(n);
        } else {
            clear();
            for (; first != last; ++first)
                push_back(static_cast<std::uint32_t>(*first));
        }
    }
    void assign(std::initializer_list<std::uint32_t> values) { assign(values.begin(), values.end()); }

    size_type size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }
    size_type capacity() const noexcept { return mCapacity; }
    // Size and capacity are kept in 32 bits, so grow refuses anything larger.
    static constexpr size_type max_size() noexcept { return 0xFFFFFFFFu; }

    // The capacity selects the union member that is in use; the other one must not be read.
    std::uint32_t* data() noexcept { return onHeap() ? mHeap : mInline; }
    const std::uint32_t* data() const noexcept { return onHeap() ? mHeap : mInline; }

    std::uint32_t& operator[](size_type i) noexcept { return data()[i]; }
    const std::uint32_t& operator[](size_type i) const noexcept { return data()[i]; }
    std::uint32_t& at(size_type i) {
        if (i >= mSize)
            throw std::out_of_range("CornerIndexList::at: index out of range");
        return data()[i];
    }
    const std::uint32_t& at(size_type i) const {
        if (i >= mSize)
            throw std::out_of_range("CornerIndexList::at: index out of range");
        return data()[i];
    }
    std::uint32_t& front() noexcept { return data()[0]; }
    const std::uint32_t& front() const noexcept { return data()[0]; }
    // The list must not be empty: with size 0 the index wraps to 0xFFFFFFFF.
    std::uint32_t& back() noexcept { return data()[mSize - 1]; }
    const std::uint32_t& back() const noexcept { return data()[mSize - 1]; }

    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + mSize; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + mSize; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const noexcept { return rbegin(); }
    const_reverse_iterator crend() const noexcept { return rend(); }

    // Grows to exactly n, without the doubling of push_back, and never shrinks.
    void reserve(size_type n) {
        if (n > mCapacity)
            grow(n);
    }
    void shrink_to_fit() {
        if (!onHeap() || mSize == mCapacity)
            return;
        // The copy takes only the room it needs: 6 entries in a block of 8 get a block of 6, and 3
        // entries go back into the object.
        CornerIndexList fresh(*this);
        *this = std::move(fresh);
    }
    // Keeps the capacity and any heap block for reuse.
    void clear() noexcept { mSize = 0; }
    void resize(size_type n) { resize(n, 0u); }
    void resize(size_type n, std::uint32_t value) {
        // Growing allocates exactly n entries when the capacity is too small and fills only the
        // new ones; shrinking just lowers the size.
        if (n > mSize) {
            std::uint32_t* d = storageFor(n);
            std::fill(d + mSize, d + n, value);
        }
        mSize = static_cast<std::uint32_t>(n);
    }

    void push_back(std::uint32_t value) {
        // Growth at least doubles the capacity, so that repeated appends stay cheap: the fifth
        // entry moves an inline list to a block of 8.
        if (mSize == mCapacity)
            grow(growthFor(size_type(mSize) + 1));
        data()[mSize++] = value;
    }
    std::uint32_t& emplace_back(std::uint32_t value) {
        push_back(value);
        return back();
    }
    // The list must not be empty, or the unsigned size wraps around.
    void pop_back() noexcept { --mSize; }

    iterator insert(const_iterator pos, std::uint32_t value) { return insert(pos, size_type(1), value); }
    iterator insert(const_iterator pos, size_type n, std::uint32_t value) {
        // Kept as an offset, because openGap may replace the block that pos points into.
        const auto at = static_cast<size_type>(pos - data());
        openGap(at, n);
        std::fill_n(data() + at, n, value);
        return data() + at;
    }
    template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
    iterator insert(const_iterator pos, It first, It last) {
        const auto at = static_cast<size_type>(pos - data());
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>) {
            const auto n = static_cast<size_type>(std::distance(first, last));
            if (n == 0)
                return data() + at;
            if (mSize + n > mCapacity) {
                // A new block takes the three parts; the range may lie in this list, still whole.
                CornerIndexList fresh;
                // Inserting 2 entries at offset 1 of a full list of 4 asks for growthFor(6) = 8; 1
                // old entry, the 2 new ones and the 3 remaining ones then follow each other.
                std::uint32_t* d = fresh.storageFor(growthFor(mSize + n));
                std::copy(begin(), begin() + at, d);
                std::copy(first, last, d + at);
                std::copy(begin() + at, end(), d + at + n);
                fresh.mSize = static_cast<std::uint32_t>(mSize + n);
                *this = std::move(fresh);
                return data() + at;
            }
            if constexpr (std::is_pointer_v<It>) {
                // Matters only when the entries fit the present capacity, as the branch above
                // reads the range before the old block goes.
                if (first >= data() && first < data() + mSize) {
                    // Out of this list: staged, as the gap moves it.
                    const std::vector<std::uint32_t> staged(first, last);
                    return insert(data() + at, staged.begin(), staged.end());
                }
            }
            openGap(at, n);
            std::copy(first, last, data() + at);
        } else {
            // A single-pass range has no known length before it is read, so it is collected first
            // and then inserted with one gap.
            const std::vector<std::uint32_t> staged(first, last);
            return insert(data() + at, staged.begin(), staged.end());
        }
        return data() + at;
    }
    iterator insert(const_iterator pos, std::initializer_list<std::uint32_t> values) {
        return insert(pos, values.begin(), values.end());
    }
    iterator emplace(const_iterator pos, std::uint32_t value) { return insert(pos, value); }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        std::uint32_t* d = data();
        const auto a = static_cast<size_type>(first - d);
        const auto b = static_cast<size_type>(last - d);
        if (a != b) {
            // The regions may overlap, hence memmove. Erasing offsets 1 to 2 of 6 entries moves
            // the 3 entries from offset 3 down to offset 1 and leaves a size of 4.
            std::memmove(d + a, d + b, (mSize - b) * sizeof(std::uint32_t));
            mSize -= static_cast<std::uint32_t>(b - a);
        }
        return d + a;
    }

    // Three moves and no allocation. Heap blocks change owner, while inline entries are copied, so
    // pointers to those stay with the object.
    void swap(CornerIndexList& other) noexcept {
        CornerIndexList t(std::move(other));
        other = std::move(*this);
        *this = std::move(t);
    }
    friend void swap(CornerIndexList& a, CornerIndexList& b) noexcept { a.swap(b); }

    // Compares the entries only; capacity and the place of storage do not matter.
    friend bool operator==(const CornerIndexList& a, const CornerIndexList& b) noexcept {
        return a.mSize == b.mSize && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const CornerIndexList& a, const std::vector<std::uint32_t>& b) noexcept {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    // Dictionary order on unsigned values: {1, 2} comes before {1, 2, 0}, and that before {1, 3}.
    friend std::strong_ordering operator<=>(const CornerIndexList& a, const CornerIndexList& b) noexcept {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }
    friend std::strong_ordering operator<=>(const CornerIndexList& a, const std::vector<std::uint32_t>& b) noexcept {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // Holds because grow is called only with more than the present capacity, so a heap block has
    // room for at least 5 entries.
    bool onHeap() const noexcept { return mCapacity > INLINE_CAPACITY; }
    // The entries' storage with room for n, the first mSize entries kept. Written through the
    // pointer this answers, never through data(): the compiler cannot tell which storage data()
    // names and warns of writes past the inline entries.
    std::uint32_t* storageFor(size_type n) {
        if (n <= mCapacity)
            return data();
        grow(n);
        return mHeap;
    }
    // The capacity a list of `needed` entries grows to: at least double.
    size_type growthFor(size_type needed) const noexcept {
        // From capacity 4, 5 needed entries give 8 and 20 give 20. The product is computed in
        // size_type, as it may not fit 32 bits.
        return std::max<size_type>(needed, size_type(2) * mCapacity);
    }
    void grow(size_type n);
    void openGap(size_type at, size_type n) {
        std::uint32_t* d = mSize + n > mCapacity ? (grow(growthFor(mSize + n)), mHeap) : data();
        // Moves the tail up by n, overlapping itself if need be. The gap holds leftover values
        // although mSize already counts it, so the caller must fill it at once.
        std::memmove(d + at + n, d + at, (mSize - at) * sizeof(std::uint32_t));
        mSize += static_cast<std::uint32_t>(n);
    }
    // The values must belong to another list, since grow may free this one's block; copy
    // assignment tests for itself first.
    void assignCopy(const std::uint32_t* values, size_type n) {
        mSize = 0;
        if (n != 0)
            std::memcpy(storageFor(n), values, n * sizeof(std::uint32_t));
        mSize = static_cast<std::uint32_t>(n);
    }
    // Overwrites the union without freeing anything, so this list must be new or just released.
    void take(CornerIndexList& other) noexcept {
        mSize = other.mSize;
        mCapacity = other.mCapacity;
        if (other.onHeap())
            mHeap = other.mHeap;
        else
            std::memcpy(mInline, other.mInline, sizeof(mInline));
        // Puts the source back to an empty inline list, so that its destructor does not free the
        // block handed over.
        other.mSize = 0;
        other.mCapacity = INLINE_CAPACITY;
    }
    // Leaves the capacity and pointer as they were; the caller must overwrite both at once or be
    // ending the object's life.
    void release() noexcept {
        if (onHeap())
            ::operator delete(mHeap);
    }

    std::uint32_t mSize = 0;
    std::uint32_t mCapacity = INLINE_CAPACITY;
    // Both forms share these 16 bytes, which with the two counters make the 24 bytes asserted
    // below.
    union {
        std::uint32_t mInline[INLINE_CAPACITY] = {};
        std::uint32_t* mHeap;
    };
};

static_assert(sizeof(CornerIndexList) == 24);

// Replaces the storage with a heap block of exactly n entries; n must be greater than the present
// capacity.
inline void CornerIndexList::grow(size_type n) {
    if (n > max_size())
        throw std::length_error("CornerIndexList: too many corners");
    // Allocated before anything changes, so a failure leaves the list as it was.
    auto* block = static_cast<std::uint32_t*>(::operator new(n * sizeof(std::uint32_t)));
    if (mSize != 0)
        std::memcpy(block, data(), mSize * sizeof(std::uint32_t));
    // Only after the copy, which still reads the old storage; the pointer is set last because it
    // overlies the inline entries.
    release();
    mHeap = block;
    mCapacity = static_cast<std::uint32_t>(n);
}

} // namespace util
