#pragma once

// The typed column: one contiguous array of plain values (copied bitwise) with a default value.
// Range and selection appends and range inserts allocate the exact final size; resize, single
// appends and selection inserts grow geometrically; reserve is exact. Every reallocation
// allocates before it touches the old array, so a failed one leaves the column unchanged.

#include "util/poly2d/PropertyData.h"
#include "util/poly2d/Selection.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

namespace util::poly2d {

template <class T> class PropertyDataVector final : public PropertyData {
    static_assert(std::is_trivially_copyable_v<T>, "columns copy their elements bitwise");

public:
    using value_type = T;

    explicit PropertyDataVector(const T& defaultValue) : defaultValue_(defaultValue) {}

    // Copies the default value and the elements, with capacity equal to the size.
    PropertyDataVector(const PropertyDataVector& other) : PropertyData(other), defaultValue_(other.defaultValue_) {
        if (other.size_ != 0) {
            data_ = allocate(other.size_);
            std::memcpy(static_cast<void*>(data_), other.data_, bytes(other.size_));
            size_ = capacity_ = other.size_;
        }
    }

    ~PropertyDataVector() override { release(data_); }

    // The largest element count the column can hold.
    static constexpr std::uint64_t maxSize() { return std::uint64_t(PTRDIFF_MAX) / sizeof(T); }

    const T& defaultValue() const { return defaultValue_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::uint64_t i) { return data_[i]; }
    const T& operator[](std::uint64_t i) const { return data_[i]; }

    void reserve(std::uint64_t count) override {
        if (count > capacity_)
            reallocate(count);
    }

    void resize(std::uint64_t count) override {
        if (count > size_) {
            if (count > capacity_)
                reallocate(grownCapacity(count));
            std::fill(data_ + size_, data_ + count, defaultValue_);
        }
        size_ = count;
    }

    void pushBackDefault() override {
        if (size_ == capacity_)
            reallocate(grownCapacity(size_ + 1));
        data_[size_++] = defaultValue_;
    }

    void clear() override { size_ = 0; }

    // Releases the spare capacity: afterwards capacity equals size (no storage at size 0).
    void shrinkToFit() override {
        if (capacity_ == size_)
            return;
        if (size_ == 0) {
            release(data_);
            data_ = nullptr;
            capacity_ = 0;
            return;
        }
        reallocate(size_);
    }

    std::uint64_t size() const override { return size_; }
    std::uint64_t capacity() const override { return capacity_; }
    const std::type_info& elementType() const override { return typeid(T); }
    PropertyData* createEmpty() const override { return new PropertyDataVector(defaultValue_); }
    PropertyData* clone() const override { return new PropertyDataVector(*this); }

    void swapElements(std::uint64_t i, std::uint64_t j) override { std::swap(data_[i], data_[j]); }
    void copyElement(const PropertyData& src, std::uint64_t i, std::uint64_t j) override {
        data_[j] = cast(src).data_[i];
    }
    void copyElement(std::uint64_t i, std::uint64_t j) override { data_[j] = data_[i]; }
    void moveElement(const PropertyData& src, std::uint64_t i, std::uint64_t j) override { copyElement(src, i, j); }
    void moveElement(std::uint64_t i, std::uint64_t j) override { copyElement(i, j); }
    void eraseElement(std::uint64_t i) override { eraseRange(i, i + 1); }
    void resetElement(std::uint64_t i) override { data_[i] = defaultValue_; }
    void reverseRange(std::uint64_t first, std::uint64_t last) override { std::reverse(data_ + first, data_ + last); }
    void rotateRange(std::uint64_t first, std::uint64_t last, std::uint64_t middle) override {
        if (middle != first && middle != last)
            std::rotate(data_ + first, data_ + middle, data_ + last);
    }

    void copySelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                       std::uint64_t target, bool compact) override {
        if (n == 0)
            return;
        const T* from = cast(src).data_ + offset;
        if (compact && !allBitsSet(mask, n)) {
            // Packed: runs upwards; within one column target <= offset keeps every read ahead of
            // the writes.
            T* to = data_ + target;
            forEachRun(mask, n, [&](std::uint64_t s, std::uint64_t e) {
                std::memmove(static_cast<void*>(to), from + s, bytes(e - s));
                to += e - s;
            });
            return;
        }
        T* to = data_ + target;
        if (from == to)
            return;
        const auto copyRun = [&](std::uint64_t s, std::uint64_t e) {
            std::memmove(static_cast<void*>(to + s), from + s, bytes(e - s));
        };
        // Within one column a window that lies above its source is written from the top down.
        if (to > from && to < from + n)
            forEachRunDownwards(mask, n, copyRun);
        else
            forEachRun(mask, n, copyRun);
    }

    void copyRange(const PropertyData& src, std::uint64_t first, std::uint64_t last, std::uint64_t target) override {
        if (first != last)
            std::memmove(static_cast<void*>(data_ + target), cast(src).data_ + first, bytes(last - first));
    }
    void copySelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n, std::uint64_t target,
                       bool compact) override {
        copySelection(*this, offset, mask, n, target, compact);
    }
    void copyRange(std::uint64_t first, std::uint64_t last, std::uint64_t target) override {
        copyRange(*this, first, last, target);
    }

    void eraseSelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n) override {
        std::uint64_t w = nextSetBit(mask, n, 0);
        if (w >= n)
            return;
        // w is the write position (relative to offset); every gap between runs moves down to it.
        for (std::uint64_t s = w; s < n;) {
            const std::uint64_t e = runEnd(mask, n, s);
            s = nextSetBit(mask, n, e);
            std::memmove(static_cast<void*>(data_ + offset + w), data_ + offset + e, bytes(s - e));
            w += s - e;
        }
        if (offset + n != size_)
            std::memmove(static_cast<void*>(data_ + offset + w), data_ + offset + n, bytes(size_ - offset - n));
        size_ -= n - w;
    }

    void eraseRange(std::uint64_t first, std::uint64_t last) override {
        if (first == last)
            return;
        std::memmove(static_cast<void*>(data_ + first), data_ + last, bytes(size_ - last));
        size_ -= last - first;
    }

    void resetSelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n) override {
        forEachRun(mask, n, [&](std::uint64_t s, std::uint64_t e) {
            std::fill(data_ + offset + s, data_ + offset + e, defaultValue_);
        });
    }
    void resetRange(std::uint64_t first, std::uint64_t last) override {
        std::fill(data_ + first, data_ + last, defaultValue_);
    }

    void pushBackCopy(const PropertyData& src, std::uint64_t i) override {
        const T value = cast(src).data_[i]; // read before a reallocation
        if (size_ == capacity_)
            reallocate(grownCapacity(size_ + 1));
        data_[size_++] = value;
    }

    void insertCopy(const PropertyData& src, std::uint64_t i, std::uint64_t position) override {
        const T value = cast(src).data_[i];
        if (size_ == capacity_)
            reallocate(grownCapacity(size_ + 1));
        std::memmove(static_cast<void*>(data_ + position + 1), data_ + position, bytes(size_ - position));
        data_[position] = value;
        ++size_;
    }

    void pushBackMove(const PropertyData& src, std::uint64_t i) override { pushBackCopy(src, i); }
    void insertMove(const PropertyData& src, std::uint64_t i, std::uint64_t position) override {
        insertCopy(src, i, position);
    }
    void moveSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                       std::uint64_t target, bool compact) override {
        copySelection(src, offset, mask, n, target, compact);
    }
    void moveRange(const PropertyData& src, std::uint64_t first, std::uint64_t last, std::uint64_t target) override {
        copyRange(src, first, last, target);
    }
    void appendSelectionMove(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                             std::uint64_t n) override {
        appendSelection(src, offset, mask, n);
    }
    void appendRangeMove(const PropertyData& src, std::uint64_t first, std::uint64_t last) override {
        appendRange(src, first, last);
    }
    void insertSelectionMove(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                             std::uint64_t position) override {
        insertSelection(src, offset, mask, n, position);
    }
    void insertRangeMove(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                         std::uint64_t position) override {
        insertRange(src, first, last, position);
    }

    void appendSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                         std::uint64_t n) override {
        const std::uint64_t k = countSetBits(mask, n);
        if (k == 0)
            return;
        reserveExact(size_ + k);
        const T* from = cast(src).data_ + offset; // after the reservation: src may be this column
        T* to = data_ + size_;
        forEachRun(mask, n, [&](std::uint64_t s, std::uint64_t e) {
            std::memcpy(static_cast<void*>(to), from + s, bytes(e - s));
            to += e - s;
        });
        size_ += k;
    }

    void appendRange(const PropertyData& src, std::uint64_t first, std::uint64_t last) override {
        if (first == last)
            return;
        reserveExact(size_ + (last - first));
        std::memcpy(static_cast<void*>(data_ + size_), cast(src).data_ + first, bytes(last - first));
        size_ += last - first;
    }

    void insertSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                         std::uint64_t position) override {
        const std::uint64_t k = countSetBits(mask, n);
        if (k == 0)
            return;
        const bool self = &src == this;
        if (size_ + k > capacity_)
            reallocate(grownCapacity(size_ + k));
        std::memmove(static_cast<void*>(data_ + position + k), data_ + position, bytes(size_ - position));
        size_ += k;
        const T* from = cast(src).data_;
        T* to = data_ + position;
        forEachRun(mask, n, [&](std::uint64_t s, std::uint64_t e) {
            std::uint64_t first = offset + s;
            const std::uint64_t last = offset + e;
            if (self && first < position) {
                // The part below position was not moved.
                const std::uint64_t below = std::min(last, position) - first;
                std::memcpy(static_cast<void*>(to), from + first, bytes(below));
                to += below;
                first += below;
            }
            if (first < last) {
                std::memcpy(static_cast<void*>(to), from + first + (self ? k : 0), bytes(last - first));
                to += last - first;
            }
        });
    }

    void insertRange(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                     std::uint64_t position) override {
        if (first == last)
            return;
        const std::uint64_t k = last - first;
        const bool self = &src == this;
        reserveExact(size_ + k);
        std::memmove(static_cast<void*>(data_ + position + k), data_ + position, bytes(size_ - position));
        size_ += k;
        const T* from = cast(src).data_;
        T* to = data_ + position;
        if (self && last > position) {
            // The source moved with the tail where it lay at or above position.
            if (first < position) {
                std::memcpy(static_cast<void*>(to), from + first, bytes(position - first));
                to += position - first;
                first = position;
            }
            first += k;
            last += k;
        }
        std::memcpy(static_cast<void*>(to), from + first, bytes(last - first));
    }

private:
    static const PropertyDataVector& cast(const PropertyData& src) {
        return static_cast<const PropertyDataVector&>(src);
    }
    static std::size_t bytes(std::uint64_t count) { return std::size_t(count) * sizeof(T); }

    static T* allocate(std::uint64_t count) {
        if (count > maxSize())
            throw std::length_error("poly2d column: element count above the maximum size");
        return static_cast<T*>(::operator new(bytes(count), std::align_val_t(alignof(T))));
    }
    static void release(T* data) {
        if (data != nullptr)
            ::operator delete(static_cast<void*>(data), std::align_val_t(alignof(T)));
    }

    // The capacity for at least `needed` elements with geometric growth.
    std::uint64_t grownCapacity(std::uint64_t needed) const {
        if (needed > maxSize())
            throw std::length_error("poly2d column: element count above the maximum size");
        const std::uint64_t doubled = capacity_ > maxSize() - capacity_ ? maxSize() : 2 * capacity_;
        return std::max(needed, doubled);
    }

    void reserveExact(std::uint64_t count) {
        if (count > capacity_)
            reallocate(count);
    }

    void reallocate(std::uint64_t count) {
        T* fresh = allocate(count);
        if (size_ != 0)
            std::memcpy(static_cast<void*>(fresh), data_, bytes(size_));
        release(data_);
        data_ = fresh;
        capacity_ = count;
    }

    T defaultValue_;
    T* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t capacity_ = 0;
};

} // namespace util::poly2d
