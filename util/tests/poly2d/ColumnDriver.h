/*
 * runColumnSequence spends the first byte on the element type and hands the rest to a ColumnDriver
 * of that type. Its run method draws an operation, a target and a source, lets apply perform the
 * step on column and model, and then compares both columns with their models. ColumnTraits hides
 * how the bit column and the vector columns differ, so apply is written once. All choices come
 * from one ByteSource passed by reference, so the order of the draws defines what an input means:
 * an added or moved draw changes the sequence a stored input runs.
 */
#pragma once

// Differential driver of the property columns: input bytes choose a column class and a sequence of
// operations with in-range arguments, applied to two columns of that class (either one may be the
// source of the other, or of itself); after every step both must equal a naive model, a
// std::vector<T> (std::vector<bool> for bits) whose operations snapshot their sources. The
// stated capacities are checked as well. Shared by the poly2d tests and the poly2d_columns fuzz
// harness.

#include "util/Vector2.h"
#include "util/Vector3.h"
#include "util/poly2d/EdgeGraph.h"
#include "util/poly2d/InputSpaceVertices.h"
#include "util/poly2d/MultiPolygonVertexIdentifier.h"
#include "util/poly2d/PropertyDataBitVector.h"
#include "util/poly2d/PropertyDataVector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace poly2dtest {

namespace p2 = util::poly2d;

// Choices read from the input; an exhausted input reads zeros.
class ByteSource {
public:
    // Keeps the pointer without copying, so the bytes must outlive the source.
    ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint64_t word() {
        // One byte per statement, the first in the lowest bits, so the value does not depend on
        // the machine's byte order.
        std::uint64_t w = 0;
        for (int k = 0; k < 8; ++k)
            w |= std::uint64_t(byte()) << (8 * k);
        return w;
    }
    // A value in [0, bound); 0 when bound is 0.
    std::uint64_t below(std::uint64_t bound) {
        if (bound == 0)
            return 0;
        // Two bytes are used even for a bound of 1, but none for a bound of 0. Results stay below
        // 65536, however large the bound is.
        const std::uint64_t v = std::uint64_t(byte()) | std::uint64_t(byte()) << 8;
        return v % bound;
    }
    // A value in [low, high].
    std::uint64_t between(std::uint64_t low, std::uint64_t high) { return low + below(high - low + 1); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Quarter steps from -256 to 255.75. A float holds each of them exactly, and no NaN arises.
inline void randomize(float& v, ByteSource& s) {
    v = float(s.below(2048)) * 0.25f - 256.0f;
}
// Eighth steps from -4096 to 4095.875, again exact.
inline void randomize(double& v, ByteSource& s) {
    v = double(s.below(65536)) * 0.125 - 4096.0;
}
// Uses up eight input bytes and keeps the low 32 bits.
inline void randomize(std::uint32_t& v, ByteSource& s) {
    v = std::uint32_t(s.word());
}
// The members are drawn in separate statements, which fixes the order in which they take bytes.
// The overloads for the structs below work the same way.
template <class T> void randomize(util::Vector2<T>& v, ByteSource& s) {
    randomize(v.x, s);
    randomize(v.y, s);
}
template <class T> void randomize(util::Vector3<T>& v, ByteSource& s) {
    randomize(v.x, s);
    randomize(v.y, s);
    randomize(v.z, s);
}
inline void randomize(p2::MultiPolygonVertexIdentifier& v, ByteSource& s) {
    randomize(v.polygon, s);
    randomize(v.ring, s);
    randomize(v.vertex, s);
}
inline void randomize(p2::InputSpaceVertices::InterpolatedVertexDesc& v, ByteSource& s) {
    randomize(v.a, s);
    randomize(v.b, s);
    randomize(v.t, s);
}
inline void randomize(p2::EdgeGraph::PointConnectivity& v, ByteSource& s) {
    randomize(v.first, s);
}
inline void randomize(p2::EdgeGraph::HalfEdgeConnectivity& v, ByteSource& s) {
    randomize(v.angle, s);
    randomize(v.target, s);
    randomize(v.corner, s);
    randomize(v.next, s);
    randomize(v.prev, s);
}

// The column class of element type T, its access and its capacity rules.
template <class T> struct ColumnTraits {
    using Column = p2::PropertyDataVector<T>;
    // Lets apply pick the capacity rule that holds for the class.
    static constexpr bool bits = false;
    static std::unique_ptr<Column> make(const T& def) { return std::make_unique<Column>(def); }
    static T get(const Column& c, std::uint64_t i) { return c[i]; }
    static void set(Column& c, std::uint64_t i, const T& v) { c[i] = v; }
    static T defaultOf(const Column& c) { return c.defaultValue(); }
    // The value is zeroed first, so a member that randomize does not set still has a known value.
    static T random(ByteSource& s) {
        T v{};
        randomize(v, s);
        return v;
    }
    // Compares the bytes and not the values, so 0.0 and -0.0 differ, and the element types need no
    // operator==.
    static bool same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
    // The capacity exact growth gives for n elements.
    static std::uint64_t exact(std::uint64_t n) { return n; }
};

// Bits have no addressable elements, so access goes through get and set, and values are compared
// with == instead of by bytes.
template <> struct ColumnTraits<bool> {
    using Column = p2::PropertyDataBitVector;
    static constexpr bool bits = true;
    static std::unique_ptr<Column> make(bool def) { return std::make_unique<Column>(def); }
    static bool get(const Column& c, std::uint64_t i) { return c.get(i); }
    static void set(Column& c, std::uint64_t i, bool v) { c.set(i, v); }
    static bool defaultOf(const Column& c) { return c.defaultValue(); }
    static bool random(ByteSource& s) { return s.byte() & 1; }
    static bool same(bool a, bool b) { return a == b; }
    // Storage comes in whole 64-bit words: 0 bits need capacity 0, 1 to 64 bits need 64, and 65
    // bits need 128.
    static std::uint64_t exact(std::uint64_t n) { return (n + 63) / 64 * 64; }
};

// The operations the driver chooses from: the interface's slots, then typed writes and the
// replacement of the second column by a clone of the first.
enum class Op : std::uint8_t {
    // The numeric value is what the input selects and what indexes the names in opName, so a new
    // operation needs its name at the same place there.
    Reserve,
    Resize,
    PushBackDefault,
    Clear,
    ShrinkToFit,
    SizeCapacityType,
    CreateEmpty,
    Clone,
    SwapElements,
    CopyElementSrc,
    CopyElement,
    MoveElementSrc,
    MoveElement,
    EraseElement,
    ResetElement,
    ReverseRange,
    RotateRange,
    CopySelectionSrc,
    CopyRangeSrc,
    CopySelection,
    CopyRange,
    EraseSelection,
    EraseRange,
    ResetSelection,
    ResetRange,
    PushBackCopy,
    InsertCopy,
    PushBackMove,
    InsertMove,
    MoveSelection,
    MoveRange,
    AppendSelectionMove,
    AppendRangeMove,
    InsertSelectionMove,
    InsertRangeMove,
    AppendSelection,
    AppendRange,
    InsertSelection,
    InsertRange,
    SetElement,
    CloneIntoOther,
    // Must stay last: it is the bound for drawing an operation and the expected number of names.
    Count
};

inline const char* opName(Op op) {
    static const char* const names[] = {"reserve",
                                        "resize",
                                        "pushBackDefault",
                                        "clear",
                                        "shrinkToFit",
                                        "size/capacity/elementType",
                                        "createEmpty",
                                        "clone",
                                        "swapElements",
                                        "copyElement(src)",
                                        "copyElement",
                                        "moveElement(src)",
                                        "moveElement",
                                        "eraseElement",
                                        "resetElement",
                                        "reverseRange",
                                        "rotateRange",
                                        "copySelection(src)",
                                        "copyRange(src)",
                                        "copySelection",
                                        "copyRange",
                                        "eraseSelection",
                                        "eraseRange",
                                        "resetSelection",
                                        "resetRange",
                                        "pushBackCopy",
                                        "insertCopy",
                                        "pushBackMove",
                                        "insertMove",
                                        "moveSelection",
                                        "moveRange",
                                        "appendSelectionMove",
                                        "appendRangeMove",
                                        "insertSelectionMove",
                                        "insertRangeMove",
                                        "appendSelection",
                                        "appendRange",
                                        "insertSelection",
                                        "insertRange",
                                        "set",
                                        "clone into the other column"};
    // Catches a missing or surplus name, but not two names in the wrong order.
    static_assert(sizeof(names) / sizeof(names[0]) == std::size_t(Op::Count));
    return names[std::size_t(op)];
}

// A selection as the driver builds it: n bits over enough words, with stray bits at and above n.
struct Mask {
    std::vector<std::uint64_t> words;
    std::uint64_t n = 0;
    bool test(std::uint64_t i) const { return (words[i / 64] >> (i % 64)) & 1; }
    // Counts below n only, so stray bits do not enter the expected number of elements.
    std::uint64_t count() const {
        std::uint64_t k = 0;
        for (std::uint64_t i = 0; i < n; ++i)
            k += test(i);
        return k;
    }
};

// Picks one of six bit patterns and then decides separately about stray bits, so that dense,
// sparse and run-like selections all occur.
inline Mask makeMask(ByteSource& s, std::uint64_t n) {
    Mask m;
    m.n = n;
    // One word more than n / 64, and sometimes two, so there is room for stray bits even when n is
    // a multiple of 64: n = 64 gets 2 or 3 words.
    m.words.assign(n / 64 + 1 + s.below(2), 0);
    switch (s.below(6)) {
    case 0: // empty
        break;
    case 1: // all set, stray bits included
        std::fill(m.words.begin(), m.words.end(), ~std::uint64_t(0));
        break;
    case 2: // random words
        for (auto& w : m.words)
            w = s.word();
        break;
    case 3: // a few runs
        for (std::uint64_t r = s.below(6); r > 0 && n > 0; --r) {
            const std::uint64_t start = s.below(n);
            // The length is at least 1 and the run ends at n at the latest. Up to 130 bits let a
            // run cover a whole word and reach into both neighbours.
            const std::uint64_t length = 1 + s.below(std::min<std::uint64_t>(n - start, 130));
            for (std::uint64_t i = start; i < start + length; ++i)
                m.words[i / 64] |= std::uint64_t(1) << (i % 64);
        }
        break;
    case 4: // single bits
        for (std::uint64_t r = s.below(8); r > 0 && n > 0; --r) {
            const std::uint64_t i = s.below(n);
            m.words[i / 64] |= std::uint64_t(1) << (i % 64);
        }
        break;
    // Fills the word that holds bit n - 1 with random bits and leaves the earlier words empty.
    default: // only the last partial word
        if (n > 0)
            m.words[(n - 1) / 64] = s.word();
        break;
    }
    // Stray bits at and above n must be ignored.
    if (s.below(2) == 0) {
        // Sets bits from n to the end of the storage, 1 to 16 places apart.
        for (std::uint64_t i = n; i < m.words.size() * 64; i += 1 + s.below(16))
            m.words[i / 64] |= std::uint64_t(1) << (i % 64);
    } else if (n % 64 != 0) {
        // Clears the rest of the word that holds bit n; for n = 70 the mask keeps the low 6 bits
        // of the second word. A further word keeps what the pattern put there, so the all-set
        // pattern still leaves stray bits in it.
        m.words[n / 64] &= (std::uint64_t(1) << (n % 64)) - 1;
    }
    return m;
}

// Keeps two columns and their models in step: after a step that held, columns_[c] and models_[c]
// have the same elements. Both columns share one default value, so def_ is the right filler for
// either of them, also after one was replaced by a clone of the other.
template <class T> class ColumnDriver {
    using Traits = ColumnTraits<T>;
    using Column = typename Traits::Column;
    using Model = std::vector<T>;
    // Not a hard limit: at this size or above the growing operations are skipped, but one that
    // starts below it may pass it. A resize from 699 can reach 848.
    static constexpr std::uint64_t maxElements = 700;

public:
    // The source is kept by reference and must outlive the driver. The default value is drawn
    // before the first operation.
    explicit ColumnDriver(ByteSource& s) : s_(s) {
        const T def = Traits::random(s);
        def_ = def;
        columns_[0] = Traits::make(def);
        columns_[1] = Traits::make(def);
    }

    // Runs until the input is exhausted (or maxSteps steps); an empty answer when every step held.
    std::string run(std::uint64_t maxSteps) {
        // Each step uses at least six bytes for its three draws, so a finite input ends the loop
        // even without a step limit. A step that runs out of bytes halfway is completed with
        // zeros.
        for (std::uint64_t step = 0; step < maxSteps && !s_.done(); ++step) {
            const Op op = Op(s_.below(std::uint64_t(Op::Count)));
            // Column 1 is the target for one draw in four, and the source is the target itself for
            // one in two, so that operations on overlapping storage come up often.
            const std::size_t self = s_.below(4) == 0 ? 1 : 0;
            const std::size_t source = s_.below(2) == 0 ? self : 1 - self;
            // Both columns are compared after the step, not just the target: this also shows when
            // an operation changed its source.
            std::string problem = apply(op, self, source);
            if (problem.empty())
                problem = compare(0);
            if (problem.empty())
                problem = compare(1);
            if (!problem.empty())
                return "step " + std::to_string(step) + " " + opName(op) + " on column " + std::to_string(self) +
                       (source == self ? " from itself" : " from the other") + ": " + problem;
        }
        return {};
    }

private:
    std::string compare(std::size_t c) const {
        const Column& col = *columns_[c];
        const Model& m = models_[c];
        // The sizes are compared first, because the loop below reads the column up to the model's
        // size.
        if (col.size() != m.size())
            return "column " + std::to_string(c) + " size " + std::to_string(col.size()) + ", expected " +
                   std::to_string(m.size());
        if (col.capacity() < col.size())
            return "column " + std::to_string(c) + " capacity below size";
        for (std::uint64_t i = 0; i < m.size(); ++i)
            if (!Traits::same(Traits::get(col, i), m[i]))
                return "column " + std::to_string(c) + " differs at element " + std::to_string(i) + " of " +
                       std::to_string(m.size());
        return {};
    }

    // An empty answer means that the capacity is as expected; otherwise the rule's text opens the
    // problem report.
    static std::string expectCapacity(const Column& col, std::uint64_t expected, const char* rule) {
        if (col.capacity() == expected)
            return {};
        return std::string(rule) + ": capacity " + std::to_string(col.capacity()) + ", expected " +
               std::to_string(expected);
    }

    // Capacity after an exact growth to `size` elements from capacity `before`.
    static std::uint64_t exactAfter(std::uint64_t before, std::uint64_t size) {
        // Enough capacity is left as it is. A vector column with capacity 10 that grows to 12 must
        // have exactly 12, and a bit column with 64 that grows to 65 must have 128.
        return before >= size ? before : Traits::exact(size);
    }

    // Selected source values of a selection, in increasing bit order (a snapshot).
    static Model selected(const Model& src, std::uint64_t offset, const Mask& m, std::vector<std::uint64_t>* bits) {
        // bits may be null. If given, it receives the selected indices relative to offset,
        // parallel to the values.
        Model values;
        for (std::uint64_t i = 0; i < m.n; ++i)
            if (m.test(i)) {
                values.push_back(src[offset + i]);
                if (bits != nullptr)
                    bits->push_back(i);
            }
        return values;
    }

    // Draws arguments that are valid for the current sizes, runs the operation on the column, does
    // the same to the model, and returns a broken rule or an empty string. A step whose
    // precondition fails, such as erasing from an empty column, changes nothing and counts as
    // held.
    std::string apply(Op op, std::size_t self, std::size_t source) {
        Column& col = *columns_[self];
        Model& m = models_[self];
        const Column& src = *columns_[source];
        const Model srcModel = models_[source]; // the snapshot every model operation reads
        // Size and capacity are taken before the operation, since the capacity rules below relate
        // the new state to the old one.
        const std::uint64_t size = m.size();
        const std::uint64_t srcSize = srcModel.size();
        const std::uint64_t capBefore = col.capacity();
        const bool room = size < maxElements;

        switch (op) {
        case Op::Reserve: {
            const std::uint64_t count = s_.below(size + 200);
            col.reserve(count);
            return expectCapacity(col, exactAfter(capBefore, count), "reserve is exact and never shrinks");
        }
        case Op::Resize: {
            // Without room the new size is at most the old one, so the step can only shrink the
            // column or leave it alone.
            const std::uint64_t count = s_.below(room ? size + 150 : size + 1);
            col.resize(count);
            m.resize(count, def_);
            if (count <= size)
                return expectCapacity(col, capBefore, "resize down keeps the capacity");
            // The capacity after growing is not pinned to a number here; compare still demands
            // that it is at least the size.
            return {};
        }
        case Op::PushBackDefault:
            if (!room)
                return {};
            col.pushBackDefault();
            m.push_back(def_);
            // Only the bit column has an exact rule for single appends.
            if (Traits::bits)
                return expectCapacity(col, exactAfter(capBefore, size + 1), "pushBit grows one word at a time");
            return {};
        case Op::Clear:
            col.clear();
            m.clear();
            // The two classes differ on purpose in this check: the bit column must give up its
            // storage, the vector column must keep it.
            return expectCapacity(col, Traits::bits ? 0 : capBefore,
                                  Traits::bits ? "bit clear frees the storage" : "vector clear keeps the capacity");
        case Op::ShrinkToFit:
            col.shrinkToFit();
            return expectCapacity(col, Traits::exact(size), "shrinkToFit keeps exactly the used storage");
        case Op::SizeCapacityType:
            if (col.elementType() != typeid(T))
                return "elementType";
            return {};
        case Op::CreateEmpty: {
            // The unique_ptr takes ownership of the returned column and deletes it when the case
            // ends.
            std::unique_ptr<p2::PropertyData> empty(col.createEmpty());
            auto* typed = dynamic_cast<Column*>(empty.get());
            if (typed == nullptr || typed->size() != 0 || typed->capacity() != 0)
                return "createEmpty gives an empty column of the class without storage";
            // An empty column does not show its default value, so it is grown to make the value
            // visible.
            typed->resize(3);
            for (std::uint64_t i = 0; i < 3; ++i)
                if (!Traits::same(Traits::get(*typed, i), def_))
                    return "createEmpty keeps the default value";
            return {};
        }
        case Op::Clone: {
            std::unique_ptr<p2::PropertyData> copy(col.clone());
            auto* typed = dynamic_cast<Column*>(copy.get());
            if (typed == nullptr || typed->size() != size)
                return "clone size";
            // The clone must be as small as its contents allow, whatever capacity the original
            // has.
            if (typed->capacity() != Traits::exact(size))
                return "clone capacity equals its size";
            for (std::uint64_t i = 0; i < size; ++i)
                if (!Traits::same(Traits::get(*typed, i), m[i]))
                    return "clone differs at " + std::to_string(i);
            // Two added elements show that the default value was cloned too. This happens on the
            // clone, so the model is not affected.
            typed->resize(size + 2);
            if (!Traits::same(Traits::get(*typed, size + 1), def_))
                return "clone keeps the default value";
            return {};
        }
        case Op::CloneIntoOther: {
            // The clone is made before reset deletes the old column. If the source was the other
            // column, src dangles from here on, so the case must return without using it.
            columns_[1 - self].reset(static_cast<Column*>(col.clone()));
            models_[1 - self] = m;
            return {};
        }
        case Op::SwapElements: {
            if (size == 0)
                return {};
            const std::uint64_t i = s_.below(size), j = s_.below(size);
            col.swapElements(i, j);
            // The values are held as T because std::vector<bool> hands out proxies; a kept proxy
            // would change along with the element it refers to.
            const T vi = m[i];
            m[i] = T(m[j]);
            m[j] = vi;
            return {};
        }
        // A move must store the same value as a copy. The source's model stays as it was, so the
        // comparison after the step also demands that a move leaves the source unchanged.
        case Op::CopyElementSrc:
        case Op::MoveElementSrc: {
            if (size == 0 || srcSize == 0)
                return {};
            const std::uint64_t i = s_.below(srcSize), j = s_.below(size);
            if (op == Op::CopyElementSrc)
                col.copyElement(src, i, j);
            else
                col.moveElement(src, i, j);
            m[j] = srcModel[i];
            return {};
        }
        case Op::CopyElement:
        case Op::MoveElement: {
            if (size == 0)
                return {};
            const std::uint64_t i = s_.below(size), j = s_.below(size);
            if (op == Op::CopyElement)
                col.copyElement(i, j);
            else
                col.moveElement(i, j);
            m[j] = T(m[i]);
            return {};
        }
        case Op::EraseElement: {
            if (size == 0)
                return {};
            const std::uint64_t i = s_.below(size);
            col.eraseElement(i);
            m.erase(m.begin() + std::ptrdiff_t(i));
            return {};
        }
        case Op::ResetElement: {
            if (size == 0)
                return {};
            const std::uint64_t i = s_.below(size);
            col.resetElement(i);
            m[i] = def_;
            return {};
        }
        case Op::ReverseRange: {
            // Ranges are half open and may be empty: first can equal size, and last can equal
            // first.
            const std::uint64_t first = s_.below(size + 1);
            const std::uint64_t last = s_.between(first, size);
            col.reverseRange(first, last);
            std::reverse(m.begin() + std::ptrdiff_t(first), m.begin() + std::ptrdiff_t(last));
            return {};
        }
        case Op::RotateRange: {
            const std::uint64_t first = s_.below(size + 1);
            const std::uint64_t last = s_.between(first, size);
            const std::uint64_t middle = s_.between(first, last);
            // The column takes middle as its last argument, std::rotate as its second. In both the
            // element at middle comes first afterwards: a b c d with middle 1 becomes b c d a.
            col.rotateRange(first, last, middle);
            std::rotate(m.begin() + std::ptrdiff_t(first), m.begin() + std::ptrdiff_t(middle),
                        m.begin() + std::ptrdiff_t(last));
            return {};
        }
        case Op::CopySelectionSrc:
        case Op::CopySelection:
        case Op::MoveSelection: {
            // CopySelection has no source argument and works within its own column, so the drawn
            // source is ignored for it.
            const bool within = op == Op::CopySelection || source == self;
            const Model& from = within ? m : srcModel;
            const std::uint64_t fromSize = within ? size : srcSize;
            // n and offset are bounded so that the window [offset, offset + n) stays inside the
            // source.
            const std::uint64_t n = s_.below(fromSize + 1);
            const std::uint64_t offset = s_.below(fromSize - n + 1);
            const Mask mask = makeMask(s_, n);
            bool compact = s_.below(2) == 0;
            const std::uint64_t k = mask.count();
            // With all n elements selected, packed and spread layouts are the same, so the limit
            // on the target below is not applied then.
            const bool packed = compact && k != n;
            // A packed copy within one column needs target <= offset.
            const std::uint64_t span = packed ? k : n;
            // These operations overwrite and never grow the column, so a span that does not fit is
            // skipped.
            if (span > size)
                return {};
            std::uint64_t target = s_.below(size - span + 1);
            // Lowering the target keeps it in range, because the larger value already fitted.
            if (packed && within && target > offset)
                target = offset;
            std::vector<std::uint64_t> bits;
            // Values are collected before the model is written, so overlapping source and target
            // places do not disturb each other.
            const Model values = selected(within ? Model(m) : from, offset, mask, &bits);
            if (op == Op::CopySelection)
                col.copySelection(offset, mask.words.data(), n, target, compact);
            else if (op == Op::CopySelectionSrc)
                col.copySelection(within ? static_cast<const p2::PropertyData&>(col) : src, offset, mask.words.data(),
                                  n, target, compact);
            else
                col.moveSelection(within ? static_cast<const p2::PropertyData&>(col) : src, offset, mask.words.data(),
                                  n, target, compact);
            // For n = 5 with bits 1 and 4 set, a packed copy writes target and target + 1, a
            // spread one target + 1 and target + 4. The places between them keep their values.
            for (std::size_t q = 0; q < values.size(); ++q)
                m[target + (packed ? q : bits[q])] = values[q];
            return {};
        }
        case Op::CopyRangeSrc:
        case Op::CopyRange:
        case Op::MoveRange: {
            const bool within = op == Op::CopyRange || source == self;
            const std::uint64_t fromSize = within ? size : srcSize;
            const std::uint64_t first = s_.below(fromSize + 1);
            const std::uint64_t last = s_.between(first, fromSize);
            if (last - first > size)
                return {};
            const std::uint64_t target = s_.below(size - (last - first) + 1);
            // A copy of the range, because target and source may overlap within one model.
            const Model values(within ? m.begin() + std::ptrdiff_t(first) : srcModel.begin() + std::ptrdiff_t(first),
                               within ? m.begin() + std::ptrdiff_t(last) : srcModel.begin() + std::ptrdiff_t(last));
            const p2::PropertyData& from = within ? static_cast<const p2::PropertyData&>(col) : src;
            if (op == Op::CopyRange)
                col.copyRange(first, last, target);
            else if (op == Op::CopyRangeSrc)
                col.copyRange(from, first, last, target);
            else
                col.moveRange(from, first, last, target);
            std::copy(values.begin(), values.end(), m.begin() + std::ptrdiff_t(target));
            return {};
        }
        case Op::EraseSelection:
        case Op::ResetSelection: {
            const std::uint64_t n = s_.below(size + 1);
            const std::uint64_t offset = s_.below(size - n + 1);
            const Mask mask = makeMask(s_, n);
            if (op == Op::EraseSelection) {
                col.eraseSelection(offset, mask.words.data(), n);
                // The model is rebuilt from the elements outside the window and the unselected
                // ones inside it, in their old order.
                Model kept;
                for (std::uint64_t i = 0; i < size; ++i)
                    if (i < offset || i >= offset + n || !mask.test(i - offset))
                        kept.push_back(m[i]);
                m = kept;
                return expectCapacity(col, capBefore, "eraseSelection keeps the capacity");
            }
            col.resetSelection(offset, mask.words.data(), n);
            for (std::uint64_t i = 0; i < n; ++i)
                if (mask.test(i))
                    m[offset + i] = def_;
            return {};
        }
        case Op::EraseRange:
        case Op::ResetRange: {
            const std::uint64_t first = s_.below(size + 1);
            const std::uint64_t last = s_.between(first, size);
            if (op == Op::EraseRange) {
                col.eraseRange(first, last);
                m.erase(m.begin() + std::ptrdiff_t(first), m.begin() + std::ptrdiff_t(last));
            } else {
                col.resetRange(first, last);
                std::fill(m.begin() + std::ptrdiff_t(first), m.begin() + std::ptrdiff_t(last), def_);
            }
            return {};
        }
        case Op::PushBackCopy:
        case Op::PushBackMove:
        case Op::InsertCopy:
        case Op::InsertMove: {
            if (srcSize == 0 || !room)
                return {};
            const std::uint64_t i = s_.below(srcSize);
            const bool insert = op == Op::InsertCopy || op == Op::InsertMove;
            // A push is modelled as an insertion at the end, so one model step serves all four
            // operations.
            const std::uint64_t position = insert ? s_.below(size + 1) : size;
            if (op == Op::PushBackCopy)
                col.pushBackCopy(src, i);
            else if (op == Op::PushBackMove)
                col.pushBackMove(src, i);
            else if (op == Op::InsertCopy)
                col.insertCopy(src, i, position);
            else
                col.insertMove(src, i, position);
            // The snapshot matters when a column inserts its own element: in a b, inserting
            // element 1 at position 0 gives b a b, although the insertion shifts the element it
            // reads.
            m.insert(m.begin() + std::ptrdiff_t(position), srcModel[i]);
            if (Traits::bits)
                return expectCapacity(col, exactAfter(capBefore, size + 1), "single bits grow one word at a time");
            return {};
        }
        case Op::AppendSelection:
        case Op::AppendSelectionMove:
        case Op::InsertSelection:
        case Op::InsertSelectionMove: {
            if (!room)
                return {};
            const std::uint64_t n = s_.below(srcSize + 1);
            const std::uint64_t offset = s_.below(srcSize - n + 1);
            const Mask mask = makeMask(s_, n);
            const bool insert = op == Op::InsertSelection || op == Op::InsertSelectionMove;
            const std::uint64_t position = insert ? s_.below(size + 1) : size;
            // No indices are needed, since the selected values go in next to each other.
            const Model values = selected(srcModel, offset, mask, nullptr);
            if (op == Op::AppendSelection)
                col.appendSelection(src, offset, mask.words.data(), n);
            else if (op == Op::AppendSelectionMove)
                col.appendSelectionMove(src, offset, mask.words.data(), n);
            else if (op == Op::InsertSelection)
                col.insertSelection(src, offset, mask.words.data(), n, position);
            else
                col.insertSelectionMove(src, offset, mask.words.data(), n, position);
            m.insert(m.begin() + std::ptrdiff_t(position), values.begin(), values.end());
            // Exact growth is checked for appends in both classes, but for insertions in the bit
            // column alone. With nothing selected the size stays the same, and so must the
            // capacity.
            if (!insert || Traits::bits)
                return expectCapacity(col, exactAfter(capBefore, m.size()), "selection appends are exact");
            return {};
        }
        case Op::AppendRange:
        case Op::AppendRangeMove:
        case Op::InsertRange:
        case Op::InsertRangeMove: {
            if (!room)
                return {};
            const std::uint64_t first = s_.below(srcSize + 1);
            const std::uint64_t last = s_.between(first, srcSize);
            const bool insert = op == Op::InsertRange || op == Op::InsertRangeMove;
            const std::uint64_t position = insert ? s_.below(size + 1) : size;
            if (op == Op::AppendRange)
                col.appendRange(src, first, last);
            else if (op == Op::AppendRangeMove)
                col.appendRangeMove(src, first, last);
            else if (op == Op::InsertRange)
                col.insertRange(src, first, last, position);
            else
                col.insertRangeMove(src, first, last, position);
            m.insert(m.begin() + std::ptrdiff_t(position), srcModel.begin() + std::ptrdiff_t(first),
                     srcModel.begin() + std::ptrdiff_t(last));
            // Here the exact rule covers both classes and both appending and inserting.
            return expectCapacity(col, exactAfter(capBefore, m.size()), "range appends and inserts are exact");
        }
        case Op::SetElement: {
            if (size == 0)
                return {};
            // A run of written values, so that copies have something to carry.
            const std::uint64_t first = s_.below(size);
            // Writes 1 to 70 elements. More than 64 lets a run in the bit column pass a word
            // boundary.
            const std::uint64_t last = s_.between(first + 1, std::min(size, first + 70));
            for (std::uint64_t i = first; i < last; ++i) {
                const T v = Traits::random(s_);
                Traits::set(col, i, v);
                m[i] = v;
            }
            return {};
        }
        // Not drawn by run, whose bound excludes it; the label completes the switch over the
        // enumeration.
        case Op::Count:
            break;
        }
        return {};
    }

    ByteSource& s_;
    T def_{};
    std::unique_ptr<Column> columns_[2];
    Model models_[2];
};

// The column classes in the order of the first input byte.
inline constexpr std::size_t columnClassCount = 10;

// Runs the input's sequence on the column class its first byte chooses; an empty answer when
// every step matched the model, else what differed.
inline std::string runColumnSequence(const std::uint8_t* data, std::size_t size, std::uint64_t maxSteps = ~0ULL) {
    // The driver goes on reading from this same source, so its default value starts at the second
    // byte. Empty input chooses the bit column and runs no step.
    ByteSource s(data, size);
    switch (s.byte() % columnClassCount) {
    case 0:
        return ColumnDriver<bool>(s).run(maxSteps);
    case 1:
        return ColumnDriver<util::Vector2<float>>(s).run(maxSteps);
    case 2:
        return ColumnDriver<util::Vector3<float>>(s).run(maxSteps);
    case 3:
        return ColumnDriver<util::Vector2<double>>(s).run(maxSteps);
    case 4:
        return ColumnDriver<double>(s).run(maxSteps);
    case 5:
        return ColumnDriver<unsigned int>(s).run(maxSteps);
    case 6:
        return ColumnDriver<p2::MultiPolygonVertexIdentifier>(s).run(maxSteps);
    case 7:
        return ColumnDriver<p2::InputSpaceVertices::InterpolatedVertexDesc>(s).run(maxSteps);
    case 8:
        return ColumnDriver<p2::EdgeGraph::PointConnectivity>(s).run(maxSteps);
    // Stands for remainder 9. Another class needs its own case here and a higher columnClassCount,
    // and the changed remainder then gives existing inputs other classes.
    default:
        return ColumnDriver<p2::EdgeGraph::HalfEdgeConnectivity>(s).run(maxSteps);
    }
}

} // namespace poly2dtest
