/*
 * Exposes a caller's buffer as a GDAL in-memory file for the lifetime of the object, without
 * copying the bytes.
 */
#include "textures/GDALMemoryFile.h"

#include "util/base/StringConversion.h"

// mName must stay declared before mHandle, because opening the file uses the finished name.
GDALMemoryFile::GDALMemoryFile(const std::wstring& extension, const std::uint8_t* bytes, std::size_t size)
    : mName("/vsimem/tmp_" + std::to_string(reinterpret_cast<std::uintptr_t>(bytes)) +
            util::toUTF8FromUTF16(extension)),
      mHandle(VSIFileFromMemBuffer(mName.c_str(), const_cast<GByte*>(bytes), static_cast<vsi_l_offset>(size), FALSE)) {}

GDALMemoryFile::~GDALMemoryFile() {
    if (mHandle != nullptr)
        VSIFCloseL(mHandle);
    VSIUnlink(mName.c_str());
}
