#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace GC {

// An array value of the rule language: shared, never changed element storage (row-major), a row
// count (0 for an empty array, 1 for a one-dimensional one), the value's own mutex and its text
// form, built on first use. Instantiated over double, unsigned char (bools) and shared wide
// strings; made with std::make_shared and passed as a shared pointer.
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
    std::uint64_t getRows() const { return mRows; }
    // Elements per row: 0 for an empty array.
    std::uint64_t getColumns() const { return mRows == 0 ? 0 : mElements->size() / mRows; }

private:
    std::shared_ptr<const Elements> mElements;
    std::uint64_t mRows;
    std::mutex mMutex;
    std::shared_ptr<const std::wstring> mText;
};

// std::runtime_error "Array size N exceeds maximum size M" when size is above maximum.
void checkArraySize(std::uint64_t size, std::uint64_t maximum);

} // namespace GC
