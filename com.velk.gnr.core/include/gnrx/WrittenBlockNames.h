#pragma once

#include "gnr/Export.h"
#include "gnr/SimpleOutputCallbacks.h"

#include <cstdint>
#include <string>

namespace gnrx {

// Output callbacks that may write a block under another name than the one given to open (file
// output gives a repeated name a suffix); an encoder that records the name of a block it wrote
// asks for it with dynamic_cast.
class GNR_API WrittenBlockNames {
public:
    // The name the open block of `handle` is written under, in the form given to open; null for
    // an unknown or closed handle. Valid until the block is closed.
    virtual const wchar_t* writtenName(std::uint64_t handle) const = 0;

protected:
    virtual ~WrittenBlockNames() = default;
};

// The name the open block of `handle` is written under: the callbacks' answer, or `requested`
// when they never rename a block.
inline std::wstring writtenBlockName(const gnr::Callbacks* callbacks, std::uint64_t handle,
                                     const std::wstring& requested) {
    const auto* names = dynamic_cast<const WrittenBlockNames*>(callbacks);
    const wchar_t* name = names != nullptr ? names->writtenName(handle) : nullptr;
    return name != nullptr ? std::wstring(name) : requested;
}

} // namespace gnrx
