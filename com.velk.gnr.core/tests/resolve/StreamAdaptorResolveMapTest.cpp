// The default resolve of stream adaptors finds a key's URI through the resolve map.
#include "ResolveTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamAdaptorResolveMap, KeysResolveThroughTheMap) {
    core::ExtensionManagerImpl manager;
    auto* decoders = new factorytest::TestDecoderFactory(L"com.example.Table", gnr::CT_TABLE, {L".csv"});
    manager.addFactory(decoders);
    gnrx::ExtensionManager::setInstance(&manager);
    const resolvetest::MapGuard downstream(resolvetest::makeMap({{L"/P/t", L"file:/data/t.csv"}}));
    const resolvetest::MapGuard map(resolvetest::makeMap({{L"own", L"file:/data/own.txt"}}, downstream.get()));

    std::string seen;
    decoders->action = [&seen](std::istream& stream) { std::getline(stream, seen); };
    const factorytest::CountingAdaptor adaptor("a,b");
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    // "/P/t" has no extension; only its value in the map names a table decoder's file.
    adaptor.resolve(results, nullptr, L"/P/t", gnr::CT_TABLE, &resolvetest::ext(map.get()), warnings);
    EXPECT_EQ(seen, "a,b");
    // A key the map does not know is read as a URI.
    adaptor.resolve(results, nullptr, L"file:/x.csv", gnr::CT_TABLE, &resolvetest::ext(map.get()), warnings);
    EXPECT_THROW(adaptor.resolve(results, nullptr, L"own", gnr::CT_TABLE, &resolvetest::ext(map.get()), warnings),
                 std::invalid_argument);
    EXPECT_EQ(adaptor.created, 3);
    EXPECT_EQ(adaptor.destroyed, 3);
    gnrx::ExtensionManager::setInstance(nullptr);
}

} // namespace
