/*
 * Lays a method's locals out on the operand stack it shares with its caller. The arguments already
 * pushed become the first locals in place, enter() pushes zero or null for the rest, and base
 * marks where the locals end and the method's own operands begin. tags gives the kind of each
 * entry in stack order, while the values sit in one vector per kind, so a local is found by its
 * kind's base plus its rank. returnFrom() takes the locals off and hands the result to the caller.
 */
#include "interpreter/Processor.h"

#include <array>

namespace srb {

namespace {

// Counts the entries of each kind among tags [from, to).
std::array<std::size_t, 3> countKinds(const std::vector<std::int32_t>& tags, std::size_t from, std::size_t to) {
    // The tag itself is the index, so tags must be 0, 1 or 2.
    std::array<std::size_t, 3> counts{0, 0, 0};
    for (std::size_t i = from; i < to; ++i)
        ++counts[static_cast<std::size_t>(tags[i])];
    return counts;
}

} // namespace

// Pushes copies of the frame's arguments in their order. Values are found by counting the entries
// of each kind below the arguments: with tags INT, FLOAT, INT, FLOAT, base 4, localCount 3 and
// argCount 2, first is 1 and end is 3, one int lies below, and ints[1] and floats[0] are copied.
void OperandStack::duplicateArguments(const CallFrame& frame) {
    // The local area is [base - localCount, base); its arguments are its first argCount entries.
    const std::int64_t first = frame.base - frame.localCount;
    const std::int64_t end = first + frame.argCount;
    if (first < 0 || frame.argCount < 0 || end > frame.base || static_cast<std::size_t>(frame.base) > tags.size())
        throw BadCode("call frame outside the operand stack");
    const auto below = countKinds(tags, 0, static_cast<std::size_t>(first));
    const auto counts = countKinds(tags, static_cast<std::size_t>(first), static_cast<std::size_t>(end));
    // Reserving in all four vectors first lets a failed allocation throw before any of them has
    // grown, which keeps tags and values in step.
    tags.reserve(tags.size() + static_cast<std::size_t>(frame.argCount));
    ints.reserve(ints.size() + counts[INT]);
    floats.reserve(floats.size() + counts[FLOAT]);
    references.reserve(references.size() + counts[REFERENCE]);
    for (std::int64_t i = first; i < end; ++i)
        tags.push_back(tags[static_cast<std::size_t>(i)]);
    for (std::size_t i = 0; i < counts[INT]; ++i)
        ints.push_back(ints[below[INT] + i]);
    for (std::size_t i = 0; i < counts[FLOAT]; ++i)
        floats.push_back(floats[below[FLOAT] + i]);
    for (std::size_t i = 0; i < counts[REFERENCE]; ++i)
        references.push_back(references[below[REFERENCE] + i]);
}

CallFrame::CallFrame(OperandStack& stack, const SRB::MethodRecord& record, const SRB* pool) {
    enter(stack, record, pool);
}

void CallFrame::enter(OperandStack& stack, const SRB::MethodRecord& record, const SRB* pool) {
    argCount = record.argCount;
    localCount = static_cast<std::int64_t>(record.localKinds.size());
    operandStack = &stack;
    method = &record;
    pc = 0;
    if (argCount < 0 || argCount > localCount)
        throw BadCode("method with more parameters than locals");
    if (static_cast<std::size_t>(argCount) > stack.size())
        throw BadCode("call with fewer arguments than the method takes");
    const std::size_t firstArg = stack.size() - static_cast<std::size_t>(argCount);
    for (std::int64_t i = 0; i < argCount; ++i) {
        if (stack.tags[firstArg + static_cast<std::size_t>(i)] != record.localKinds[static_cast<std::size_t>(i)])
            throw BadCode("call argument of the wrong kind");
    }
    for (std::size_t i = static_cast<std::size_t>(argCount); i < record.localKinds.size(); ++i) {
        switch (record.localKinds[i]) {
        case OperandStack::INT:
            stack.pushInt(0);
            break;
        case OperandStack::FLOAT:
            stack.pushFloat(0.0);
            break;
        case OperandStack::REFERENCE:
            stack.pushReference(Ref());
            break;
        default:
            throw BadCode("local of an unknown kind");
        }
    }
    if (record.localSlotCount < 0)
        throw BadCode("negative local slot count");
    code = &record.decoded(pool);
    if (!code->slotsFit)
        throw BadCode("locals need more slots than the method declares");
    // Correct only once all locals are pushed: they are then the last entries of each kind's
    // vector. With 5 ints on the stack, 2 of them locals, the int base is 3 and the local of rank
    // 1 is ints[4].
    kindBase = {static_cast<std::int64_t>(stack.ints.size()) - code->localsOfKind[OperandStack::INT],
                static_cast<std::int64_t>(stack.floats.size()) - code->localsOfKind[OperandStack::FLOAT],
                static_cast<std::int64_t>(stack.references.size()) - code->localsOfKind[OperandStack::REFERENCE]};
    base = static_cast<std::int64_t>(stack.size());
}

// The result indexes the vector of the slot's kind, not tags; -1 means the slot holds no local.
std::int64_t CallFrame::slotIndex(std::uint32_t slot) const {
    if (code == nullptr || slot >= code->slotKinds.size() || code->slotKinds[slot] == MethodCode::NO_LOCAL)
        return -1;
    return kindBase[static_cast<std::size_t>(code->slotKinds[slot])] + code->slotRanks[slot];
}

void CallFrame::returnFrom() {
    OperandStack& stack = *operandStack;
    if (stack.size() < static_cast<std::size_t>(base))
        throw BadCode("operand stack below the frame's locals");
    // Stack depth alone decides whether there is a result. With base 6, localCount 2 and size 7,
    // the top entry is popped, the locals go, and the result is pushed back as the fifth entry.
    const bool hasResult = stack.size() > static_cast<std::size_t>(base);
    std::int32_t tag = 0, i = 0;
    double f = 0;
    Ref r;
    if (hasResult) {
        tag = stack.tags.back();
        if (tag == OperandStack::INT)
            i = stack.popInt();
        else if (tag == OperandStack::FLOAT)
            f = stack.popFloat();
        else
            r = stack.popReference();
    }
    // With nothing else left above them, the top entries are the locals, whose kinds the method
    // declares: no count of tags.
    if (stack.size() == static_cast<std::size_t>(base) && code != nullptr)
        stack.dropCounted(static_cast<std::size_t>(localCount), code->localsOfKind);
    else
        stack.drop(static_cast<std::size_t>(localCount));
    if (hasResult) {
        if (tag == OperandStack::INT)
            stack.pushInt(i);
        else if (tag == OperandStack::FLOAT)
            stack.pushFloat(f);
        else
            stack.pushReference(std::move(r));
    }
}

} // namespace srb
