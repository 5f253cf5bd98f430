/*
 * Holds rule arguments in one of two states: inline slots counted by mCount, or a separate operand
 * stack in mSpill. Whenever mSpill is set it holds all the entries and mCount is 0, so readers
 * test mSpill first. Pushing a reference, or an entry beyond the inline slots, carries the inline
 * entries over to the spill stack. The object then stays in that state until it is cleared or
 * assigned.
 */
#include "values/RuleArguments.h"

#include <bit>

namespace srb {

RuleArguments::RuleArguments(const RuleArguments& other)
    : mCount(other.mCount), mTags(other.mTags), mBits(other.mBits),
      mSpill(other.mSpill ? std::make_unique<OperandStack>(*other.mSpill) : nullptr) {}

// The copy is completed before anything is replaced, so an allocation failure leaves this object
// as it was.
RuleArguments& RuleArguments::operator=(const RuleArguments& other) {
    if (this != &other) {
        RuleArguments copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RuleArguments& RuleArguments::operator=(const OperandStack& entries) {
    // takeTop removes what it takes, so it works on a copy and the caller's stack keeps its
    // entries.
    OperandStack copy = entries;
    takeTop(copy, copy.size());
    return *this;
}

void RuleArguments::clear() {
    // The inline slots keep their old contents; with mCount at 0 nothing reads them.
    mCount = 0;
    mSpill.reset();
}

void RuleArguments::takeTop(OperandStack& stack, std::size_t n) {
    // Checked before clear, so a failure changes neither the stack nor this object.
    if (n > stack.size())
        throw BadCode("move of more entries than the operand stack holds");
    clear();
    const std::size_t first = stack.size() - n;
    const std::array<std::int64_t, 3> perKind = stack.countTop(n);
    // A slot is plain 64 bits and cannot own a shared pointer, so a single reference sends all n
    // entries to the spill stack.
    if (n > kInline || perKind[OperandStack::REFERENCE] != 0) {
        stack.moveTopEntries(spill(), n);
        return;
    }
    // These point at the lowest taken value of each kind. With ints 7, 8, 9, floats 2.5 and top
    // tags INT, FLOAT, INT, they start at 1 and 0, and the loop stores 8, 2.5, 9.
    std::size_t nextInt = stack.ints.size() - static_cast<std::size_t>(perKind[OperandStack::INT]);
    std::size_t nextFloat = stack.floats.size() - static_cast<std::size_t>(perKind[OperandStack::FLOAT]);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t tag = stack.tags[first + k];
        mTags[k] = tag;
        // Integers pass through uint32_t, so -1 is stored as 0xFFFFFFFF without sign extension;
        // appendTo reverses the same casts.
        mBits[k] = tag == OperandStack::INT ? static_cast<std::uint32_t>(stack.ints[nextInt++])
                                            : std::bit_cast<std::uint64_t>(stack.floats[nextFloat++]);
    }
    mCount = static_cast<std::uint32_t>(n);
    stack.dropCounted(n, perKind);
}

void RuleArguments::appendTo(OperandStack& stack) const {
    if (mSpill) {
        mSpill->appendTo(stack);
        return;
    }
    for (std::size_t k = 0; k < mCount; ++k) {
        if (mTags[k] == OperandStack::INT)
            stack.pushInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(mBits[k])));
        else
            stack.pushFloat(std::bit_cast<double>(mBits[k]));
    }
}

OperandStack RuleArguments::entries() const {
    OperandStack out;
    appendTo(out);
    return out;
}

OperandStack& RuleArguments::spill() {
    if (!mSpill) {
        auto made = std::make_unique<OperandStack>();
        appendTo(*made);
        // Assigned only after the copy, because appendTo reads the inline slots only while mSpill
        // is null.
        mSpill = std::move(made);
        mCount = 0;
    }
    return *mSpill;
}

void RuleArguments::pushInt(std::int32_t v) {
    // The mSpill test is needed because mCount returns to 0 after spilling; a value stored inline
    // then would be hidden.
    if (!mSpill && mCount < kInline) {
        mTags[mCount] = OperandStack::INT;
        mBits[mCount++] = static_cast<std::uint32_t>(v);
        return;
    }
    spill().pushInt(v);
}

void RuleArguments::pushFloat(double v) {
    if (!mSpill && mCount < kInline) {
        mTags[mCount] = OperandStack::FLOAT;
        mBits[mCount++] = std::bit_cast<std::uint64_t>(v);
        return;
    }
    spill().pushFloat(v);
}

void RuleArguments::pushReference(Ref v) {
    spill().pushReference(std::move(v));
}

} // namespace srb
