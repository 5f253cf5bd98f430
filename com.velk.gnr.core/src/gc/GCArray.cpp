/*
 * Keeps one shared instance of each empty array and of the array holding a single 0.0, handed out
 * by reference without a new allocation, and checks array sizes against a limit.
 */
#include "gc/GCArray.h"

#include <stdexcept>
#include <string>

namespace GC {

namespace {

// Made at load, before any rule runs.
const FloatArrayPtr kEmptyFloatArray = makeArray<double>({});
const BoolArrayPtr kEmptyBoolArray = makeArray<unsigned char>({});
const StringArrayPtr kEmptyStringArray = makeArray<RuleString>({});
const FloatArrayPtr kZeroIndexArray = makeArray<double>({0.0});

} // namespace

const FloatArrayPtr& emptyFloatArray() {
    return kEmptyFloatArray;
}
const BoolArrayPtr& emptyBoolArray() {
    return kEmptyBoolArray;
}
const StringArrayPtr& emptyStringArray() {
    return kEmptyStringArray;
}
const FloatArrayPtr& zeroIndexArray() {
    return kZeroIndexArray;
}

// The maximum itself is allowed: with a limit of 10, size 10 passes and 11 throws.
void checkArraySize(std::uint64_t size, std::uint64_t maximum) {
    if (size > maximum)
        throw std::runtime_error("Array size " + std::to_string(size) + " exceeds maximum size " +
                                 std::to_string(maximum));
}

} // namespace GC
