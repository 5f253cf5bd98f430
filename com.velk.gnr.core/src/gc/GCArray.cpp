#include "gc/GCArray.h"

#include <stdexcept>
#include <string>

namespace GC {

void checkArraySize(std::uint64_t size, std::uint64_t maximum) {
    if (size > maximum)
        throw std::runtime_error("Array size " + std::to_string(size) + " exceeds maximum size " +
                                 std::to_string(maximum));
}

} // namespace GC
