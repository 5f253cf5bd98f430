#include "uri/InternedString.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace gnrx::uri {

struct InternedString::Entry {
    explicit Entry(std::wstring_view v) : value(v) {}
    const std::wstring value;
    // Raised without the lock only by a holder, so it never climbs back from zero; lowered
    // without the lock only while another holder stays, and to zero only under the lock, so a
    // look-up never finds an entry on its way out.
    std::atomic<std::size_t> refs{1};
};

namespace {

struct Table {
    std::mutex mutex;
    // Keys view the entries' own strings.
    std::unordered_map<std::wstring_view, InternedString::Entry*> entries;
};

// Never destroyed: URIs held in other static objects may release their parts after this
// translation unit's statics are gone.
Table& table() {
    static Table* const instance = new Table;
    return *instance;
}

const std::wstring& emptyString() {
    static const std::wstring empty;
    return empty;
}

} // namespace

InternedString::InternedString(std::wstring_view value) {
    if (value.empty())
        return;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (auto it = t.entries.find(value); it != t.entries.end()) {
        it->second->refs.fetch_add(1, std::memory_order_relaxed);
        mEntry = it->second;
        return;
    }
    auto entry = std::make_unique<Entry>(value);
    t.entries.emplace(std::wstring_view(entry->value), entry.get());
    mEntry = entry.release();
}

InternedString::InternedString(const InternedString& other) noexcept : mEntry(other.mEntry) {
    if (mEntry != nullptr)
        mEntry->refs.fetch_add(1, std::memory_order_relaxed);
}

InternedString& InternedString::operator=(const InternedString& other) noexcept {
    if (other.mEntry != nullptr)
        other.mEntry->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    mEntry = other.mEntry;
    return *this;
}

InternedString::~InternedString() {
    release();
}

void InternedString::release() noexcept {
    if (mEntry == nullptr)
        return;
    Entry* const entry = mEntry;
    mEntry = nullptr;
    // Not the last holder: no look-up can be affected, the table's lock is not needed.
    for (std::size_t refs = entry->refs.load(std::memory_order_relaxed); refs > 1;) {
        if (entry->refs.compare_exchange_weak(refs, refs - 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
    }
    Table& t = table();
    {
        std::lock_guard lock(t.mutex);
        if (entry->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        t.entries.erase(std::wstring_view(entry->value));
    }
    delete entry;
}

const std::wstring& InternedString::get() const noexcept {
    return mEntry != nullptr ? mEntry->value : emptyString();
}

std::size_t InternedString::tableSize() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries.size();
}

} // namespace gnrx::uri
