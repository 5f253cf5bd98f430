#pragma once

// Delivery of the written files: block by block into the output callbacks, or packed into one
// USDZ package first.

#include "encoder/USDEncoderState.h"

#include "gnr/SimpleOutputCallbacks.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace usd {

// The size of the blocks the callbacks receive.
inline constexpr std::size_t COPY_BLOCK_SIZE = std::size_t(128) << 20;

// A copy buffer of COPY_BLOCK_SIZE bytes, allocated on first use and reused for every file.
class CopyBuffer {
public:
    std::uint8_t* get();

private:
    std::unique_ptr<std::uint8_t[]> mBytes;
};

// The file as one block named by its path relative to `baseDirectory` ("/"-separated), written in
// blocks of COPY_BLOCK_SIZE and ended by a shorter (possibly empty) one. gnrx::StatusException 11
// when the file cannot be read, the callbacks' status when they fail; each logged first.
void copyToCallbacks(gnr::SimpleOutputCallbacks& callbacks, const FileEntry& entry,
                     const std::filesystem::path& baseDirectory, CopyBuffer& buffer);
// The bytes, as copyToCallbacks writes a file holding them.
void writeToCallbacks(gnr::SimpleOutputCallbacks& callbacks, const FileEntry& entry,
                      const std::filesystem::path& baseDirectory, std::string_view bytes);

// The files, in order, as members named by their paths relative to `baseDirectory`.
// gnrx::StatusException 8 when the package cannot be created, 10 when a file cannot be added or
// the package saved; each logged first.
void writeUSDZ(const std::filesystem::path& packagePath, const std::filesystem::path& baseDirectory,
               const std::vector<FileEntry>& files);

} // namespace usd
