#pragma once

#include <filesystem>

namespace helperlib {

// Removes a folder tree without following symbolic links (a link is removed as a link); folders
// are made writable before they are emptied. True when the folder itself was removed.
bool removeTree(const std::filesystem::path& folder);

} // namespace helperlib
