#pragma once

// A GDAL in-memory file ("/vsimem/") over bytes the caller keeps alive; GDAL never owns them.

#include <cpl_vsi.h>

#include <cstddef>
#include <cstdint>
#include <string>

class GDALMemoryFile {
public:
    // Named "/vsimem/tmp_" + the address of the first byte + the extension (UTF-8, with its
    // dot): files that live at the same time have different buffers, hence different names.
    GDALMemoryFile(const std::wstring& extension, const std::uint8_t* bytes, std::size_t size);
    GDALMemoryFile(const GDALMemoryFile&) = delete;
    GDALMemoryFile& operator=(const GDALMemoryFile&) = delete;
    // Closes the handle and removes the name.
    virtual ~GDALMemoryFile();

    const std::string& name() const { return mName; }

private:
    std::string mName;
    VSILFILE* mHandle;
};
