#pragma once

#include "interpreter/BuiltinHandlers.h"

namespace gnrtest {

// Installs a handler for built-in Id while the object lives and puts back what was registered
// before. Tests install handlers before any processor runs; the table is not locked.
template <srb::BuiltinId Id> class ScopedBuiltinHandler {
public:
    explicit ScopedBuiltinHandler(srb::BuiltinFn<Id> handler)
        : mPrevious(srb::exchangeBuiltinSlot(Id, reinterpret_cast<srb::BuiltinSlot>(handler))) {}
    ScopedBuiltinHandler(const ScopedBuiltinHandler&) = delete;
    ScopedBuiltinHandler& operator=(const ScopedBuiltinHandler&) = delete;
    ~ScopedBuiltinHandler() { srb::exchangeBuiltinSlot(Id, mPrevious); }

private:
    srb::BuiltinSlot mPrevious;
};

// Removes the handler of a built-in while the object lives (the id then fails as not yet built).
class ScopedBuiltinRemoval {
public:
    explicit ScopedBuiltinRemoval(srb::BuiltinId id) : mId(id), mPrevious(srb::exchangeBuiltinSlot(id, nullptr)) {}
    ScopedBuiltinRemoval(const ScopedBuiltinRemoval&) = delete;
    ScopedBuiltinRemoval& operator=(const ScopedBuiltinRemoval&) = delete;
    ~ScopedBuiltinRemoval() { srb::exchangeBuiltinSlot(mId, mPrevious); }

private:
    srb::BuiltinId mId;
    srb::BuiltinSlot mPrevious;
};

} // namespace gnrtest
