#pragma once

#include "gnrx/StreamAdaptor.h"

#include <istream>

namespace gnrx {

// Hands a stream back to its adaptor when the scope ends, also on the way out of an exception.
class StreamReturn {
public:
    StreamReturn(const StreamAdaptor& adaptor, std::istream* stream) : mAdaptor(adaptor), mStream(stream) {}
    StreamReturn(const StreamReturn&) = delete;
    StreamReturn& operator=(const StreamReturn&) = delete;
    ~StreamReturn() { mAdaptor.destroyStream(mStream); }

private:
    const StreamAdaptor& mAdaptor;
    std::istream* mStream;
};

} // namespace gnrx
