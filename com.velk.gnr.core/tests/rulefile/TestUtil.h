#pragma once

#include "rulefile/ClassInfo.h"

#include "gnrtest/ClassFileWriter.h"

#include <memory>
#include <sstream>
#include <string>

namespace srb::test {

inline std::unique_ptr<ClassInfo> readClass(const std::string& bytes) {
    std::istringstream in(bytes);
    return std::make_unique<ClassInfo>(in);
}

inline std::unique_ptr<ClassInfo> readClass(const gnrtest::ClassFileWriter& writer) {
    return readClass(writer.str());
}

template <typename T> std::string dumpText(const T& item) {
    std::ostringstream out;
    item.dump(out);
    return out.str();
}

// Pointer texts differ between platforms and runs.
inline std::string maskPointers(const std::string& text) {
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "0x") == 0 && i + 2 < text.size() && isHex(text[i + 2])) {
            i += 2;
            while (i < text.size() && isHex(text[i]))
                ++i;
            out += "PTR";
        } else {
            out += text[i++];
        }
    }
    return out;
}

// A minimal class around a pool built by `fillPool`; this class and super class are 0.
template <typename Fill> gnrtest::ClassFileWriter classWithPool(Fill fillPool) {
    gnrtest::ClassFileWriter writer;
    fillPool(writer);
    return writer;
}

} // namespace srb::test
