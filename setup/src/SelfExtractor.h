#pragma once

#include "setupruntime/Overlay.h"

#include <cstdint>
#include <string>

// The self-extractor's start: the overlay, the private runtime folder, the runtime archive, the
// hand-over to the setup runtime, the clean-up and the exit code.
namespace setup {

// Start-up error codes (the exit code is the negated code).
inline constexpr int CODE_TEMPORARY_FOLDER = 1;
inline constexpr int CODE_RUNTIME = 2;
inline constexpr int CODE_CORRUPT = 3;
// The code the "Unexpected error in script" box names for a C++ exception.
inline constexpr unsigned SCRIPT_EXCEPTION_CODE = 0xE06D7363;

// Gives the script result, or else 0 or the negated start-up code.
int RunSelfExtractor(void* instance);
// The process exit status of a RunSelfExtractor result: reduced to 0..255 (-1 gives 255).
int exitStatus(int result);

bool ReadOverlayHeader(int fd, setupruntime::OverlayHeader& header);
// The file offset of the runtime archive's signature header, searched from header.searchStart()
// up to header.dataEnd() in a 32 KiB window with 32 bytes of overlap.
bool FindRuntimeArchive(int fd, const setupruntime::OverlayHeader& header, std::uint64_t& position);
// Extracts the runtime archive at `position` into `folder` (ending with "/"); 0 or the start-up
// code: CODE_CORRUPT when the archive cannot be opened, CODE_RUNTIME for a refused name or entry,
// a second item of one name, a data or CRC error or a failed write.
int ExtractRuntime(int fd, std::uint64_t position, const setupruntime::OverlayHeader& header,
                   const std::u16string& folder);
// Removes the folder and everything in it, never following a link; folders are made writable
// before they are emptied. Gives 0 or the first errno.
int DeleteFolderTree(const std::u16string& folder);

// The program's own message box (the runtime is not loaded): on the standard error stream.
void ShowFatalError(int code);

} // namespace setup
