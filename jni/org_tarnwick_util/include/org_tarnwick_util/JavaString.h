#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jni {

// UTF-16 of narrow UTF-8 text, as Java strings hold it: a 4-byte sequence becomes a surrogate
// pair, and each maximal invalid subsequence (a stray continuation byte, a truncated sequence, an
// overlong form, an encoded surrogate, a value above U+10FFFF, the bytes 0xC0, 0xC1 and 0xF5 to
// 0xFF) becomes one U+FFFD. NewStringUTF is never used: it takes modified UTF-8, and the VM
// silently garbles anything else.
inline std::u16string utf16FromUTF8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint8_t lead = byte(i);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int length = 0;
        std::uint32_t cp = 0;
        std::uint8_t low = 0x80; // range of the second byte
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0Fu;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07u;
            if (lead == 0xF0)
                low = 0x90; // overlong
            if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++next) {
            const std::uint8_t lo = k == 1 ? low : 0x80;
            const std::uint8_t hi = k == 1 ? high : 0xBF;
            if (next >= text.size() || byte(next) < lo || byte(next) > hi) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (byte(next) & 0x3Fu);
        }
        if (!complete) {
            out.push_back(u'\uFFFD'); // the bytes read so far; the offending byte starts anew
            i = next;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i = next;
    }
    return out;
}

// A Java string made from UTF-8 text (null counts as empty), as a local reference deleted with
// this object: attached native threads would otherwise keep every string they made until they
// end. get() is null when the VM could not make the string; its exception is then cleared.
class JavaString {
public:
    JavaString(JNIEnv* env, const char* utf8)
        : JavaString(env, utf8 != nullptr ? std::string_view(utf8) : std::string_view()) {}
    // Text with embedded NULs keeps them.
    JavaString(JNIEnv* env, std::string_view utf8) : mEnv(env), mString(nullptr) {
        const std::u16string text = utf16FromUTF8(utf8);
        static_assert(sizeof(jchar) == sizeof(char16_t));
        mString = env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
        if (mString == nullptr && env->ExceptionCheck()) {
            env->ExceptionClear();
        }
    }
    JavaString(const JavaString&) = delete;
    JavaString& operator=(const JavaString&) = delete;
    ~JavaString() {
        if (mString != nullptr) {
            mEnv->DeleteLocalRef(mString);
        }
    }

    jstring get() const { return mString; }

private:
    JNIEnv* mEnv;
    jstring mString;
};

} // namespace jni
