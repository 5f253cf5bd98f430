// Key search of resolve maps: a query (first line of the input) and a project name (second line)
// over the keys of the remaining lines, held by a map and its downstream map. Each query runs
// twice: computed, then answered from the map's cache.
#include "FuzzSupport.h"

#include "gnr/ResolveMapBuilder.h"

#include <array>
#include <exception>
#include <memory>

namespace {

constexpr std::size_t MAX_KEYS = 64;

struct MapDeleter {
    void operator()(const gnr::ResolveMap* map) const {
        if (map != nullptr)
            map->destroy();
    }
};
using MapPtr = std::unique_ptr<const gnr::ResolveMap, MapDeleter>;

MapPtr build(const std::vector<std::wstring>& keys, std::size_t begin, std::size_t end,
             const gnr::ResolveMap* downstream) {
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    if (builder == nullptr)
        return nullptr;
    if (downstream != nullptr)
        builder->setDownstream(downstream);
    for (std::size_t i = begin; i < end; ++i)
        builder->addEntry(keys[i].c_str(), L"file:/fuzz/item", true);
    MapPtr map(builder->createResolveMap());
    builder->destroy();
    return map;
}

void search(const gnr::ResolveMap& map, const std::wstring& project, const std::wstring& query) {
    std::array<wchar_t, 256> buffer{};
    std::size_t capacity = buffer.size();
    gnr::Status status = gnr::STATUS_OK;
    map.searchKey(project.c_str(), query.c_str(), buffer.data(), &capacity, &status);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::wstring> lines = gnrfuzz::lines(gnrfuzz::text(data, size));
    const std::wstring query = lines[0];
    const std::wstring project = lines.size() > 1 ? lines[1] : std::wstring();
    std::vector<std::wstring> keys(lines.begin() + std::min<std::size_t>(lines.size(), 2), lines.end());
    if (keys.size() > MAX_KEYS)
        keys.resize(MAX_KEYS);

    const std::size_t half = keys.size() / 2;
    const MapPtr downstream = build(keys, 0, half, nullptr);
    const MapPtr map = build(keys, half, keys.size(), downstream.get());
    if (map == nullptr)
        return 0;
    search(*map, project, query);
    search(*map, project, query);
    return 0;
}
