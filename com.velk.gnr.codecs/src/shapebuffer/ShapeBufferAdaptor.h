#pragma once

// Opens the "shp" URIs of the resolve-map provider: path "/<offset>/<size>/<name>" inside the
// shape buffer that the URI nests. The stream holds exactly those bytes.

#include "gnrx/StreamAdaptor.h"

#include <cstdint>
#include <string>

class ShapeBufferAdaptor : public gnrx::StreamAdaptor {
public:
    ShapeBufferAdaptor() = default;
    ~ShapeBufferAdaptor() override = default;

    // gnrx::StatusException 30 for a path that names no offset and size, 12 when the seek fails,
    // 11 when the bytes cannot all be read; each with its error record.
    std::istream* createStream(gnrx::URIPtr uri) const override;
    void destroyStream(std::istream* stream) const override;
};

namespace shapebuffer {

struct ResourceSlice {
    std::int32_t offset = 0;
    std::int32_t size = 0;
};

// The offset and size of a "/<offset>/<size>/<name>" path; logs the error and throws
// gnrx::StatusException 30 when the path does not name them (a negative size included).
ResourceSlice parseResourcePath(const std::wstring& path);

} // namespace shapebuffer
