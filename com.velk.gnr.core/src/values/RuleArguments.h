#pragma once

#include "values/OperandStack.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace srb {

// The arguments a shape passes to its rule: operand stack entries, bottom first. Up to kInline
// integers and floats live in the object itself, so that a successor with a few plain
// arguments allocates nothing for them; references, or more entries, go to an operand stack of
// its own.
class RuleArguments {
public:
    static constexpr std::size_t kInline = 4;

    RuleArguments() = default;
    RuleArguments(const RuleArguments& other);
    RuleArguments& operator=(const RuleArguments& other);
    RuleArguments(RuleArguments&&) noexcept = default;
    RuleArguments& operator=(RuleArguments&&) noexcept = default;
    // The entries of the stack, bottom first.
    RuleArguments& operator=(const OperandStack& entries);

    bool empty() const { return size() == 0; }
    std::size_t size() const { return mSpill ? mSpill->size() : mCount; }
    void clear();

    // Empties this, then moves the top n entries of the stack here (BadCode when it holds fewer).
    void takeTop(OperandStack& stack, std::size_t n);
    // Pushes copies of the entries onto the stack, bottom first.
    void appendTo(OperandStack& stack) const;
    // The entries as an operand stack of their own.
    OperandStack entries() const;

    void pushInt(std::int32_t v);
    void pushFloat(double v);
    void pushReference(Ref v);
    void pushReference(RefKind kind, std::shared_ptr<void> v) { pushReference(Ref(kind, std::move(v))); }

private:
    OperandStack& spill();

    std::uint32_t mCount = 0; // inline entries, when there is no spill
    std::array<std::int32_t, kInline> mTags{};
    std::array<std::uint64_t, kInline> mBits{}; // an integer, or a float's bits
    std::unique_ptr<OperandStack> mSpill;
};

} // namespace srb
