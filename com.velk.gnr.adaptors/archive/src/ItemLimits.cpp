/*
 * Holds two process-wide size limits in atomics, so threads can read and change them without a
 * lock. Setting zero restores the default.
 */
#include "gnrarchive/ItemLimits.h"

#include <atomic>

namespace adaptors {

namespace {

std::atomic<std::uint64_t> gItemSizeLimit{DEFAULT_ITEM_SIZE_LIMIT};
std::atomic<std::uint64_t> gPackageStoreLimit{DEFAULT_PACKAGE_STORE_LIMIT};

} // namespace

std::uint64_t itemSizeLimit() {
    return gItemSizeLimit;
}

std::uint64_t packageStoreLimit() {
    return gPackageStoreLimit;
}

void setItemSizeLimit(std::uint64_t bytes) {
    gItemSizeLimit = bytes == 0 ? DEFAULT_ITEM_SIZE_LIMIT : bytes;
}

void setPackageStoreLimit(std::uint64_t bytes) {
    gPackageStoreLimit = bytes == 0 ? DEFAULT_PACKAGE_STORE_LIMIT : bytes;
}

// Quotes the limit in force when the message is built, which may differ from the one the item was
// measured against if another thread changes it meanwhile.
std::string itemTooLargeMessage(const std::string& itemPath, const std::string& archive) {
    return "Item '" + itemPath + "' in archive '" + archive + "' exceeds the size limit of " +
           std::to_string(itemSizeLimit()) + " bytes.";
}

} // namespace adaptors
