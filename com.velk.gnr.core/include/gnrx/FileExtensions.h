#pragma once

#include "gnr/Export.h"

#include <cstddef>
#include <string>
#include <vector>

namespace gnrx {

// The file extensions an encoder writes or a decoder reads, each normally beginning with ".".
// The joined text is built whenever the list is set, so any number of threads may read it.
class GNR_API FileExtensions {
public:
    FileExtensions() = default;
    // One extension; std::invalid_argument unless it begins with ".".
    explicit FileExtensions(const std::wstring& extension);
    // Takes the items as they are.
    explicit FileExtensions(const std::vector<std::wstring>& extensions);
    FileExtensions(const FileExtensions&) = default;
    FileExtensions& operator=(const FileExtensions&) = default;
    FileExtensions(FileExtensions&&) noexcept = default;
    FileExtensions& operator=(FileExtensions&&) noexcept = default;
    ~FileExtensions() = default;

    // Every item followed by ";" (".a;.b;"); empty for no items.
    const std::wstring& toString() const { return mJoined; }
    // Exact, case-sensitive match.
    bool contains(const std::wstring& extension) const;
    // std::range_error "extension list index is out of range" at or beyond the size.
    const std::wstring& item(std::size_t index) const;
    const std::vector<std::wstring>& items() const { return mItems; }

private:
    std::vector<std::wstring> mItems;
    std::wstring mJoined;
};

} // namespace gnrx
