#include "rulefile/BuiltinSignatureIndex.h"

#include <atomic>
#include <cstdint>

namespace srb {

namespace {

std::atomic<int> gBuildCount{0};

// FNV-1a, fed piece by piece so that a split signature hashes like the joined one.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t fnv(std::uint64_t hash, std::string_view text) noexcept {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

} // namespace

std::size_t BuiltinSignatures::Hash::operator()(std::string_view text) const noexcept {
    return static_cast<std::size_t>(fnv(kFnvOffset, text));
}

std::size_t BuiltinSignatures::Hash::operator()(const Split& text) const noexcept {
    return static_cast<std::size_t>(fnv(fnv(kFnvOffset, text.head), text.tail));
}

bool BuiltinSignatures::Equal::operator()(const Split& a, std::string_view b) const noexcept {
    return a.head.size() + a.tail.size() == b.size() && b.starts_with(a.head) && b.substr(a.head.size()) == a.tail;
}

BuiltinSignatures::BuiltinSignatures() {
    mIds.reserve(BuiltinTable.size() + plainArraySignatures.size());
    for (BuiltinId id = 0; id < kBuiltinCount; ++id) {
        const BuiltinEntry& row = BuiltinTable[static_cast<std::size_t>(id)];
        std::string signature(row.name);
        signature += row.descriptor;
        mIds.insert_or_assign(std::move(signature), id);
    }
    // Older compilers wrote the array arguments and results of these built-ins as class-file
    // arrays; each such signature is rewritten once here to the built-in it stands for.
    for (const std::string_view plain : plainArraySignatures) {
        const std::string rewritten = constants::rewriteLegacySignature(plain);
        const auto found = mIds.find(std::string_view(rewritten));
        if (found != mIds.end())
            mIds.insert_or_assign(std::string(plain), found->second);
    }
    gBuildCount.fetch_add(1, std::memory_order_relaxed);
}

const BuiltinSignatures& BuiltinSignatures::instance() {
    // Built by the first caller; concurrent first callers wait until it is complete.
    static const BuiltinSignatures index;
    return index;
}

BuiltinId BuiltinSignatures::findId(std::string_view name, std::string_view descriptor) const noexcept {
    const auto found = mIds.find(Split{name, descriptor});
    return found == mIds.end() ? -1 : found->second;
}

int BuiltinSignatures::buildCount() noexcept {
    return gBuildCount.load(std::memory_order_relaxed);
}

} // namespace srb
