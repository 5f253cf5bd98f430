#include "ReportDecoder.h"

namespace spacenavigator {

namespace {

constexpr std::int32_t DEAD_ZONE = 5;
constexpr std::size_t TRANSLATION_SIZE = 7;  // id and three axes
constexpr std::size_t FULL_MOTION_SIZE = 13; // id and six axes
constexpr std::size_t BUTTONS_SIZE = 3;

std::int32_t axis(const std::uint8_t* bytes) {
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
    return value > -DEAD_ZONE && value < DEAD_ZONE ? 0 : value;
}

void threeAxes(const std::uint8_t* bytes, std::int32_t* out) {
    out[0] = axis(bytes);
    out[1] = axis(bytes + 2);
    out[2] = axis(bytes + 4);
}

} // namespace

void decodeReport(const std::uint8_t* report, std::size_t size, std::int32_t* event) {
    event[0] = 0;
    event[1] = 0;
    if (size == 0) {
        return;
    }
    switch (report[0]) {
    case 1:
        if (size >= TRANSLATION_SIZE) {
            threeAxes(report + 1, event);
            event[EVENT_FLAGS] |= FLAG_TRANSLATION;
        }
        if (size >= FULL_MOTION_SIZE) {
            threeAxes(report + 7, event + 3);
            event[EVENT_FLAGS] |= FLAG_ROTATION;
        }
        break;
    case 2:
        if (size >= TRANSLATION_SIZE) {
            threeAxes(report + 1, event + 3);
            event[EVENT_FLAGS] |= FLAG_ROTATION;
        }
        break;
    case 3:
        if (size >= BUTTONS_SIZE) {
            const std::int32_t b1 = report[1];
            const std::int32_t b2 = report[2];
            // Bits 1 to 8 hold b1, bits 9 to 16 and again 17 to 24 hold b2.
            event[6] = 2 * (b1 + 256 * b2 + 65536 * b2);
            event[EVENT_FLAGS] |= FLAG_BUTTONS;
        }
        break;
    default:
        break;
    }
}

} // namespace spacenavigator
