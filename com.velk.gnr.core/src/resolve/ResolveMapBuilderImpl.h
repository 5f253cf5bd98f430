#pragma once

#include "resolve/ResolveMapEntries.h"

#include "gnr/ResolveMapBuilder.h"

#include <string>

namespace core {

// The runtime's resolve-map builder: an entry table of interned texts and a borrowed downstream
// map. No lock: one thread at a time.
class ResolveMapBuilderImpl final : public gnr::ResolveMapBuilder {
public:
    ResolveMapBuilderImpl(resolve::EntryTable entries, const gnr::ResolveMap* downstream);
    ~ResolveMapBuilderImpl() override;

    const gnr::ResolveMap* createResolveMap(gnr::Status* status) override;
    const gnr::ResolveMap* createResolveMapAndReset(gnr::Status* status) override;
    gnr::Status addEntry(const wchar_t* key, const wchar_t* uri, bool noEmbeddedExpansion) override;
    gnr::Status setDownstream(const gnr::ResolveMap* downstream) override;

    // "<ResolveMapBuilder>", the XML of the map createResolveMap would make (nothing when it
    // cannot be made), "\n</ResolveMapBuilder>"; status 0 also when truncated.
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;

    // Whether the value names a container of embedded resources: its file extension (query and
    // fragment cut off, ASCII lowered) belongs to a decoder that reads embedded resources.
    static bool namesContainer(const std::wstring& uri);

private:
    // A map over the table and the downstream map; status 1 and null for a foreign downstream.
    static const gnr::ResolveMap* createResolveMapInternal(resolve::EntryTable entries,
                                                           const gnr::ResolveMap* downstream, gnr::Status* status);
    gnr::Status expandEmbeddedResources(const std::wstring& key, const std::wstring& uri);

    resolve::EntryTable mEntries;
    const gnr::ResolveMap* mDownstream;
};

} // namespace core
