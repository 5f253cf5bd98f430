#pragma once

#include "gnr/Annotation.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

// The shared writers with which API objects write their XML entries. Keys and values are wide
// and written as UTF-8; every key and text value goes through escapeXML exactly once, here.
namespace util {

// The name of an annotation argument type in XML: "void", "bool", "float", "str", "bool_array",
// "float_array", "str_array"; "?" for every other value.
const char* annotationTypeName(gnr::AnnotationArgumentType type);

// Replaces & " ' < > by their entities; everything else is copied unchanged.
std::wstring escapeXML(const wchar_t* text);

// The float text form of the XML entries: fixed notation for zero and magnitudes in
// [0.001, 100000), scientific otherwise; up to 16 fraction digits, trailing zeros removed
// ("1.0", "2.5", "1.0e05", "2.5e-04"); "nan", "inf", "-inf".
std::string floatToXMLText(double value);

// "\n\t<name>value</name>"
std::ostream& xmlWriteElement(std::ostream& out, const char* name, const wchar_t* value);
// "\n\t<name>0x" + 16 upper-case hex digits + "</name>"
std::ostream& xmlWritePointer(std::ostream& out, const char* name, const void* pointer);

// "\n\t<attribute key="k" value="v" type="t"/>"
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, bool value);
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, std::int32_t value);
std::ostream& xmlWriteAttribute(std::ostream& out, std::int64_t handle); // key "handle"
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, double value);
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const wchar_t* value);

// "\n\t<attribute key="k" type="t_array"><item>v</item>...</attribute>"
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const bool* values, std::size_t count);
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const std::int32_t* values, std::size_t count);
// key "persistentIds"
std::ostream& xmlWriteAttribute(std::ostream& out, const std::int64_t* values, std::size_t count);
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const double* values, std::size_t count);
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const wchar_t* const* values, std::size_t count);

} // namespace util
