// The helper library's readers of outside text: a localized string table (JSON from number to
// text), UTF-8 to UTF-16 and back, and the format mask over a value and a mask (the input split
// at its first NUL). What must hold: the conversions are stable after one round (every
// malformed unit became U+FFFD), and the mask ends.
#include "helperlib/util/FormatMask.h"
#include "helperlib/util/StringTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (auto table = helperlib::parseLocalizedTable(input)) {
        for (const auto& [id, text] : table->texts)
            helperlib::formatText(text, {1, 2, 3, 4});
    }
    const std::u16string wide = win32compat::toUTF16(input);
    const std::string narrow = win32compat::toUTF8(wide);
    if (win32compat::toUTF16(narrow) != wide) {
        std::fprintf(stderr, "gnr fuzz finding: UTF-8 round trip changed the text\n");
        std::abort();
    }
    const std::size_t cut = wide.find(u'\0');
    const std::u16string value = wide.substr(0, cut);
    const std::u16string mask = cut == std::u16string::npos ? std::u16string() : wide.substr(cut + 1);
    helperlib::applyFormatMask(value, mask, helperlib::separatorsFor(0x0407));
    return 0;
}
