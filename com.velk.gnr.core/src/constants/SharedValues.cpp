#include "constants/SharedValues.h"

#include <cmath>
#include <stdexcept>

namespace constants {

namespace {

std::shared_ptr<const std::wstring> share(const wchar_t* text) {
    return std::make_shared<const std::wstring>(text);
}

// Read through a volatile so the value comes from the platform's library at load, as every
// other caller of these functions would compute it, not from the compiler's own evaluation.
template <class T> T atRuntime(T value) {
    volatile T copy = value;
    return copy;
}

} // namespace

const SharedStringValues& sharedStringValues() {
    static const SharedStringValues values = {
        share(L""),      share(L"true"),  share(L"false"), share(L"(0)[]"), share(L"(0)[]"),
        share(L"(0)[]"), share(L"(0x0)"), share(L"(0x0)"), share(L"(0x0)"),
    };
    return values;
}

const AngleConstants& angleConstants() {
    static const AngleConstants angles = [] {
        AngleConstants a{};
        a.cos0_5deg = std::cos(atRuntime(ARG_COS_0_5_DEG_F));
        a.cos11_25deg = std::cos(atRuntime(ARG_COS_11_25_DEG));
        a.cos78_75deg = std::cos(atRuntime(ARG_COS_78_75_DEG));
        a.cos101_25deg = std::cos(atRuntime(ARG_COS_101_25_DEG));
        a.cos168_75deg = std::cos(atRuntime(ARG_COS_168_75_DEG));
        a.cos89_5deg = std::cos(atRuntime(ARG_COS_89_5_DEG_F));
        a.sin10deg = std::sin(atRuntime(ARG_10_DEG_F));
        a.cos10deg = std::cos(atRuntime(ARG_10_DEG_F));
        a.tan0_05deg = std::tan(atRuntime(ARG_TAN_0_05_DEG_F));
        a.sin2deg = std::sin(atRuntime(ARG_SIN_2_DEG));
        a.negSin2deg = -a.sin2deg;
        return a;
    }();
    return angles;
}

const Matrix3f& axisRotation() {
    static const Matrix3f rotation = [] {
        const float sx = std::sin(atRuntime(AXIS_ROTATION_ANGLE_X));
        const float cx = std::cos(atRuntime(AXIS_ROTATION_ANGLE_X));
        const float sy = std::sin(atRuntime(AXIS_ROTATION_ANGLE_Y));
        const float cy = std::cos(atRuntime(AXIS_ROTATION_ANGLE_Y));
        // Rows of (Ry(y) Rx(x)) transposed.
        return Matrix3f{{
            {cy, 0.0f, -sy},
            {sx * sy, cx, sx * cy},
            {cx * sy, -sx, cx * cy},
        }};
    }();
    return rotation;
}

constinit std::array<PropertyCacheSlot, PROPERTY_CACHE_SLOT_COUNT> propertyCacheSlots{};

std::uint64_t takePropertyCacheValue(std::size_t slot) {
    if (slot >= propertyCacheSlots.size()) {
        throw std::out_of_range("property cache slot out of range");
    }
    PropertyCacheSlot& s = propertyCacheSlots[slot];
    std::lock_guard lock(s.mutex);
    return s.counter++;
}

namespace {
// Everything exists from load, created in this order and destroyed in reverse.
[[maybe_unused]] const bool kCreated = (sharedStringValues(), angleConstants(), axisRotation(), true);
} // namespace

} // namespace constants
