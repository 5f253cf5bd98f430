#include "util/polygon/Rect2f.h"

namespace util {

namespace {

constexpr float T = 8e-4f;

// x where the line through p and q crosses y = c.
float xAtY(const Vector2f& p, const Vector2f& q, float c) {
    return p.x + (c - p.y) * (q.x - p.x) / (q.y - p.y);
}

// y where the line through p and q crosses x = c.
float yAtX(const Vector2f& p, const Vector2f& q, float c) {
    return p.y + (c - p.x) * (q.y - p.y) / (q.x - p.x);
}

bool codesAre(std::uint8_t a, std::uint8_t b, std::uint8_t first, std::uint8_t second) {
    return (a == first && b == second) || (a == second && b == first);
}

} // namespace

std::uint8_t Rect2f::getRegionCode(const Vector2f& p, float tolerance) const {
    std::uint8_t code = 0;
    if (minY >= p.y - tolerance)
        code |= BELOW;
    if (maxX <= p.x + tolerance)
        code |= RIGHT;
    if (maxY <= p.y + tolerance)
        code |= ABOVE;
    if (minX >= p.x - tolerance)
        code |= LEFT;
    return code;
}

bool Rect2f::isSegmentClear(const Vector2f& p, const Vector2f& q, std::uint8_t a, std::uint8_t b) const {
    if (a == 0 || b == 0)
        return false;
    if ((a & b) != 0)
        return true;
    const auto xFlags = [this](float x) {
        return std::uint8_t((x + T >= maxX ? RIGHT : 0) | (minX >= x - T ? LEFT : 0));
    };
    const auto yFlags = [this](float y) {
        return std::uint8_t((minY >= y - T ? BELOW : 0) | (y + T >= maxY ? ABOVE : 0));
    };
    if (codesAre(a, b, LEFT | ABOVE, RIGHT | BELOW) || codesAre(a, b, LEFT | BELOW, RIGHT | ABOVE)) {
        // Across the rectangle diagonally: clear when the line passes beyond the top side and
        // beyond the near vertical side, but not at the top corner between them.
        const bool leftTop = codesAre(a, b, LEFT | ABOVE, RIGHT | BELOW);
        const std::uint8_t xCode = xFlags(xAtY(p, q, maxY));
        if (xCode == 0)
            return false;
        const std::uint8_t yCode = yFlags(yAtX(p, q, leftTop ? minX : maxX));
        if (yCode == 0)
            return false;
        const std::uint8_t corner = leftTop ? (LEFT | ABOVE) : (RIGHT | ABOVE);
        return (xCode | yCode) != corner;
    }
    if (a == 4 * b || b == 4 * a)
        return false;
    if (a == ABOVE || b == ABOVE)
        return xFlags(xAtY(p, q, maxY)) != 0;
    if (a == BELOW || b == BELOW)
        return xFlags(xAtY(p, q, minY)) != 0;
    if (a == RIGHT || b == RIGHT)
        return yFlags(yAtX(p, q, maxX)) != 0;
    if (a == LEFT || b == LEFT)
        return yFlags(yAtX(p, q, minX)) != 0;
    return true;
}

} // namespace util
