// Key normalisation of resolve maps: the key functions of gnrx::ResolveMap over two keys (the
// input's first line and the rest), with and without a map that holds the first key.
#include "FuzzSupport.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ResolveMap.h"

#include <exception>
#include <memory>

namespace {

template <typename Call> void guarded(Call call) {
    try {
        call();
    } catch (const std::exception&) {
    }
}

struct MapDeleter {
    void operator()(const gnr::ResolveMap* map) const {
        if (map != nullptr)
            map->destroy();
    }
};

// A map holding `key` (null when the builder refuses it).
std::unique_ptr<const gnr::ResolveMap, MapDeleter> mapOf(const std::wstring& key) {
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    if (builder == nullptr)
        return nullptr;
    builder->addEntry(key.c_str(), L"file:/fuzz/item", true);
    std::unique_ptr<const gnr::ResolveMap, MapDeleter> map(builder->createResolveMap());
    builder->destroy();
    return map;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = gnrfuzz::text(data, size);
    const std::size_t cut = text.find(L'\n');
    const std::wstring first = text.substr(0, cut);
    const std::wstring second = cut == std::wstring::npos ? std::wstring() : text.substr(cut + 1);
    using gnrx::ResolveMap;

    guarded([&] { ResolveMap::anchorEmbeddedKey(first, second); });
    guarded([&] { ResolveMap::anchorRelativeKey(nullptr, first, second); });
    guarded([&] { ResolveMap::replaceLastKeySegment(first, second); });

    const auto map = mapOf(first);
    if (map != nullptr) {
        guarded([&] { ResolveMap::anchorRelativeKey(map.get(), first, second); });
        if (const auto* extensionMap = dynamic_cast<const ResolveMap*>(map.get()))
            guarded([&] { ResolveMap::resolveKeyWithURIFallback(extensionMap, second); });
    }
    return 0;
}
