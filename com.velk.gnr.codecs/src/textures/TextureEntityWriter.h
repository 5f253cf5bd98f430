#pragma once

// The output step the LERC and DXT texture encoders share: one entity per texture, opened,
// written in one call and closed.

#include "gnr/SimpleOutputCallbacks.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace textures {

// Opens `name` (texture content, encoding 0; only when it does not exist yet if skipExisting),
// writes the bytes and closes it. Status 7 logs "Must not overwrite, skipping write operation of
// '%s'." as a warning and writes nothing (false). Any other failed open logs "Could not open
// texture file for writing at %1%; got error status: %2%" as an error and throws
// gnrx::StatusException with the open status. A failed write or close throws
// gnrx::StatusException with its status; the entity is closed first either way.
bool writeTextureEntity(gnr::SimpleOutputCallbacks& callbacks, const std::wstring& encoderId, const std::wstring& name,
                        bool skipExisting, const std::uint8_t* bytes, std::size_t size);

} // namespace textures
