/*
 * Keeps a list of file extensions next to its joined text form, both built in the constructors and
 * only read by the methods here.
 */
#include "gnrx/FileExtensions.h"

#include "constants/ExtensionTables.h"

#include <algorithm>
#include <stdexcept>

namespace gnrx {

namespace {

// Every item ends with the separator, the last one too: ".a" and ".b" give ".a;.b;".
std::wstring joined(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const auto& item : items) {
        text += item;
        text += L';';
    }
    return text;
}

} // namespace

// mJoined is computed from mItems, so the class has to declare mItems first.
FileExtensions::FileExtensions(const std::wstring& extension)
    : mItems(constants::makeFileExtensionList({extension})), mJoined(joined(mItems)) {}

FileExtensions::FileExtensions(const std::vector<std::wstring>& extensions)
    : mItems(extensions), mJoined(joined(mItems)) {}

// The comparison is exact, upper and lower case included.
bool FileExtensions::contains(const std::wstring& extension) const {
    return std::find(mItems.begin(), mItems.end(), extension) != mItems.end();
}

const std::wstring& FileExtensions::item(std::size_t index) const {
    if (index >= mItems.size())
        throw std::range_error("extension list index is out of range");
    return mItems[index];
}

} // namespace gnrx
