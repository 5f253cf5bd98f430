#pragma once

#include "gnrx/StreamAdaptor.h"

#include <istream>

// Opens files of the file system named by "file" and "unc" URIs.
class FileSystemAdaptor final : public gnrx::StreamAdaptor {
public:
    // A binary file stream. A path that does not exist (and every UNC path, which cannot be
    // opened here) throws std::invalid_argument "URI does not represent an existing file: <path>".
    // Anything that exists but is no regular file, or fails to open, gives a stream in its failed
    // state. A composite URI (an entry inside a container) throws std::invalid_argument "A
    // composite URI does not name a file: <uri>", a path with a NUL character "Path with a NUL
    // character refused: '<path>'".
    std::istream* createStream(gnrx::URIPtr uri) const override;
    void destroyStream(std::istream* stream) const override;
};
