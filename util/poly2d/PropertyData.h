#pragma once

// One value per element of a container, stored in element order, with a default value for new
// elements. Containers apply every structural change to all their columns through this interface
// without knowing the element types.
//
// Positions, counts and offsets are 64-bit element positions; ranges are half-open [first, last).
// `src` is a column of the same concrete class (it may be this column unless said otherwise). A
// selection (mask, n) designates element offset + i of the column read for every set bit i < n
// (Selection.h). Nothing is checked: index < size, last <= size and offset + n <= size of the
// column read are the caller's. Growing past the element type's largest size throws
// std::length_error, exhausted memory std::bad_alloc; the column is then unchanged.
//
// The move forms copy exactly like their copy forms and leave the source unchanged.

#include <cstdint>
#include <typeinfo>

namespace util::poly2d {

class PropertyData {
public:
    PropertyData() = default;
    PropertyData(const PropertyData&) = default;
    PropertyData& operator=(const PropertyData&) = delete;
    virtual ~PropertyData();

    // Raises the capacity to exactly count when it is below; never shrinks.
    virtual void reserve(std::uint64_t count) = 0;
    // Drops trailing elements or appends copies of the default value.
    virtual void resize(std::uint64_t count) = 0;
    virtual void pushBackDefault() = 0;
    virtual void clear() = 0;
    virtual void shrinkToFit() = 0;
    virtual std::uint64_t size() const = 0;
    virtual std::uint64_t capacity() const = 0;
    virtual const std::type_info& elementType() const = 0;
    // A new column of the same class and default value, without elements; the caller owns it.
    virtual PropertyData* createEmpty() const = 0;
    // A new column of the same class and default value holding a copy of every element, its
    // capacity equal to its size; the caller owns it.
    virtual PropertyData* clone() const = 0;
    virtual void swapElements(std::uint64_t i, std::uint64_t j) = 0;
    // Element j := element i of src.
    virtual void copyElement(const PropertyData& src, std::uint64_t i, std::uint64_t j) = 0;
    virtual void copyElement(std::uint64_t i, std::uint64_t j) = 0;
    virtual void moveElement(const PropertyData& src, std::uint64_t i, std::uint64_t j) = 0;
    virtual void moveElement(std::uint64_t i, std::uint64_t j) = 0;
    virtual void eraseElement(std::uint64_t i) = 0;
    virtual void resetElement(std::uint64_t i) = 0;
    virtual void reverseRange(std::uint64_t first, std::uint64_t last) = 0;
    // The element at middle (in [first, last]) becomes the element at first.
    virtual void rotateRange(std::uint64_t first, std::uint64_t last, std::uint64_t middle) = 0;
    // Element target + i := element offset + i of src for every set bit i; with compact set and
    // not every bit set, the k-th selected element goes to target + k instead (within one column
    // that needs target <= offset). The result is that of copying from a snapshot.
    virtual void copySelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                               std::uint64_t n, std::uint64_t target, bool compact) = 0;
    // Element target + k := element first + k of src; overlapping ranges of one column copy intact.
    virtual void copyRange(const PropertyData& src, std::uint64_t first, std::uint64_t last, std::uint64_t target) = 0;
    virtual void copySelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n, std::uint64_t target,
                               bool compact) = 0;
    virtual void copyRange(std::uint64_t first, std::uint64_t last, std::uint64_t target) = 0;
    virtual void eraseSelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n) = 0;
    virtual void eraseRange(std::uint64_t first, std::uint64_t last) = 0;
    virtual void resetSelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n) = 0;
    virtual void resetRange(std::uint64_t first, std::uint64_t last) = 0;
    virtual void pushBackCopy(const PropertyData& src, std::uint64_t i) = 0;
    // Inserts a copy of element i of src before element position (position = size appends).
    virtual void insertCopy(const PropertyData& src, std::uint64_t i, std::uint64_t position) = 0;
    virtual void pushBackMove(const PropertyData& src, std::uint64_t i) = 0;
    virtual void insertMove(const PropertyData& src, std::uint64_t i, std::uint64_t position) = 0;
    virtual void moveSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                               std::uint64_t n, std::uint64_t target, bool compact) = 0;
    virtual void moveRange(const PropertyData& src, std::uint64_t first, std::uint64_t last, std::uint64_t target) = 0;
    virtual void appendSelectionMove(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                                     std::uint64_t n) = 0;
    virtual void appendRangeMove(const PropertyData& src, std::uint64_t first, std::uint64_t last) = 0;
    virtual void insertSelectionMove(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                                     std::uint64_t n, std::uint64_t position) = 0;
    virtual void insertRangeMove(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                                 std::uint64_t position) = 0;
    // Appends the selected elements of src in increasing bit order.
    virtual void appendSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                                 std::uint64_t n) = 0;
    virtual void appendRange(const PropertyData& src, std::uint64_t first, std::uint64_t last) = 0;
    // Inserts the selected elements of src, in increasing bit order, before element position; from
    // this column, the values the selection designated before the call.
    virtual void insertSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                                 std::uint64_t n, std::uint64_t position) = 0;
    // Inserts a copy of [first, last) of src before element position; from this column, the values
    // the range held before the call.
    virtual void insertRange(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                             std::uint64_t position) = 0;
};

} // namespace util::poly2d
