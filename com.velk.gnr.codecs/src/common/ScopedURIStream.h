#pragma once

// An input stream opened for a URI through the stream adaptor the runtime picks for it, handed
// back to that adaptor when the scope ends.

#include "gnrx/StreamAdaptor.h"
#include "gnrx/URI.h"

#include <istream>
#include <memory>

namespace common {

class ScopedURIStream {
public:
    // No adaptor for the URI: gnrx::StatusException 17 with the manager's text. A missing or
    // failed stream: one error record, the stream handed back, gnrx::StatusException 8. No
    // running runtime: gnrx::StatusException 34. The adaptor's own failures are status
    // exceptions (the manager's adaptors fail only so).
    explicit ScopedURIStream(const gnrx::URIPtr& uri);
    ~ScopedURIStream();
    ScopedURIStream(const ScopedURIStream&) = delete;
    ScopedURIStream& operator=(const ScopedURIStream&) = delete;

    // Valid until the holder is destroyed.
    std::istream& stream() const { return *mStream; }

private:
    std::shared_ptr<gnrx::StreamAdaptor> mAdaptor;
    std::istream* mStream = nullptr;
};

} // namespace common
