/*
 * Maps the descriptions of the file formats to ids and back through two fixed tables. An id is the
 * position in its table, so writer and reader ids are separate ranges.
 */
#include "fbxrec/PluginRegistry.h"

#include <array>

namespace fbxrec {

namespace {

// Reordering entries changes the ids. The assertion below checks that the id constants lie inside
// the tables, not that they point at the right text.
constexpr std::array<std::string_view, 2> kWriters = {"FBX binary (*.fbx)", "FBX ascii (*.fbx)"};
constexpr std::array<std::string_view, 1> kReaders = {"FBX (*.fbx)"};
static_assert(kWriters.size() > kBinaryWriterId && kWriters.size() > kAsciiWriterId && kReaders.size() > kReaderId);

// Compares the whole text, case included; -1 means no match, and at() turns that into an empty
// view.
template <std::size_t N> int find(const std::array<std::string_view, N>& table, std::string_view description) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == description)
            return static_cast<int>(i);
    return -1;
}

template <std::size_t N> std::string_view at(const std::array<std::string_view, N>& table, int id) {
    return id >= 0 && static_cast<std::size_t>(id) < N ? table[static_cast<std::size_t>(id)] : std::string_view();
}

} // namespace

int PluginRegistry::findWriterIdByDescription(std::string_view description) {
    return find(kWriters, description);
}
int PluginRegistry::findReaderIdByDescription(std::string_view description) {
    return find(kReaders, description);
}
std::string_view PluginRegistry::writerDescription(int writerId) {
    return at(kWriters, writerId);
}
std::string_view PluginRegistry::readerDescription(int readerId) {
    return at(kReaders, readerId);
}

} // namespace fbxrec
