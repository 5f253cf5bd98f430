#include "gnrx/DebugUtils.h"

#include "gnrx/Reports.h"

namespace gnrx::DebugUtils {

namespace {

template <class T> void writeValue(std::wostream& out, const T& value) {
    out << value;
}

void writeValue(std::wostream& out, const std::shared_ptr<const std::wstring>& value) {
    if (value)
        out << *value;
}

template <class List> void writeList(std::wostream& out, const wchar_t* heading, const List& list) {
    if (list.empty())
        return;
    out << heading << L"[";
    for (const auto& [key, value] : list) {
        out << L" (";
        if (key)
            out << *key;
        out << L" = ";
        writeValue(out, value);
        out << L") ";
    }
    out << L"]\n";
}

} // namespace

std::wostream& operator<<(std::wostream& out, const std::shared_ptr<Reports>& reports) {
    out << L"reports {\n";
    if (reports) {
        writeList(out, L"   bools  : ", reports->bools);
        writeList(out, L"   floats : ", reports->floats);
        writeList(out, L"   strings: ", reports->strings);
    }
    out << L"}";
    return out;
}

} // namespace gnrx::DebugUtils
