#include "shape/ShapeRandom.h"

#include <cmath>

namespace core {

float ShapeRandom::uniform() {
    return static_cast<float>(next()) / static_cast<float>(modulus - 1);
}

double ShapeRandom::gaussian(double mean, double deviation) {
    if (hasSpareGaussian == 1) {
        hasSpareGaussian = 0;
        return deviation * spareGaussian + mean;
    }
    const float range = static_cast<float>(modulus - 1);
    float x = 0.0f;
    float y = 0.0f;
    float g = 0.0f;
    do {
        // A rejected pair still advances the state: the next pair starts from s2.
        const std::uint32_t s1 = step(state);
        const std::uint32_t s2 = step(s1);
        state = s2;
        x = static_cast<float>(s2) * 2.0f / range - 1.0f;
        y = static_cast<float>(s1) * 2.0f / range - 1.0f;
        g = x * x + y * y;
    } while (!(g > 0.0f && g < 1.0f));
    const auto f = static_cast<float>(std::sqrt(-2.0 * static_cast<double>(std::log(g)) / static_cast<double>(g)));
    // The spare is the single-precision product, as scatter's draws expect.
    spareGaussian = static_cast<double>(f * y);
    hasSpareGaussian = 1;
    return static_cast<double>(x) * deviation * static_cast<double>(f) + mean;
}

} // namespace core
