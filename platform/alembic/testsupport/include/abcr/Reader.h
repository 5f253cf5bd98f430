#pragma once
// A reader of Alembic archives in the Ogawa layout, for tests: it checks the container (magic,
// frozen byte, version, every position inside the file, no group its own ancestor), decodes the
// objects, properties and first samples, and prints the canonical dump. It never reads outside
// the bytes it is given; every fault is a std::runtime_error naming the position.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace abcr {

struct Sample {
    std::array<std::uint8_t, 16> digest{};
    std::vector<std::uint8_t> values; // the payload after the digest
    std::vector<std::uint64_t> dims;  // empty when the count follows from the size
    bool empty = true;
    std::uint64_t position = 0; // of the data block; identical samples may share one
};

struct Property {
    char kind = 'C'; // 'C' compound, 'S' scalar, 'A' array
    std::string name;
    std::string metadata;
    int pod = 0;
    int extent = 0;
    std::uint32_t samples = 0;
    Sample first;                   // sample 0 (scalars and arrays)
    std::vector<Property> children; // compounds
};

struct Object {
    std::string name;
    std::string fullName;
    std::string metadata;
    std::vector<Property> properties; // the top compound's
    std::vector<Object> children;
    std::array<std::uint8_t, 32> hashes{}; // the properties and children hashes after the headers
};

struct Archive {
    std::int32_t fileVersion = 0;
    std::int32_t libraryVersion = 0;
    std::size_t timeSamplings = 0;
    Object top;
};

// Limits of read: groups nested (objects, compounds and samples; a chain deeper than this is
// refused, not followed down the stack) and groups entered in all (those of objects, properties
// and samples, a shared group counted each time it is listed): MAX_DECODED, or one per
// DECODED_BYTES bytes of the archive for a larger one (a group takes at least 8 bytes, so an
// archive whose groups are not listed over and over stays far below it).
inline constexpr std::size_t MAX_DEPTH = 256;
inline constexpr std::size_t MAX_DECODED = 200000;
inline constexpr std::size_t DECODED_BYTES = 2;

Archive read(std::span<const std::uint8_t> bytes);
// timesamplings=<n>, then every object, its properties and its children, two spaces per level.
std::string dump(const Archive& archive);
// "<object full name>/<property path>" and the digest of its first sample, for every non-empty
// scalar or array sample, in dump order.
std::vector<std::pair<std::string, std::array<std::uint8_t, 16>>> digests(const Archive& archive);
// The positions of the first samples' data blocks, in the same order.
std::vector<std::uint64_t> samplePositions(const Archive& archive);
// The POD's name as the dumps print it ("float64_t").
std::string podName(int pod);

} // namespace abcr
