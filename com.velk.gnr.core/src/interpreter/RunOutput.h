#pragma once

#include "interpreter/ShapeRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {
class Shape;
}

namespace srb {

// What one rule run emits, returned by Processor::run. Built-ins write into the processor's
// current output while the run goes on.
struct RunOutput {
    std::vector<std::unique_ptr<core::Shape>> successors;
    // Shape copies recorded for occlusion queries, by label (possibly empty).
    std::unordered_map<std::shared_ptr<const std::wstring>, std::vector<std::unique_ptr<core::Shape>>> occluders;
    bool intraOcclusionQuery = false;
    // The failure: error -1 with its message when the run ended by an exception; unknownRule when
    // the method was a placeholder of an unknown rule (nothing ran).
    std::int32_t error = 0;
    std::wstring errorMessage;
    bool unknownRule = false;
    // A successful run without successors: the shape left on top of the shape stack (null when
    // the stack was empty). shapesLeft: the entries still on the stack after that.
    std::unique_ptr<core::Shape> result;
    std::size_t shapesLeft = 0;
    core::ShapeRecord record;
    // The attributes a derivation run read, by registry index (only when reads are tracked).
    std::set<std::int32_t> readAttributes;

    bool failed() const { return error != 0; }
};

} // namespace srb
