/*
 * Gives each entry an atlas of its own at exactly its own size, ignoring the two numbers passed
 * ahead of the sizes.
 */
#include "util/TexturePacker.h"

namespace util {

void IdentityTexturePacker::prepareSizes(std::vector<PackSize>&) const {}

void IdentityTexturePacker::pack(std::uint32_t, std::uint32_t, const std::vector<PackSize>& sizes,
                                 std::vector<PackedAtlas>& atlases, std::vector<PackedSlot>& slots) const {
    atlases.clear();
    slots.clear();
    atlases.reserve(sizes.size());
    slots.reserve(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        atlases.push_back({sizes[i].width, sizes[i].height, sizes[i].group});
        // Index i ties slot and atlas together; the slot covers its atlas from 0 to the full width
        // and height.
        slots.push_back({static_cast<std::int32_t>(i), 0, sizes[i].width, 0, sizes[i].height});
    }
}

} // namespace util
