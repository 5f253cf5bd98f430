// The published texture metadata keys. Initialised from literals only (see URIConstants.cpp);
// definition order is creation order.
#include "gnrx/Texture.h"

#include <limits>

namespace gnrx {

const std::wstring Texture::METADATA_KEY_WIDTH = L"width";
const std::wstring Texture::METADATA_KEY_HEIGHT = L"height";
const std::wstring Texture::METADATA_KEY_BYTESPERPIXEL = L"bytesPerPixel";
const std::wstring Texture::METADATA_KEY_FORMAT = L"format";
const std::wstring Texture::METADATA_KEY_OFFSET = L"offset";
const std::wstring Texture::METADATA_KEY_SCALE = L"scale";
const std::wstring Texture::METADATA_KEY_NODATAVALUE = L"noDataValue";
const std::wstring Texture::METADATA_KEY_GEOTRANSFORM = L"geoTransform";
const std::wstring Texture::METADATA_KEY_UNIT = L"unit";
const std::wstring Texture::METADATA_KEY_PROJECTIONREF = L"projectionRef";
const std::wstring Texture::METADATA_KEY_DEPTH = L"depth";

// Constant-initialised: readable even from other files' static initialisers.
const double Texture::METADATA_NODATAVALUE_NONE = std::numeric_limits<double>::max();

} // namespace gnrx
