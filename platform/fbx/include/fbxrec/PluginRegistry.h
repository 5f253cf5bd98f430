#pragma once

// The reader and writer ids by which callers name a file form, found by description.

#include <string_view>

namespace fbxrec {

inline constexpr int kBinaryWriterId = 0;
inline constexpr int kAsciiWriterId = 1;
inline constexpr int kReaderId = 0;

class PluginRegistry {
public:
    // "FBX binary (*.fbx)" and "FBX ascii (*.fbx)"; -1 for any other description.
    static int findWriterIdByDescription(std::string_view description);
    // "FBX (*.fbx)"; -1 for any other description.
    static int findReaderIdByDescription(std::string_view description);
    // The description of an id, empty for an unknown one.
    static std::string_view writerDescription(int writerId);
    static std::string_view readerDescription(int readerId);
};

} // namespace fbxrec
