#pragma once

#include <cstdint>

namespace GC {

// An array value of the rule language: its data and a row count.
template <class T> class Array;

// std::runtime_error "Array size N exceeds maximum size M" when size is above maximum.
void checkArraySize(std::uint64_t size, std::uint64_t maximum);

} // namespace GC
