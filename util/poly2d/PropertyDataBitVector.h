#pragma once

// The bit column: elements packed 64 to a word (bit i is bit i % 64 of word i / 64), default
// false or true. The bits of the last used word at or above the bit count and every word beyond
// it hold unspecified values: shrinking never clears them, growing writes the bits it adds. The
// word array grows exactly to the words asked for. The words and bit count have the layout of a
// selection, so a bit column can select the elements of another column.

#include "util/poly2d/PropertyData.h"

#include <cstdint>

namespace util::poly2d {

class PropertyDataBitVector final : public PropertyData {
public:
    explicit PropertyDataBitVector(bool defaultValue) : defaultValue_(defaultValue) {}
    // Same default value and bit count; exactly the used words are allocated and copied, stale
    // bits of the last one included.
    PropertyDataBitVector(const PropertyDataBitVector& other);
    ~PropertyDataBitVector() override;

    bool defaultValue() const { return defaultValue_; }
    const std::uint64_t* words() const { return words_; }
    std::uint64_t* words() { return words_; }
    std::uint64_t wordCapacity() const { return wordCapacity_; }
    std::uint64_t usedWords() const { return (bitCount_ + 63) / 64; }
    bool get(std::uint64_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }
    void set(std::uint64_t i, bool value) {
        const std::uint64_t bit = std::uint64_t(1) << (i % 64);
        words_[i / 64] = value ? words_[i / 64] | bit : words_[i / 64] & ~bit;
    }

    // Clears every bit that is set in other (which holds at least as many words).
    void subtract(const PropertyDataBitVector& other);

    // Storage routines of the operations below.
    void reserveWords(std::uint64_t count);
    void resizeBits(std::uint64_t count, bool value);
    void pushBit(bool value);
    void insertBit(const PropertyDataBitVector& src, std::uint64_t i, std::uint64_t position);
    void appendBits(const PropertyDataBitVector& src, std::uint64_t first, std::uint64_t last);
    void appendSelectedBits(const PropertyDataBitVector& src, std::uint64_t offset, const std::uint64_t* mask,
                            std::uint64_t n);
    void insertSelectedBits(const PropertyDataBitVector& src, std::uint64_t offset, const std::uint64_t* mask,
                            std::uint64_t n, std::uint64_t position);
    void insertBits(const PropertyDataBitVector& src, std::uint64_t first, std::uint64_t last, std::uint64_t position);

    void reserve(std::uint64_t count) override;
    void resize(std::uint64_t count) override;
    void pushBackDefault() override;
    void clear() override;
    void shrinkToFit() override;
    std::uint64_t size() const override { return bitCount_; }
    std::uint64_t capacity() const override { return wordCapacity_ * 64; }
    const std::type_info& elementType() const override;
    PropertyData* createEmpty() const override;
    PropertyData* clone() const override;
    void swapElements(std::uint64_t i, std::uint64_t j) override;
    void copyElement(const PropertyData& src, std::uint64_t i, std::uint64_t j) override;
    void copyElement(std::uint64_t i, std::uint64_t j) override;
    void moveElement(const PropertyData& src, std::uint64_t i, std::uint64_t j) override;
    void moveElement(std::uint64_t i, std::uint64_t j) override;
    void eraseElement(std::uint64_t i) override;
    void resetElement(std::uint64_t i) override;
    void reverseRange(std::uint64_t first, std::uint64_t last) override;
    void rotateRange(std::uint64_t first, std::uint64_t last, std::uint64_t middle) override;
    void copySelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                       std::uint64_t target, bool compact) override;
    void copyRange(const PropertyData& src, std::uint64_t first, std::uint64_t last, std::uint64_t target) override;
    void copySelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n, std::uint64_t target,
                       bool compact) override;
    void copyRange(std::uint64_t first, std::uint64_t last, std::uint64_t target) override;
    void eraseSelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n) override;
    void eraseRange(std::uint64_t first, std::uint64_t last) override;
    void resetSelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n) override;
    void resetRange(std::uint64_t first, std::uint64_t last) override;
    void pushBackCopy(const PropertyData& src, std::uint64_t i) override;
    void insertCopy(const PropertyData& src, std::uint64_t i, std::uint64_t position) override;
    void pushBackMove(const PropertyData& src, std::uint64_t i) override;
    void insertMove(const PropertyData& src, std::uint64_t i, std::uint64_t position) override;
    void moveSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                       std::uint64_t target, bool compact) override;
    void moveRange(const PropertyData& src, std::uint64_t first, std::uint64_t last, std::uint64_t target) override;
    void appendSelectionMove(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                             std::uint64_t n) override;
    void appendRangeMove(const PropertyData& src, std::uint64_t first, std::uint64_t last) override;
    void insertSelectionMove(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                             std::uint64_t position) override;
    void insertRangeMove(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                         std::uint64_t position) override;
    void appendSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                         std::uint64_t n) override;
    void appendRange(const PropertyData& src, std::uint64_t first, std::uint64_t last) override;
    void insertSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                         std::uint64_t position) override;
    void insertRange(const PropertyData& src, std::uint64_t first, std::uint64_t last, std::uint64_t position) override;

private:
    bool defaultValue_;
    std::uint64_t* words_ = nullptr;
    std::uint64_t wordCapacity_ = 0;
    std::uint64_t bitCount_ = 0;
};

} // namespace util::poly2d
