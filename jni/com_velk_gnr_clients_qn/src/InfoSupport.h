#pragma once

// Pieces of the information and validation natives that need no VM: the sizing of id lists and
// XML documents over the runtime's buffer protocol, and the write-back of validated options into
// the caller's attribute arrays.

#include "qnjni/AttributeArrays.h"

#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gnr {
class AttributeMap;
class Object;
} // namespace gnr

namespace qnbridge {

inline constexpr std::size_t ID_LIST_FIRST_SIZE = 1024;
inline constexpr std::size_t XML_FIRST_SIZE = 4096;

// The id list of `list` (buffer, size in-out): first into 1,024 spaces, once more with the
// reported size when that is larger. The text up to the first NUL; empty when the runtime wrote
// no terminator (before start-up it writes nothing), never read past the buffer.
std::wstring sizedIdList(const std::function<void(wchar_t*, std::size_t*)>& list);

// The document of `write` (buffer, size in-out, status out): first into 4,096 bytes, once more
// with the reported size when that is larger, the terminating NUL dropped. `status` is the last
// call's.
std::string sizedXMLDocument(const std::function<void(char*, std::size_t*, gnr::Status*)>& write, gnr::Status& status);

// The XML document of a runtime object (gnr::Object::toXMLDocument), sized as above.
std::string documentOf(const gnr::Object& object, gnr::Status& status);

// The arrays the write-back fills: values of each type (bits for bool, ints, doubles; string
// values are indices into the string table) and the string-table offsets, all of the lengths
// the layout in `arrays` gives.
struct WritableValues {
    std::uint8_t* bools = nullptr;
    std::int32_t* ints = nullptr;
    double* floats = nullptr;
    std::int32_t* offsets = nullptr;
};

// Writes the values of `map` back into the arrays `arrays` describes: each option in key order
// at its range, bool, int and float values into `values`; string values compared in UTF-16 code
// units with their table entries. When a string differs, the table is rebuilt: `newChars`
// receives the new characters and `values.offsets` the new offsets. A getter's failure stops the
// write-back with its status; an array whose length differs from its range gives 1.
// std::out_of_range for a layout outside its arrays.
gnr::Status writeBackAttributes(const gnr::AttributeMap& map, const qnjni::AttributeArrays& arrays,
                                const WritableValues& values, std::optional<std::u16string>& newChars);

// Text for a log line: UTF-8 of the wide text.
std::string logText(const std::wstring& text);

} // namespace qnbridge
