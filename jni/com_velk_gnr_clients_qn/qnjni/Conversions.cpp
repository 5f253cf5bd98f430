/*
 * Copies text and numbers between Java arrays and C++ values. The functions that create an array
 * all end in newFilled, which picks the matching JNI calls through ArrayTraits and reports failure
 * as null. Text passes through UTF-16 code units in both directions, since a Java char is one such
 * unit while a wide character may need two.
 */
#include "qnjni/Conversions.h"

#include "qnjni/JNIHelper.h"

#include "util/base/UTF16.h"

#include <cwchar>

namespace qnjni {

namespace {

// On a failed allocation the Java exception is printed and cleared, so the caller has to test for
// null and will find nothing pending.
template <class T>
typename ArrayTraits<T>::JavaArray newFilled(const typename ArrayTraits<T>::Java* values, jsize count) {
    JNIEnv* e = env();
    if (e == nullptr) {
        return nullptr;
    }
    auto array = ArrayTraits<T>::make(e, count);
    if (array == nullptr) {
        detail::JNIBase::handleExceptions();
        return nullptr;
    }
    // values may be null when count is 0, as the data of an empty vector can be.
    if (count != 0) {
        ArrayTraits<T>::fill(e, array, count, values);
    }
    return array;
}

} // namespace

std::wstring wstringFromCharArray(jcharArray array) {
    const Array<unsigned short> units(array, FREE_WITHOUT_COPY, NOT_OWNED);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    return util::fromUTF16Units(
        std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), static_cast<std::size_t>(units.size())));
}

jcharArray charArrayFromWString(const wchar_t* text) {
    std::vector<jchar> units;
    // A null text gives an empty array, not a null one.
    if (text != nullptr) {
        codeUnitsFromWString(std::wstring(text, std::wcslen(text)), units);
    }
    return charArrayFromUnits(units.data(), static_cast<jsize>(units.size()));
}

jcharArray charArrayFromUnits(const jchar* units, jsize count) {
    return newFilled<unsigned short>(units, count);
}

std::size_t codeUnitsFromWString(const std::wstring& text, std::vector<jchar>& units) {
    const std::size_t before = units.size();
    // Only a lower bound: a character above U+FFFF adds two units, and the vector then grows as
    // needed.
    units.reserve(before + text.size());
    util::forEachUTF16Unit(text, [&units](char16_t u) { units.push_back(u); });
    // Counts only what this call added: 3 units appended to 5 return 3.
    return units.size() - before;
}

jbyteArray byteArrayFromValues(const jbyte* values, jsize count) {
    return newFilled<unsigned char>(values, count);
}
jintArray intArrayFromValues(const jint* values, jsize count) {
    return newFilled<int>(values, count);
}
jfloatArray floatArrayFromValues(const jfloat* values, jsize count) {
    return newFilled<float>(values, count);
}
jdoubleArray doubleArrayFromValues(const jdouble* values, jsize count) {
    return newFilled<double>(values, count);
}

} // namespace qnjni
