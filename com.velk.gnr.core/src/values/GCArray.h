#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace GC {

// A rule string value: immutable and shared by every holder.
using RuleString = std::shared_ptr<const std::wstring>;

// An array value of the rule language: shared, never changed element storage (row-major), a row
// count (0 for an empty array, 1 for a one-dimensional one), the value's own mutex and its text
// form, built on first use. Instantiated over double, unsigned char (bools) and rule strings;
// made with std::make_shared and passed as a shared pointer to const.
template <class T> class Array {
public:
    using Elements = std::vector<T>;

    // The row count is stored as given, or 0 when the storage is empty; nothing else is checked.
    Array(std::shared_ptr<const Elements> elements, std::uint64_t rows)
        : mElements(elements ? std::move(elements) : std::make_shared<const Elements>()),
          mRows(mElements->empty() ? 0 : rows) {}
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    const std::shared_ptr<const Elements>& getElements() const { return mElements; }
    const Elements& elements() const { return *mElements; }
    std::uint64_t size() const { return mElements->size(); }
    std::uint64_t getRows() const { return mRows; }
    // Elements per row: 0 for an empty array.
    std::uint64_t getColumns() const { return mRows == 0 ? 0 : mElements->size() / mRows; }

    // The text form, built on first use under the array's mutex and shared from then on:
    // "(3)[1,2.5,-3]" for fewer than two rows, else "(RxC)" and one line per row of cells
    // right-aligned three characters wider than their column. Past 10000 UTF-16 units the text
    // ends with ",...(n more)]" or " ...(n more)". Empty arrays give the shared "(0)[]" (fewer
    // than two rows) or "(0x0)" without locking.
    std::shared_ptr<const std::wstring> toString() const;

private:
    std::shared_ptr<const Elements> mElements;
    std::uint64_t mRows;
    mutable std::mutex mMutex;
    mutable std::shared_ptr<const std::wstring> mText;
};

extern template class Array<double>;
extern template class Array<unsigned char>;
extern template class Array<RuleString>;

using FloatArray = Array<double>;
using BoolArray = Array<unsigned char>;
using StringArray = Array<RuleString>;
using FloatArrayPtr = std::shared_ptr<const FloatArray>;
using BoolArrayPtr = std::shared_ptr<const BoolArray>;
using StringArrayPtr = std::shared_ptr<const StringArray>;

// The process-wide empty arrays (row count 0) that every built-in returning an empty array hands
// out, and the one-element float array [0]; all made when the runtime is loaded.
const FloatArrayPtr& emptyFloatArray();
const BoolArrayPtr& emptyBoolArray();
const StringArrayPtr& emptyStringArray();
const FloatArrayPtr& zeroIndexArray();

// An array over new storage: one row when rows is not given (0 for no elements).
template <class T> std::shared_ptr<const Array<T>> makeArray(std::vector<T> elements, std::uint64_t rows = 1) {
    return std::make_shared<const Array<T>>(std::make_shared<const std::vector<T>>(std::move(elements)), rows);
}

// std::runtime_error "Array size N exceeds maximum size M" when size is above maximum.
void checkArraySize(std::uint64_t size, std::uint64_t maximum);

} // namespace GC
