#pragma once

// Scoped temporary files and directories (removed when the last owner lets go, unless kept),
// their random names, and the operations that create and fill them from streams, byte buffers
// and runtime URIs. Every file or directory is created exclusively: an existing name, also a
// planted symlink, is never written through.

#include "common/ScopedURIStream.h"

#include "gnrx/URI.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace usd {

// The decoder's prefix of temporary files; the encoder's of its output and package folders.
inline const std::string DECODER_TEMP_PREFIX = "gnr_decoder";
inline const std::string ENCODER_TEMP_PREFIX = "gnr_encoder_usd";
inline const std::string ENCODER_PACKAGE_TEMP_PREFIX = "gnr_encoder_usdz";

} // namespace usd

class USDScopedBase {
public:
    USDScopedBase(std::filesystem::path path, std::int32_t keep) : path(std::move(path)), keep(keep) {}
    USDScopedBase(const USDScopedBase&) = delete;
    USDScopedBase& operator=(const USDScopedBase&) = delete;
    virtual ~USDScopedBase();

    std::filesystem::path path;
    std::int32_t keep; // non-zero: left in place on destruction
};

// A temporary file, removed on destruction unless kept. A failed removal is a warning.
class USDScopedFile : public USDScopedBase {
public:
    USDScopedFile(std::filesystem::path path, std::int32_t keep) : USDScopedBase(std::move(path), keep) {}
    // A fresh temporary name with the decoder's prefix and `extension` (dot included), kept until
    // writeBytes has run; nothing exists on disk yet.
    explicit USDScopedFile(const std::string& extension);
    ~USDScopedFile() override;

    // Clears the keep flag, then writes the bytes into a new file at the path;
    // std::runtime_error "Couldn't write to temporary file" when that fails.
    void writeBytes(const std::vector<std::uint8_t>& bytes);
};

// A temporary directory, removed with everything below it on destruction unless kept.
class USDScopedDir : public USDScopedBase {
public:
    USDScopedDir(std::filesystem::path path, std::int32_t keep) : USDScopedBase(std::move(path), keep) {}
    ~USDScopedDir() override;
};

// A stream opened by the stream adaptor the runtime picks for a URI, handed back to that adaptor
// on destruction.
struct USDAdaptorStream {
    std::unique_ptr<common::ScopedURIStream> opened;
    std::istream* stream = nullptr;
};

// <system temporary folder>/<prefix>_%%%%_%%%%_%%%%_%%%%<suffix>, each "%" a random hexadecimal
// digit.
std::filesystem::path makeUniqueTempPath(const std::string& prefix, const std::string& suffix);

// A new directory (mode 0700) at a fresh temporary name of the prefix; another name is tried when
// one is taken. std::filesystem::filesystem_error when it cannot be created.
std::unique_ptr<USDScopedDir> createTempDir(const std::string& prefix, std::int32_t keep);

// Writes the rest of the stream into a new file (mode 0600) at the path. An existing name is
// refused (logged, false). A failed write is logged and throws std::runtime_error; the partial
// file is removed.
bool writeStreamToNewFile(const std::filesystem::path& path, std::istream& in);
// The same for bytes; every failure is logged and gives false.
bool writeBytesToNewFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The stream in a new temporary file with the decoder's prefix and the extension; empty when the
// file could not be made.
std::shared_ptr<USDScopedFile> dumpStreamToTempFile(std::istream& in, const std::string& extension);

// The stream of the URI from its adaptor; gnrx::StatusException 8 (after the log line "Could not
// open stream for <uri>") when the adaptor gives no good stream, 17 when no adaptor handles the
// URI (common::ScopedURIStream).
USDAdaptorStream openStreamForURI(const gnrx::URIPtr& uri);

// A file URI's own file, kept; any other URI's stream in a new temporary file (empty when it
// could not be written).
std::shared_ptr<USDScopedFile> getLocalFileForURI(const gnrx::URIPtr& uri);
