#pragma once

#include "util/base/Base64.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Ready-made rule values, angle thresholds computed once, and small lookup tables shared by
// the interpreter, the built-ins, the operations and the geometry code.
namespace constants {

// Rule string values. Shared and immutable: a consumer may keep a reference as long as it likes.
struct SharedStringValues {
    std::shared_ptr<const std::wstring> empty;
    std::shared_ptr<const std::wstring> trueText;  // "true"
    std::shared_ptr<const std::wstring> falseText; // "false"
    // Text of an empty array with fewer than two rows, one per element type.
    std::shared_ptr<const std::wstring> emptyFloatArrayText; // "(0)[]"
    std::shared_ptr<const std::wstring> emptyBoolArrayText;
    std::shared_ptr<const std::wstring> emptyStringArrayText;
    // Text of an empty array with two or more rows, one per element type.
    std::shared_ptr<const std::wstring> emptyFloatMatrixText; // "(0x0)"
    std::shared_ptr<const std::wstring> emptyBoolMatrixText;
    std::shared_ptr<const std::wstring> emptyStringMatrixText;
};
const SharedStringValues& sharedStringValues();

// The attribute store's empty default is util::emptyWideString.

// Arguments (radians) of the angle constants; single precision where the constant is.
inline constexpr float ARG_COS_0_5_DEG_F = 0.008726646f;
inline constexpr double ARG_COS_11_25_DEG = 0.19634954084936207; // pi/16
inline constexpr double ARG_COS_78_75_DEG = 1.3744467859455345;  // 7 pi/16
inline constexpr double ARG_COS_101_25_DEG = 1.7671458676442586; // 9 pi/16
inline constexpr double ARG_COS_168_75_DEG = 2.945243112740431;  // 15 pi/16
inline constexpr float ARG_COS_89_5_DEG_F = 1.5620697f;
inline constexpr float ARG_10_DEG_F = 0.17453292f;
inline constexpr float ARG_TAN_0_05_DEG_F = 0.0008726646f;
inline constexpr double ARG_SIN_2_DEG = 0.03490658503988659;

// Computed once with the platform's trigonometric functions, in the precision of each field.
struct AngleConstants {
    float cos0_5deg;    // edge-attribute lookups
    double cos11_25deg; // bounds of the direction classes of faces and edges
    double cos78_75deg;
    double cos101_25deg;
    double cos168_75deg;
    float cos89_5deg; // inner rectangle
    float sin10deg;   // edge components
    float cos10deg;
    float tan0_05deg; // mesh topology clean-up
    double sin2deg;   // roofs
    double negSin2deg;
};
const AngleConstants& angleConstants();

// Rotation computed from the sines and cosines of -1.5707964 and 0 (single precision): sends
// (x, y, z) to (x, c y - z, y + c z) with c = cos(-1.5707964f), very nearly (x, -z, y).
inline constexpr float AXIS_ROTATION_ANGLE_X = -1.5707964f;
inline constexpr float AXIS_ROTATION_ANGLE_Y = 0.0f;
using Matrix3f = std::array<std::array<float, 3>, 3>; // rows
const Matrix3f& axisRotation();

// Selectors by which the envelope operations sort their base's faces into four sides.
inline constexpr std::array<std::int32_t, 4> ENVELOPE_SIDES = {26, 29, 27, 28};

// Per-vertex 2D position column of the area-split polygons.
inline constexpr std::string_view POLYGON_POSITION_2D = "position 2D";

// Alphabet of standard Base64: the geometry library's (util/base/Base64.h), which owns it.
inline constexpr std::string_view BASE64_ALPHABET = util::BASE64_ALPHABET;

// Slots of the properties a mesh computes lazily: each hands out increasing values, starting
// at 1, under its own lock.
inline constexpr std::size_t PROPERTY_CACHE_SLOT_COUNT = 5;
struct PropertyCacheSlot {
    std::mutex mutex;
    std::uint64_t counter = 1;
};
extern std::array<PropertyCacheSlot, PROPERTY_CACHE_SLOT_COUNT> propertyCacheSlots;
// The slot's current counter value, advancing it; std::out_of_range for a slot beyond the five.
std::uint64_t takePropertyCacheValue(std::size_t slot);

} // namespace constants
