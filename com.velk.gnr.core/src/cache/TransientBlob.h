#pragma once

namespace core {

// Base of every transient blob the runtime files in a gnr::Cache. The cache sees blobs as
// untyped pointers to this base and deletes them only through its virtual destructor
// (gnr::Cache::deleteTransientBlob), so a blob frees what its own library allocated.
class TransientBlob {
public:
    TransientBlob() = default;
    TransientBlob(const TransientBlob&) = delete;
    TransientBlob& operator=(const TransientBlob&) = delete;
    virtual ~TransientBlob() = default;

    // The untyped pointer handed to a cache, and the way back.
    void* asBlob() { return this; }
    static TransientBlob* fromBlob(void* blob) { return static_cast<TransientBlob*>(blob); }
};

} // namespace core
