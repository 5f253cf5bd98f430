#include "VOBNamePreparator.h"

#include "common/OutputCallbacksCast.h"

#include <algorithm>

namespace {

// The highest entity whose names keep no tab or line feed; file names (5) and above keep the
// base rule alone.
constexpr std::uint32_t LAST_CONTROL_FREE_ENTITY = 4;

} // namespace

VOBNamePreparator::VOBNamePreparator() : gnrx::AsciiFileNamePreparator(L"_", L"_") {}

VOBNamePreparator::~VOBNamePreparator() = default;

void VOBNamePreparator::legalize(std::wstring& name, std::uint32_t entity) {
    gnrx::AsciiFileNamePreparator::legalize(name, entity);
    if (entity <= LAST_CONTROL_FREE_ENTITY)
        std::replace_if(
            name.begin(), name.end(), [](wchar_t c) { return c == L'\t' || c == L'\n'; }, L'_');
}

gnr::SimpleOutputCallbacks* asSimpleOutputCallbacks(gnr::Callbacks* callbacks) {
    return common::toSimpleOutputCallbacks(callbacks);
}
