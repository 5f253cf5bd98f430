#pragma once

#include <cstdint>

namespace core {

// The per-shape linear congruential generator: state := (4096 state + 150889) mod 714025, with
// uniform and normal draws. The single and double precision steps are part of the results.
class ShapeRandom {
public:
    static constexpr std::uint32_t DEFAULT_SEED = 1234;
    static constexpr std::uint32_t MODULUS = 714025;
    static constexpr std::uint32_t MULTIPLIER = 4096;
    static constexpr std::uint32_t INCREMENT = 150889;
    // Added to the parent's advanced state to seed a copy.
    static constexpr std::uint32_t CHILD_SEED_OFFSET = 188179;

    ShapeRandom() = default;
    // Seed and state seed mod 714025.
    explicit ShapeRandom(std::uint32_t s) { reseed(s); }

    void reseed(std::uint32_t s) {
        seed = s % modulus;
        state = seed;
        hasSpareGaussian = 0;
    }

    // Advances the state and returns it.
    std::uint32_t next() {
        state = step(state);
        return state;
    }
    // Advances the state and returns the seed of a copy derived from it: (state + 188179) mod
    // 714025.
    std::uint32_t nextChildSeed() { return (next() + CHILD_SEED_OFFSET) % MODULUS; }
    // next / (m - 1) in single precision: within [0, 1].
    float uniform();
    // A normal deviate (Marsaglia's polar method); every second call returns the spare one.
    double gaussian(double mean, double deviation);

    std::uint32_t seed = DEFAULT_SEED;
    std::uint32_t state = DEFAULT_SEED;
    std::uint32_t modulus = MODULUS;
    std::uint32_t multiplier = MULTIPLIER;
    std::uint32_t increment = INCREMENT;
    std::int32_t hasSpareGaussian = 0;
    double spareGaussian = 0.0;

private:
    // a s + c stays below 2^32 because s < m.
    std::uint32_t step(std::uint32_t s) const { return (multiplier * s + increment) % modulus; }
};

} // namespace core
