#pragma once

#include <cstdint>
#include <string>

// Memory bounds of the archive readers.
namespace adaptors {

// The largest item (7-Zip and ZIP) that a stream adaptor hands out, 256 MiB: an item whose
// declared size is larger is refused before any byte is read, and so is an item that turns out
// larger while it is read.
inline constexpr std::uint64_t DEFAULT_ITEM_SIZE_LIMIT = std::uint64_t(256) << 20;
// The bytes of items that the package store keeps for all packages together, 512 MiB. Items
// that do not fit are read again from their archive when asked for.
inline constexpr std::uint64_t DEFAULT_PACKAGE_STORE_LIMIT = std::uint64_t(512) << 20;

std::uint64_t itemSizeLimit();
std::uint64_t packageStoreLimit();
// Test and benchmark support: other limits for the whole process (0 restores the default).
void setItemSizeLimit(std::uint64_t bytes);
void setPackageStoreLimit(std::uint64_t bytes);

// "Item '<path>' in archive '<archive>' exceeds the size limit of <limit> bytes." (UTF-8).
std::string itemTooLargeMessage(const std::string& itemPath, const std::string& archive);

} // namespace adaptors
