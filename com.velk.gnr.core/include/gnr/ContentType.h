#pragma once

#include <cstdint>

namespace gnr {

// What kind of content an extension reads or writes. The numbers are exchanged with extension
// libraries and appear in encoder and decoder descriptions; their texts are those of
// gnrx::Extension::toString.
enum ContentType : std::int32_t {
    CT_UNDEFINED = 0,
    CT_GEOMETRY = 1,
    CT_MATERIAL = 2,
    CT_TEXTURE = 3,
    CT_SHADER = 4,
    CT_SRB = 5,
    CT_INITIALSHAPE = 6,
    CT_SRLERROR = 7,
    CT_SRLPRINT = 8,
    CT_SRLREPORT = 9,
    CT_ATTRIBUTE = 10,
    CT_SHAPETREE = 11,
    CT_STRING = 12,
    CT_TABLE = 13,
    CT_COUNT = 14 // answer of a name look-up that finds no content type
};

} // namespace gnr
