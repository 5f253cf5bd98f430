#pragma once

#include "gnrtest/ClassFileWriter.h"

#include <cstdint>

namespace srb::test {

// Pool indexes of the entries the sample class holds, for checking what was read back.
struct SampleIndexes {
    std::uint16_t thisClass, superClass, interfaceClass;
    std::uint16_t integer, floating, longInteger, middleDouble, lastDouble, unicode;
    std::uint16_t string, fieldRef, methodRef, interfaceMethodRef, nameAndType;
    std::uint16_t runName, runDescriptor;
};

// A class file that uses every pool tag, fields and methods, Code with nested tables and
// stack maps, unknown attributes and annotations with every element-value tag.
// `wellFormed` leaves out what the JDK's tools refuse or that later versions define differently:
// odd attribute lengths, parameter annotations, the Unicode tag and a Double in the last slot.
gnrtest::ClassFileWriter makeSampleClass(bool wellFormed, SampleIndexes* indexes = nullptr);

// The bytecode of the sample's method "run".
gnrtest::Bytes sampleRunCode(const SampleIndexes& indexes);

} // namespace srb::test
