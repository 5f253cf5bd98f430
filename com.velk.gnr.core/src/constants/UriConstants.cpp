// GCC 12 reports a false maybe-uninitialized inside std::regex's compiler when sanitizers
// change inlining; the warning is about library code, not this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "constants/UriConstants.h"

#include <algorithm>
#include <regex>

namespace constants {

namespace {

const std::wregex& keySegmentParentStepRegex() {
    static const std::wregex regex{std::wstring(KEY_SEGMENT_PARENT_STEP_PATTERN)};
    return regex;
}

} // namespace

std::wstring eraseKeySegmentParentSteps(const std::wstring& text) {
    return std::regex_replace(text, keySegmentParentStepRegex(), L"");
}

bool isReservedDeviceName(std::wstring_view name) {
    return std::find(RESERVED_DEVICE_NAMES.begin(), RESERVED_DEVICE_NAMES.end(), name) != RESERVED_DEVICE_NAMES.end();
}

namespace {
// Compiled at load, before any exported call can need it.
[[maybe_unused]] const bool kCreated = (keySegmentParentStepRegex(), true);
} // namespace

} // namespace constants
