#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace core {

// The style-selector slots of one derivation. Every processor of the derivation reads and
// writes them, and the worker pool runs those processors concurrently: all access is locked.
class StyleSelectorSlots {
public:
    // Resizes the list to slot + 1 entries (new ones 0) and stores the value at the slot. The
    // caller checks the slot against its limits first.
    void set(std::size_t slot, std::int32_t value) {
        std::lock_guard lock(mMutex);
        mSlots.resize(slot + 1, 0);
        mSlots[slot] = value;
    }
    // The value at the slot; false when the list has no such slot.
    bool get(std::size_t slot, std::int32_t& value) const {
        std::lock_guard lock(mMutex);
        if (slot >= mSlots.size())
            return false;
        value = mSlots[slot];
        return true;
    }
    std::vector<std::int32_t> snapshot() const {
        std::lock_guard lock(mMutex);
        return mSlots;
    }
    void assign(std::vector<std::int32_t> slots) {
        std::lock_guard lock(mMutex);
        mSlots = std::move(slots);
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::int32_t> mSlots;
};

} // namespace core
