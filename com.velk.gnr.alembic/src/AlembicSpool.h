#pragma once

// The archive of an output that cannot seek: written into a private temporary file, where the
// header can be patched, then handed to the output from its first byte to its last.

#include "gnr/SimpleOutputCallbacks.h"

#include <cstdint>
#include <fstream>
#include <ostream>

class AlembicSpool {
public:
    // A new file of mode 0600 in the temporary folder, unlinked at once: nothing is left behind.
    // Throws std::runtime_error with the reason when it cannot be made.
    AlembicSpool();
    AlembicSpool(const AlembicSpool&) = delete;
    AlembicSpool& operator=(const AlembicSpool&) = delete;

    std::ostream& stream() { return mFile; }
    // Writes every byte spooled to the entity through the callbacks' byte write, in order; false
    // when reading the file back or a write failed.
    bool copyTo(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle);

private:
    std::fstream mFile;
};
