#pragma once

// Takes single rows of the shared texture table (common/raster/TextureOptions.def) into a
// codec's table: around an #include of that table, with GNR_TEXTURE_COMMON_ROWS defined,
//   #define GNR_TEXTURE_OPTION(Name, ...) GNR_TEXTURE_PICK_##Name(__VA_ARGS__)
// and GNR_TEXTURE_PICK_<Name> defined as GNR_TEXTURE_PICKED for each row wanted. Every other
// row of the section expands to nothing.

#define GNR_TEXTURE_PICKED(...) GNR_OPTION(__VA_ARGS__)
#define GNR_TEXTURE_SKIPPED(...)
