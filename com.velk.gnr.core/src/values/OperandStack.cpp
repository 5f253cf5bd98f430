/*
 * Keeps a stack whose entries are tags in one list and values in three lists, one per kind. No
 * entry stores where its value lies: the position follows from counting tags of the same kind.
 * Bulk operations therefore count the kinds among the top tags first, then cut each list by its
 * own count, so that tags and values stay in step. The throwing helpers choose the BadCode message
 * for a pop that has already failed.
 */
#include "values/OperandStack.h"

#include <array>

namespace srb {

namespace {

// Counts the entries of each kind among tags [from, to).
std::array<std::size_t, 3> countKinds(const std::vector<std::int32_t>& tags, std::size_t from, std::size_t to) {
    std::array<std::size_t, 3> counts{0, 0, 0};
    for (std::size_t i = from; i < to; ++i)
        ++counts[static_cast<std::size_t>(tags[i])];
    return counts;
}

const char* tagName(std::int32_t tag) {
    return tag == OperandStack::INT ? "an integer" : tag == OperandStack::FLOAT ? "a float" : "a reference";
}

} // namespace

std::array<std::int64_t, 3> OperandStack::countTop(std::size_t n) const {
    // n must not exceed the stack size, as the unsigned subtraction would wrap;
    // RuleArguments::takeTop checks this before calling.
    const auto counts = countKinds(tags, tags.size() - n, tags.size());
    return {static_cast<std::int64_t>(counts[INT]), static_cast<std::int64_t>(counts[FLOAT]),
            static_cast<std::int64_t>(counts[REFERENCE])};
}

void OperandStack::throwWrongKind(std::int32_t tag) const {
    // The empty case goes first because tags.back() below needs an entry.
    if (tags.empty())
        throwEmpty();
    throw BadCode(std::string("pop of the wrong kind: expected ") + tagName(tag) + ", found " + tagName(tags.back()));
}

void OperandStack::throwPopFailure(std::size_t floor, std::int32_t tag) const {
    // Tested before the kind: with a floor of 3 and 3 tags left, the top entry may have the right
    // kind but still belongs to the locals.
    if (tags.size() <= floor)
        throw BadCode("pop below the frame's locals");
    throwWrongKind(tag);
}

void OperandStack::throwEmpty() {
    throw BadCode("pop from an empty operand stack");
}

void OperandStack::drop(std::size_t n) {
    if (n > tags.size())
        throw BadCode("drop of more entries than the operand stack holds");
    const auto counts = countKinds(tags, tags.size() - n, tags.size());
    tags.resize(tags.size() - n);
    // Tags INT, FLOAT, INT with n = 2 count as {1, 1, 0}: one int stays and the float goes.
    ints.resize(ints.size() - counts[INT]);
    floats.resize(floats.size() - counts[FLOAT]);
    references.resize(references.size() - counts[REFERENCE]);
}

void OperandStack::moveTopEntries(OperandStack& target, std::size_t n) {
    if (n > tags.size())
        throw BadCode("move of more entries than the operand stack holds");
    // The target must be a different stack, since clearing it would also empty the source.
    target.clear();
    const auto counts = countKinds(tags, tags.size() - n, tags.size());
    target.tags.assign(tags.end() - static_cast<std::ptrdiff_t>(n), tags.end());
    target.ints.assign(ints.end() - static_cast<std::ptrdiff_t>(counts[INT]), ints.end());
    target.floats.assign(floats.end() - static_cast<std::ptrdiff_t>(counts[FLOAT]), floats.end());
    // Moving hands over ownership without touching reference counts. The emptied Refs stay in
    // place until drop, which counts the same tags again and so must run last.
    target.references.assign(std::make_move_iterator(references.end() - static_cast<std::ptrdiff_t>(counts[REFERENCE])),
                             std::make_move_iterator(references.end()));
    drop(n);
}

void OperandStack::dump(std::wostream& out) const {
    out << L"OperandStack (" << tags.size() << L" entries):\n";
    // The indices start one past the end of each list and are decremented before use, matching the
    // walk from the top down.
    std::size_t i = ints.size(), f = floats.size(), r = references.size();
    for (std::size_t k = tags.size(); k-- > 0;) {
        switch (tags[k]) {
        case INT:
            out << L"\tI\t" << ints[--i] << L"\n";
            break;
        case FLOAT:
            out << L"\tD\t" << floats[--f] << L"\n";
            break;
        default:
            out << L"\tA\t" << references[--r].ptr.get() << L"\n";
            break;
        }
    }
}

} // namespace srb
