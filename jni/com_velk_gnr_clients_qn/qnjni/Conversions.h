#pragma once

// Conversions between Java arrays and the runtime's types. Wide strings hold code points: a
// surrogate pair of a char[] becomes one wchar_t, a character above U+FFFF two units back, and a
// lone surrogate stays a unit of its own, so a text comes back unchanged.

#include <jni.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qnjni {

// The wide string of exactly the array's code units, embedded NULs included.
std::wstring wstringFromCharArray(jcharArray array);
// A new char[] of the text up to its first NUL, or null when the VM cannot allocate it.
jcharArray charArrayFromWString(const wchar_t* text);
// A new char[] of the count units.
jcharArray charArrayFromUnits(const jchar* units, jsize count);
// Appends the string's code units to `units` and returns their number.
std::size_t codeUnitsFromWString(const std::wstring& text, std::vector<jchar>& units);

jbyteArray byteArrayFromValues(const jbyte* values, jsize count);
jintArray intArrayFromValues(const jint* values, jsize count);
jfloatArray floatArrayFromValues(const jfloat* values, jsize count);
jdoubleArray doubleArrayFromValues(const jdouble* values, jsize count);

// Holds a runtime object and destroys it (destroy()) with the holder.
template <class T> class GNRObjectDestroyer {
public:
    explicit GNRObjectDestroyer(T* object = nullptr) : mObject(object) {}
    GNRObjectDestroyer(const GNRObjectDestroyer&) = delete;
    GNRObjectDestroyer& operator=(const GNRObjectDestroyer&) = delete;
    ~GNRObjectDestroyer() {
        if (mObject != nullptr) {
            mObject->destroy();
        }
    }
    T* get() const { return mObject; }
    T* operator->() const { return mObject; }

private:
    T* mObject;
};

// Holders shared by several owners.
template <class T> using SharedGNRObject = std::shared_ptr<GNRObjectDestroyer<T>>;
template <class T> SharedGNRObject<T> shareGNRObject(T* object) {
    return std::make_shared<GNRObjectDestroyer<T>>(object);
}

} // namespace qnjni
