#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace toolbox {

// What a handle points at: the object that made it and its id within that object. The handle
// value is the record's address.
template <class Owner> struct HandleRecord {
    Owner* owner;
    std::uint64_t id;
};

// The live handle records of one owner type, for the whole library: a handle is read only after
// it is found here, so a disposed, forged or foreign value is refused instead of read. One lock,
// held for the lookup or change alone and never while another lock is taken: it is the innermost
// lock of the toolbox.
template <class Owner> class HandleRegistry {
public:
    using Record = HandleRecord<Owner>;

    // A new live record {owner, id}; its address is the handle.
    static std::uint64_t create(Owner* owner, std::uint64_t id) {
        auto* record = new Record{owner, id};
        const auto handle = reinterpret_cast<std::uint64_t>(record);
        State& s = state();
        try {
            std::lock_guard lock(s.mutex);
            s.live.insert(handle);
        } catch (...) {
            delete record;
            throw;
        }
        return handle;
    }

    // The owner of a live record; null for any other value.
    static Owner* ownerOf(std::uint64_t handle) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        return s.live.count(handle) != 0 ? reinterpret_cast<const Record*>(handle)->owner : nullptr;
    }

    // The id of the owner's live record; 0 (no id) for any other value.
    static std::uint64_t idOf(std::uint64_t handle, const Owner* owner) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.live.count(handle) == 0)
            return 0;
        const Record* record = reinterpret_cast<const Record*>(handle);
        return record->owner == owner ? record->id : 0;
    }

    // Frees the owner's live record of the id; false (nothing freed) when the handle names none.
    static bool release(std::uint64_t handle, const Owner* owner, std::uint64_t id) {
        State& s = state();
        Record* record = nullptr;
        {
            std::lock_guard lock(s.mutex);
            const auto it = s.live.find(handle);
            if (it == s.live.end())
                return false;
            record = reinterpret_cast<Record*>(handle);
            if (record->owner != owner || record->id != id)
                return false;
            s.live.erase(it);
        }
        delete record;
        return true;
    }

    // Frees every live record of the owner (its destructor).
    static void releaseAll(const Owner* owner) {
        State& s = state();
        std::vector<Record*> records;
        {
            std::lock_guard lock(s.mutex);
            for (auto it = s.live.begin(); it != s.live.end();) {
                Record* record = reinterpret_cast<Record*>(*it);
                if (record->owner == owner) {
                    records.push_back(record);
                    it = s.live.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (Record* record : records)
            delete record;
    }

    // Live records of the owner.
    static std::size_t liveCount(const Owner* owner) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        std::size_t n = 0;
        for (std::uint64_t handle : s.live)
            n += reinterpret_cast<const Record*>(handle)->owner == owner;
        return n;
    }

private:
    struct State {
        std::mutex mutex;
        std::unordered_set<std::uint64_t> live;
    };
    // Never destroyed: an owner deleted during the process's exit still finds it.
    static State& state() {
        static State* s = new State();
        return *s;
    }
};

} // namespace toolbox
