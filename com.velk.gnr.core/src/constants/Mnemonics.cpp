#include "constants/Mnemonics.h"

namespace constants {

namespace {

std::int32_t readInt32(std::span<const std::uint8_t> code, std::size_t at) {
    const std::uint32_t value = (std::uint32_t{code[at]} << 24) | (std::uint32_t{code[at + 1]} << 16) |
                                (std::uint32_t{code[at + 2]} << 8) | std::uint32_t{code[at + 3]};
    return static_cast<std::int32_t>(value);
}

// Length of a switch: `headerInts` 4-byte fields after the padding, then `entries` entries of
// `entryInts` fields each; `entries` is read from the header by `countEntries`.
template <class CountEntries>
std::optional<std::size_t> switchLength(std::span<const std::uint8_t> code, std::size_t offset, std::size_t headerInts,
                                        std::size_t entryInts, CountEntries countEntries) {
    const std::size_t tableStart = (offset + 1 + 3) & ~std::size_t{3};
    const std::size_t available = code.size();
    if (tableStart > available || available - tableStart < headerInts * 4) {
        return std::nullopt;
    }
    const std::int64_t entries = countEntries(tableStart);
    if (entries < 0) {
        return std::nullopt;
    }
    // At most 2^32 entries of at most 8 bytes: no overflow in 64 bits.
    const std::uint64_t tableBytes = headerInts * 4 + static_cast<std::uint64_t>(entries) * entryInts * 4;
    if (tableBytes > available - tableStart) {
        return std::nullopt;
    }
    return tableStart + static_cast<std::size_t>(tableBytes) - offset;
}

} // namespace

std::optional<std::size_t> instructionLength(std::span<const std::uint8_t> code, std::size_t offset) {
    if (offset >= code.size()) {
        return std::nullopt;
    }
    std::size_t length = 0;
    switch (MNEMONICS[code[offset]].kind) {
    case OPERANDS_NONE:
    case OPERANDS_LOCAL_0:
    case OPERANDS_LOCAL_1:
    case OPERANDS_LOCAL_2:
    case OPERANDS_LOCAL_3:
        length = 1;
        break;
    case OPERANDS_LOCAL_INDEX:
    case OPERANDS_POOL_INDEX_1:
    case OPERANDS_ARRAY_TYPE:
    case OPERANDS_BYTE:
        length = 2;
        break;
    case OPERANDS_POOL_INDEX_2:
    case OPERANDS_SHORT:
    case OPERANDS_BRANCH_2:
    case OPERANDS_LOCAL_INCREMENT:
        length = 3;
        break;
    case OPERANDS_POOL_INDEX_DIMENSIONS:
        length = 4;
        break;
    case OPERANDS_BRANCH_4:
    case OPERANDS_INTERFACE_CALL:
        length = 5;
        break;
    case OPERANDS_WIDE:
        if (code.size() - offset < 2) {
            return std::nullopt;
        }
        length = code[offset + 1] == byteOf(Op::iinc) ? 6 : 4;
        break;
    case OPERANDS_TABLE_SWITCH:
        // Header: default, low, high; then high - low + 1 jump offsets.
        return switchLength(code, offset, 3, 1, [&](std::size_t table) {
            const std::int64_t low = readInt32(code, table + 4);
            const std::int64_t high = readInt32(code, table + 8);
            return high - low + 1 > 0 ? high - low + 1 : std::int64_t{-1};
        });
    case OPERANDS_LOOKUP_SWITCH:
        // Header: default, pair count; then pairs of match value and jump offset.
        return switchLength(code, offset, 2, 2,
                            [&](std::size_t table) { return static_cast<std::int64_t>(readInt32(code, table + 4)); });
    default:
        return std::nullopt; // no entry has another kind
    }
    if (code.size() - offset < length) {
        return std::nullopt;
    }
    return length;
}

} // namespace constants
