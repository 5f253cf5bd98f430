/*
 * Recognises extension libraries by file name and derives fall-back attribute names; both mappings
 * write `mapped` only when they return true.
 */
#include "constants/RuntimeConstants.h"

namespace constants {

bool hasExtensionLibrarySuffix(const std::filesystem::path& path) {
    return path.extension().native() == EXTENSION_LIBRARY_SUFFIX;
}

bool styleFreeName(const std::wstring& name, std::wstring& mapped, const util::Version&) {
    // The first "$" counts, so "A$b$c" gives "b$c".
    const auto dollar = name.find(L'$');
    if (dollar == std::wstring::npos || dollar + 1 == name.size()) {
        return false;
    }
    mapped = name.substr(dollar + 1);
    return true;
}

bool shortName(const std::wstring& name, std::wstring& mapped, const util::Version& version) {
    if (!(version < QUALIFIED_NAME_VERSION_BOUND)) {
        return false;
    }
    // The last "." counts here, so "a.b.c" gives "c".
    const auto dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot + 1 == name.size()) {
        return false;
    }
    mapped = name.substr(dot + 1);
    return true;
}

} // namespace constants
