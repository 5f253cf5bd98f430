/*
 * Implements the attribute setter interface by turning each call into a line of text, so that a
 * test can compare a whole sequence of calls with a list of strings. Every setter formats its
 * value and passes it to one private method, which appends the line and reports success.
 */
#pragma once

#include "gnr/AttributableSetter.h"

#include <sstream>
#include <string>
#include <vector>

namespace qntest {

// Every setter call as one line: "<type> <key>=<value>", arrays as "[a,b]".
class RecordingSetter : public gnr::AttributableSetter {
public:
    ~RecordingSetter() override = default;

    // In call order, repeated keys included. Access is not locked, so each thread needs a setter
    // of its own.
    std::vector<std::wstring> calls;

    gnr::Status setBool(const wchar_t* key, bool value) override { return add(L"bool", key, value ? L"1" : L"0"); }
    gnr::Status setInt(const wchar_t* key, std::int32_t value) override {
        return add(L"int", key, std::to_wstring(value));
    }
    gnr::Status setFloat(const wchar_t* key, double value) override { return add(L"float", key, text(value)); }
    // The value must point to a terminated string, because a std::wstring is built from it.
    gnr::Status setString(const wchar_t* key, const wchar_t* value) override { return add(L"string", key, value); }
    gnr::Status setBoolArray(const wchar_t* key, const bool* values, std::size_t count) override {
        return add(L"bool[]", key, list(values, count, [](bool v) { return std::wstring(v ? L"1" : L"0"); }));
    }
    gnr::Status setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) override {
        return add(L"int[]", key, list(values, count, [](std::int32_t v) { return std::to_wstring(v); }));
    }
    gnr::Status setFloatArray(const wchar_t* key, const double* values, std::size_t count) override {
        return add(L"float[]", key, list(values, count, [](double v) { return text(v); }));
    }
    gnr::Status setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) override {
        return add(L"string[]", key, list(values, count, [](const wchar_t* v) { return std::wstring(v); }));
    }

private:
    // Default stream formatting keeps six significant digits: 0.5 gives "0.5" and NaN gives "nan".
    // Values that differ further down yield the same text.
    static std::wstring text(double v) {
        std::wostringstream out;
        out << v;
        return out.str();
    }
    // Joins the formatted elements with commas; a count of 0 gives "[]" without touching the
    // pointer. The formatter has to return a std::wstring, since the separator is a plain
    // character pointer and cannot be added to another pointer.
    template <class T, class F> static std::wstring list(const T* values, std::size_t count, F f) {
        std::wstring s = L"[";
        for (std::size_t i = 0; i < count; ++i) {
            s += (i != 0 ? L"," : L"") + f(values[i]);
        }
        return s + L"]";
    }
    // Reports OK whatever the key or value, so code under test sees no failure from this setter.
    gnr::Status add(const wchar_t* type, const wchar_t* key, const std::wstring& value) {
        calls.push_back(std::wstring(type) + L" " + key + L"=" + value);
        return gnr::STATUS_OK;
    }
};

} // namespace qntest
