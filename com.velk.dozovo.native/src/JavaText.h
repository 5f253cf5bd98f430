#pragma once

#include <jni.h>

#include <string>
#include <string_view>
#include <vector>

// The library's one text conversion: Java strings are read as UTF-16 and become UTF-8 once; text
// goes to Java from UTF-8 through UTF-16, never as modified UTF-8, so characters beyond U+FFFF and
// NUL cross unchanged.
namespace dozovo {

// UTF-8 of UTF-16 units; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUTF16(std::u16string_view units);

// The text of a Java string; null is "".
std::string fromJava(JNIEnv* env, jstring text);

// The elements of a Java string array; a null array has none, a null element is "".
std::vector<std::string> fromJava(JNIEnv* env, jobjectArray texts);

// A new local reference to a Java string of the text; null when the VM could not make it (its
// exception then cleared).
jstring toJava(JNIEnv* env, std::string_view text);

} // namespace dozovo
