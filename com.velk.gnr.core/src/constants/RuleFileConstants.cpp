/*
 * Turns legacy signatures into their current form by three whole-text replacements in a row.
 */
#include "constants/RuleFileConstants.h"

namespace constants {

namespace {

// Left to right, continuing after each inserted text.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Resuming behind the inserted text keeps it from being searched again, so the loop ends
    // whatever `to` contains.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

std::string rewriteLegacySignature(std::string_view signature) {
    std::string rewritten(signature);
    // "size([D)D" becomes "size(Lcom/velk/gc/FloatArray;)D"; no replacement contains "[", so later
    // passes leave it alone.
    replaceAll(rewritten, LEGACY_DESCRIPTOR_FLOAT_ARRAY, DESCRIPTOR_FLOAT_ARRAY);
    replaceAll(rewritten, LEGACY_DESCRIPTOR_BOOL_ARRAY, DESCRIPTOR_BOOL_ARRAY);
    replaceAll(rewritten, LEGACY_DESCRIPTOR_STRING_ARRAY, DESCRIPTOR_STRING_ARRAY);
    return rewritten;
}

} // namespace constants
