/*
 * Stores one bit per element, 64 to a word, with element i at bit i % 64 of word i / 64. Many
 * interface methods just cast the source column and forward to a few helpers, which reserve words,
 * shift existing bits with the block copies and then write the new ones. Growth replaces the word
 * array, so helpers whose source may be this column either fetch the source pointer after
 * reserving or keep the old array alive. Bits past the element count may hold stale values;
 * growing the column overwrites them before they become elements.
 */
#include "util/poly2d/PropertyDataBitVector.h"

#include "util/poly2d/BitBlocks.h"
#include "util/poly2d/Selection.h"

#include <algorithm>
#include <memory>

namespace util::poly2d {

namespace {

// Rounds up without adding to bits first, so counts near the 64-bit maximum don't wrap: 0 gives 0,
// 64 gives 1, 65 gives 2.
std::uint64_t wordsFor(std::uint64_t bits) {
    return bits / 64 + (bits % 64 != 0);
}

// The cast is unchecked: src must really be a bit column, as the interface demands of its callers.
const PropertyDataBitVector& cast(const PropertyData& src) {
    return static_cast<const PropertyDataBitVector&>(src);
}

// A new array of `count` words holding the first `kept` words of `words`, the others zero.
std::uint64_t* copiedWords(const std::uint64_t* words, std::uint64_t kept, std::uint64_t count) {
    // Allocating comes first, so when it throws, the caller still has its old array untouched.
    auto* fresh = new std::uint64_t[count];
    if (kept != 0)
        std::copy(words, words + kept, fresh);
    std::fill(fresh + kept, fresh + count, std::uint64_t(0));
    return fresh;
}

} // namespace

// Copies just the words in use, so spare capacity of the source isn't carried over; an empty
// source causes no allocation.
PropertyDataBitVector::PropertyDataBitVector(const PropertyDataBitVector& other)
    : PropertyData(other), defaultValue_(other.defaultValue_) {
    const std::uint64_t used = other.usedWords();
    if (used != 0) {
        words_ = copiedWords(other.words_, used, used);
        wordCapacity_ = used;
        bitCount_ = other.bitCount_;
    }
}

PropertyDataBitVector::~PropertyDataBitVector() {
    delete[] words_;
}

// Clears each bit that is set in other, a word at a time. The loop runs over this column's words,
// so other needs at least as many. Stale bits past the count may change too, which does no harm as
// they aren't elements.
void PropertyDataBitVector::subtract(const PropertyDataBitVector& other) {
    const std::uint64_t used = usedWords();
    for (std::uint64_t k = 0; k < used; ++k)
        words_[k] &= ~other.words_[k];
}

// Grows to exactly count words and never shrinks. All old words are copied, not just those in use,
// and the members change only after the allocation succeeded. Pointers to the old array are dead
// afterwards.
void PropertyDataBitVector::reserveWords(std::uint64_t count) {
    if (wordCapacity_ >= count)
        return;
    std::uint64_t* fresh = copiedWords(words_, wordCapacity_, count);
    delete[] words_;
    words_ = fresh;
    wordCapacity_ = count;
}

// Shrinking just lowers the count and leaves the dropped bits in their words. Growing therefore
// has to fill the whole new range: going from 70 to 10 and back to 70 elements rewrites bits 10 to
// 69.
void PropertyDataBitVector::resizeBits(std::uint64_t count, bool value) {
    if (count > bitCount_) {
        reserveWords(wordsFor(count));
        fillBits(words_, bitCount_, count, value);
    }
    bitCount_ = count;
}

void PropertyDataBitVector::pushBit(bool value) {
    reserveWords(wordsFor(bitCount_ + 1));
    set(bitCount_++, value);
}

void PropertyDataBitVector::insertBit(const PropertyDataBitVector& src, std::uint64_t i, std::uint64_t position) {
    // Read before the shift, because src may be this column and bit i may be about to move.
    const bool value = src.get(i);
    reserveWords(wordsFor(bitCount_ + 1));
    ++bitCount_;
    // Moves the tail up by one. The ranges overlap, so the copy runs from the top down; its last
    // argument is the end of the destination, not its start.
    if (position != bitCount_ - 1)
        copyBitsBackward(words_, position, bitCount_ - 1, words_, bitCount_);
    set(position, value);
}

void PropertyDataBitVector::appendBits(const PropertyDataBitVector& src, std::uint64_t first, std::uint64_t last) {
    if (first == last)
        return;
    // The old count is kept as the write position, since bitCount_ is raised before the copy.
    const std::uint64_t end = bitCount_;
    reserveWords(wordsFor(end + (last - first)));
    bitCount_ = end + (last - first);
    copyBitsForward(src.words_, first, last, words_, end); // src's words read after the reservation
}

void PropertyDataBitVector::appendSelectedBits(const PropertyDataBitVector& src, std::uint64_t offset,
                                               const std::uint64_t* mask, std::uint64_t n) {
    // Counting the selected bits first allows a single reservation for all runs and an early exit
    // that leaves the column untouched.
    const std::uint64_t k = countSetBits(mask, n);
    if (k == 0)
        return;
    reserveWords(wordsFor(bitCount_ + k));
    std::uint64_t to = bitCount_;
    bitCount_ += k;
    // Fetched after the reservation, which may have freed the array src pointed to when src is
    // this column.
    const std::uint64_t* from = src.words_;
    forEachRun(mask, n, [&](std::uint64_t s, std::uint64_t e) {
        // A run of one bit is written directly instead of through the block copy.
        if (e - s == 1)
            set(to, (from[(offset + s) / 64] >> ((offset + s) % 64)) & 1);
        else
            copyBitsForward(from, offset + s, offset + e, words_, to);
        to += e - s;
    });
}

// Opens a gap of k bits at position, then fills it run by run in mask order. With this column as
// source, the shift has already moved part of the selected bits, so reads are corrected for it.
// Example: position 3, offset 0 and selected bits 2 and 4 give k = 2; bit 2 is read in place and
// goes to 3, old bit 4 is read at 6 and goes to 4.
void PropertyDataBitVector::insertSelectedBits(const PropertyDataBitVector& src, std::uint64_t offset,
                                               const std::uint64_t* mask, std::uint64_t n, std::uint64_t position) {
    const std::uint64_t k = countSetBits(mask, n);
    if (k == 0)
        return;
    const bool self = &src == this;
    const std::uint64_t end = bitCount_;
    reserveWords(wordsFor(end + k));
    bitCount_ += k;
    copyBitsBackward(words_, position, end, words_, end + k);
    const std::uint64_t* from = src.words_;
    std::uint64_t to = position;
    const auto put = [&](std::uint64_t first, std::uint64_t last) {
        if (last - first == 1)
            set(to, (from[first / 64] >> (first % 64)) & 1);
        else
            copyBitsForward(from, first, last, words_, to);
        to += last - first;
    };
    forEachRun(mask, n, [&](std::uint64_t s, std::uint64_t e) {
        std::uint64_t first = offset + s;
        const std::uint64_t last = offset + e;
        if (!self) {
            put(first, last);
            return;
        }
        // Bits of this column at or above position moved up by k.
        if (first < position) {
            // A run that straddles position is split here: the part below stayed where it was, the
            // rest is read k higher.
            const std::uint64_t below = std::min(last, position);
            put(first, below);
            first = below;
        }
        if (first < last)
            put(first + k, last + k);
    });
}

// Inserts a range in one of two ways when the source is this column. If the array had to grow, the
// old one is kept and read with unshifted indices. If it did not, the shift happens in place and
// the source indices have to follow the moved bits.
void PropertyDataBitVector::insertBits(const PropertyDataBitVector& src, std::uint64_t first, std::uint64_t last,
                                       std::uint64_t position) {
    const std::uint64_t diff = last - first;
    if (diff == 0)
        return;
    // Taken before any growth on purpose: after a reallocation it still points to the old array,
    // which kept holds until return.
    const std::uint64_t* from = src.words_;
    const bool self = &src == this;
    std::unique_ptr<std::uint64_t[]> kept; // the old array, read as the source until the end
    const std::uint64_t needed = wordsFor(bitCount_ + diff);
    if (wordCapacity_ < needed) {
        std::uint64_t* fresh = copiedWords(words_, usedWords(), needed);
        kept.reset(words_);
        words_ = fresh;
        wordCapacity_ = needed;
    }
    copyBitsBackward(words_, position, bitCount_, words_, bitCount_ + diff);
    std::uint64_t to = position;
    // Only an in-place shift that moved part of the source needs correction; a range ending at or
    // before position is still where it was. Example: inserting [2, 6) at 4 has diff 4, so bits 2
    // and 3 go to 4 and 5, then the old bits 4 and 5, now at 8 and 9, go to 6 and 7.
    if (self && !kept && position < last) {
        if (first < position) {
            copyBitsForward(words_, first, position, words_, to);
            to += position - first;
            first = position;
        }
        first += diff;
        last += diff;
        from = words_;
    }
    copyBitsForward(from, first, last, words_, to);
    bitCount_ += diff;
}

void PropertyDataBitVector::reserve(std::uint64_t count) {
    reserveWords(wordsFor(count));
}

void PropertyDataBitVector::resize(std::uint64_t count) {
    resizeBits(count, defaultValue_);
}

void PropertyDataBitVector::pushBackDefault() {
    pushBit(defaultValue_);
}

// Frees the array as well, unlike resizing to 0, which keeps the capacity.
void PropertyDataBitVector::clear() {
    delete[] words_;
    words_ = nullptr;
    wordCapacity_ = 0;
    bitCount_ = 0;
}

void PropertyDataBitVector::shrinkToFit() {
    const std::uint64_t used = usedWords();
    if (wordCapacity_ == used)
        return;
    // An empty column ends up with no array at all rather than one of length zero.
    std::uint64_t* fresh = used == 0 ? nullptr : copiedWords(words_, used, used);
    delete[] words_;
    words_ = fresh;
    wordCapacity_ = used;
}

const std::type_info& PropertyDataBitVector::elementType() const {
    return typeid(bool);
}

PropertyData* PropertyDataBitVector::createEmpty() const {
    return new PropertyDataBitVector(defaultValue_);
}

PropertyData* PropertyDataBitVector::clone() const {
    return new PropertyDataBitVector(*this);
}

void PropertyDataBitVector::swapElements(std::uint64_t i, std::uint64_t j) {
    // Two differing bits are exchanged by flipping both; equal bits, including i == j, need no
    // write.
    if (get(i) != get(j)) {
        words_[i / 64] ^= std::uint64_t(1) << (i % 64);
        words_[j / 64] ^= std::uint64_t(1) << (j % 64);
    }
}

void PropertyDataBitVector::copyElement(const PropertyData& src, std::uint64_t i, std::uint64_t j) {
    set(j, cast(src).get(i));
}

void PropertyDataBitVector::copyElement(std::uint64_t i, std::uint64_t j) {
    set(j, get(i));
}

void PropertyDataBitVector::moveElement(const PropertyData& src, std::uint64_t i, std::uint64_t j) {
    copyElement(src, i, j);
}

void PropertyDataBitVector::moveElement(std::uint64_t i, std::uint64_t j) {
    copyElement(i, j);
}

void PropertyDataBitVector::eraseElement(std::uint64_t i) {
    eraseRange(i, i + 1);
}

void PropertyDataBitVector::resetElement(std::uint64_t i) {
    set(i, defaultValue_);
}

void PropertyDataBitVector::reverseRange(std::uint64_t first, std::uint64_t last) {
    reverseBits(words_, first, last);
}

void PropertyDataBitVector::rotateRange(std::uint64_t first, std::uint64_t last, std::uint64_t middle) {
    // With middle at either end the order would not change, so the rotation is skipped.
    if (middle != first && middle != last)
        rotateBits(words_, first, last, middle - first);
}

void PropertyDataBitVector::copySelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                                          std::uint64_t n, std::uint64_t target, bool compact) {
    if (n == 0)
        return;
    const std::uint64_t* from = cast(src).words_;
    // Packing needs a separate path only if there are gaps in the mask. With every bit set, packed
    // and unpacked targets coincide, and the code below also copes with a target above offset.
    if (compact && !allBitsSet(mask, n)) {
        std::uint64_t to = target;
        forEachRun(mask, n, [&](std::uint64_t s, std::uint64_t e) {
            copyBitsForward(from, offset + s, offset + e, words_, to);
            to += e - s;
        });
        return;
    }
    const bool self = from == words_;
    if (self && target == offset)
        return;
    // The target starts inside the source window, so runs are taken from the top down, as an
    // upward pass would overwrite bits not yet read. Example: bits 0 and 2 selected, offset 0,
    // target 2: bit 2 goes to 4 first, and only then does bit 0 go to 2.
    if (self && target > offset && target < offset + n) {
        forEachRunDownwards(mask, n, [&](std::uint64_t s, std::uint64_t e) {
            copyBitsBackward(from, offset + s, offset + e, words_, target + e);
        });
        return;
    }
    forEachRun(mask, n, [&](std::uint64_t s, std::uint64_t e) {
        copyBitsForward(from, offset + s, offset + e, words_, target + s);
    });
}

void PropertyDataBitVector::copyRange(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                                      std::uint64_t target) {
    if (first == last)
        return;
    if (&src != this) {
        copyBitsForward(cast(src).words_, first, last, words_, target);
        return;
    }
    if (target == first)
        return;
    // A target below the range or past its end can be copied upwards; one inside it, such as [0,
    // 4) to 2, has to be copied from the top so that bits 2 and 3 are read before they are
    // overwritten.
    if (target < first || target >= last)
        copyBitsForward(words_, first, last, words_, target);
    else
        copyBitsBackward(words_, first, last, words_, target + (last - first));
}

void PropertyDataBitVector::copySelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n,
                                          std::uint64_t target, bool compact) {
    copySelection(*this, offset, mask, n, target, compact);
}

void PropertyDataBitVector::copyRange(std::uint64_t first, std::uint64_t last, std::uint64_t target) {
    copyRange(*this, first, last, target);
}

// Closes the gaps in one pass: w is the next write position, and each stretch of unselected bits
// between two runs moves down to it. Example: n = 8 with bits 2, 3 and 6 selected moves bits 4 and
// 5 to 2 and 3, then bit 7 to 4, leaving w = 5.
void PropertyDataBitVector::eraseSelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n) {
    std::uint64_t w = nextSetBit(mask, n, 0);
    if (w >= n)
        return;
    for (std::uint64_t s = w; s < n;) {
        const std::uint64_t e = runEnd(mask, n, s);
        s = nextSetBit(mask, n, e);
        copyBitsForward(words_, offset + e, offset + s, words_, offset + w);
        w += s - e;
    }
    // Elements behind the mask window follow down to the same write position.
    if (offset + n != bitCount_)
        copyBitsForward(words_, offset + n, bitCount_, words_, offset + w);
    // n - w is the number of erased bits, 3 in the example above. The count only falls, so the
    // fill value is not used.
    resizeBits(bitCount_ - (n - w), false);
}

void PropertyDataBitVector::eraseRange(std::uint64_t first, std::uint64_t last) {
    if (first == last)
        return;
    // The tail moves down over the erased range; capacity stays as it is.
    copyBitsForward(words_, last, bitCount_, words_, first);
    bitCount_ -= last - first;
}

void PropertyDataBitVector::resetSelection(std::uint64_t offset, const std::uint64_t* mask, std::uint64_t n) {
    // Fills whole runs, so bits outside the selection keep their values.
    forEachRun(mask, n,
               [&](std::uint64_t s, std::uint64_t e) { fillBits(words_, offset + s, offset + e, defaultValue_); });
}

void PropertyDataBitVector::resetRange(std::uint64_t first, std::uint64_t last) {
    fillBits(words_, first, last, defaultValue_);
}

void PropertyDataBitVector::pushBackCopy(const PropertyData& src, std::uint64_t i) {
    pushBit(cast(src).get(i));
}

void PropertyDataBitVector::insertCopy(const PropertyData& src, std::uint64_t i, std::uint64_t position) {
    insertBit(cast(src), i, position);
}

void PropertyDataBitVector::pushBackMove(const PropertyData& src, std::uint64_t i) {
    pushBackCopy(src, i);
}

void PropertyDataBitVector::insertMove(const PropertyData& src, std::uint64_t i, std::uint64_t position) {
    insertCopy(src, i, position);
}

void PropertyDataBitVector::moveSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                                          std::uint64_t n, std::uint64_t target, bool compact) {
    copySelection(src, offset, mask, n, target, compact);
}

void PropertyDataBitVector::moveRange(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                                      std::uint64_t target) {
    copyRange(src, first, last, target);
}

void PropertyDataBitVector::appendSelectionMove(const PropertyData& src, std::uint64_t offset,
                                                const std::uint64_t* mask, std::uint64_t n) {
    appendSelectedBits(cast(src), offset, mask, n);
}

void PropertyDataBitVector::appendRangeMove(const PropertyData& src, std::uint64_t first, std::uint64_t last) {
    appendBits(cast(src), first, last);
}

void PropertyDataBitVector::insertSelectionMove(const PropertyData& src, std::uint64_t offset,
                                                const std::uint64_t* mask, std::uint64_t n, std::uint64_t position) {
    insertSelectedBits(cast(src), offset, mask, n, position);
}

void PropertyDataBitVector::insertRangeMove(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                                            std::uint64_t position) {
    insertBits(cast(src), first, last, position);
}

void PropertyDataBitVector::appendSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                                            std::uint64_t n) {
    appendSelectedBits(cast(src), offset, mask, n);
}

void PropertyDataBitVector::appendRange(const PropertyData& src, std::uint64_t first, std::uint64_t last) {
    appendBits(cast(src), first, last);
}

// The helper recognises this column by its address, so src may be the column being inserted into.
void PropertyDataBitVector::insertSelection(const PropertyData& src, std::uint64_t offset, const std::uint64_t* mask,
                                            std::uint64_t n, std::uint64_t position) {
    insertSelectedBits(cast(src), offset, mask, n, position);
}

void PropertyDataBitVector::insertRange(const PropertyData& src, std::uint64_t first, std::uint64_t last,
                                        std::uint64_t position) {
    insertBits(cast(src), first, last, position);
}

} // namespace util::poly2d
