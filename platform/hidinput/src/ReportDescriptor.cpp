/*
 * Walks the descriptor item by item, keeping just the state that decides a collection's usage: the
 * current usage page, the pages saved by Push and the first pending Usage. It returns at the first
 * application collection, so what follows is not examined.
 */
#include "hidinput/ReportDescriptor.h"

#include <vector>

namespace hidinput {

namespace {

// Item types and the tags read here (HID 1.11, 6.2.2).
constexpr unsigned TYPE_MAIN = 0;
constexpr unsigned TYPE_GLOBAL = 1;
constexpr unsigned TYPE_LOCAL = 2;
constexpr unsigned MAIN_COLLECTION = 0xA;
constexpr unsigned GLOBAL_USAGE_PAGE = 0x0;
constexpr unsigned GLOBAL_PUSH = 0xA;
constexpr unsigned GLOBAL_POP = 0xB;
constexpr unsigned LOCAL_USAGE = 0x0;
constexpr std::uint32_t COLLECTION_APPLICATION = 1;
constexpr std::uint8_t LONG_ITEM = 0xFE;
// Push nests no deeper than this: a descriptor that does is not one of a real device.
constexpr std::size_t MAX_PUSH_DEPTH = 64;

} // namespace

std::optional<CollectionUsage> firstApplicationCollection(const std::uint8_t* descriptor, std::size_t size) {
    std::uint16_t usagePage = 0;
    std::vector<std::uint16_t> pushed;
    // The first Usage since the last main item; a 4-byte one names its page.
    bool haveUsage = false;
    std::uint16_t usage = 0;
    bool haveOwnPage = false;
    std::uint16_t usageOwnPage = 0;

    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t prefix = descriptor[at];
        // This test comes before the normal decoding, which would take 0xFE for a short item with
        // two data bytes.
        if (prefix == LONG_ITEM) {
            if (size - at < 3) {
                return std::nullopt;
            }
            const std::size_t dataSize = descriptor[at + 1];
            // The three header bytes are known to be there, so the subtraction cannot wrap. FE 02
            // 10 AA BB moves `at` by 3 + 2 = 5.
            if (size - at - 3 < dataSize) {
                return std::nullopt;
            }
            at += 3 + dataSize;
            continue;
        }
        // The low two bits code the size, where 3 means four bytes. 0x05 is one byte, type 1, tag
        // 0 (Usage Page); 0xA1 is one byte, type 0, tag 0xA (Collection).
        const std::size_t dataSize = (prefix & 3u) == 3u ? 4 : (prefix & 3u);
        const unsigned type = (prefix >> 2) & 3u;
        const unsigned tag = prefix >> 4;
        if (size - at - 1 < dataSize) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < dataSize; ++i) {
            // Item data is little-endian: 06 00 FF gives the usage page 0xFF00.
            value |= static_cast<std::uint32_t>(descriptor[at + 1 + i]) << (8 * i);
        }
        at += 1 + dataSize;

        if (type == TYPE_GLOBAL) {
            if (tag == GLOBAL_USAGE_PAGE) {
                usagePage = static_cast<std::uint16_t>(value);
            } else if (tag == GLOBAL_PUSH) {
                if (pushed.size() == MAX_PUSH_DEPTH) {
                    return std::nullopt;
                }
                pushed.push_back(usagePage);
            } else if (tag == GLOBAL_POP && !pushed.empty()) {
                usagePage = pushed.back();
                pushed.pop_back();
            }
        } else if (type == TYPE_LOCAL) {
            if (tag == LOCAL_USAGE && !haveUsage) {
                haveUsage = true;
                usage = static_cast<std::uint16_t>(value & 0xFFFFu);
                haveOwnPage = dataSize == 4;
                // Meaningful for a 4-byte Usage: 08 00 01 00 reads as 0x00010008, page 1 and usage
                // 8.
                usageOwnPage = static_cast<std::uint16_t>(value >> 16);
            }
        } else if (type == TYPE_MAIN) {
            if (tag == MAIN_COLLECTION && value == COLLECTION_APPLICATION) {
                // A short Usage takes the page in force at the collection, not the one in force
                // when the Usage was read. Without a pending Usage the result carries usage 0.
                return CollectionUsage{haveOwnPage ? usageOwnPage : usagePage, haveUsage ? usage : std::uint16_t{0}};
            }
            // Local items last until the next main item.
            haveUsage = false;
            haveOwnPage = false;
        }
    }
    return std::nullopt;
}

} // namespace hidinput
