// Worker threads create extensions through one manager at the same time; the manager and the
// built-in memory adaptor only read shared state.
#include "FactoryTestSupport.h"

#include "extension/ExtensionManagerImpl.h"
#include "extension/MemoryAdaptor.h"

#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <iterator>
#include <thread>

namespace {

TEST(ExtensionManagerConcurrency, CreateOperationsRunTogether) {
    core::ExtensionManagerImpl manager;
    manager.addFactory(new core::MemoryAdaptorFactory());
    manager.addFactory(new factorytest::TestDecoderFactory(L"com.example.Table", gnr::CT_TABLE, {L".csv"}));
    manager.addFactory(new factorytest::TestEncoderFactory(L"com.example.Encoder", {L"opt"}));
    // Registration changes the manager and has to be complete before the first thread starts; the
    // workers then only create from it.
    manager.addExtensionLibraries(nullptr, 0);
    const gnr::AttributeMap* options = factorytest::options({L"opt"});

    std::array<char, 256> block{};
    // Bytes equal their own index, so the 256 values are distinct and a wrong offset shows up at
    // once.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i);
    // The fragment selects 20 bytes from offset 10, the values 10 to 29.
    const gnrx::URIPtr uri = gnrx::URIUtils::addFragment(
        gnrx::URIUtils::createMemoryURI(block.data(), block.size(), L".csv"), L"off=10&len=20");

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto adaptor = manager.createStreamAdaptor(uri);
                std::istream* stream = adaptor->createStream(uri);
                // The extra parentheses keep this from being parsed as a function declaration.
                const std::string bytes((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
                // The stream goes back to the adaptor that made it, while the shared pointer still
                // keeps that adaptor alive.
                adaptor->destroyStream(stream);
                if (bytes != std::string(block.data() + 10, 20))
                    ++failures;
                if (manager.createDecoder(gnr::CT_TABLE, uri) == nullptr)
                    ++failures;
                if (manager.createEncoder(L"com.example.Encoder", options, nullptr) == nullptr)
                    ++failures;
            }
        });
    }
    // The workers hold references to locals, so they must end before options is destroyed and the
    // other locals go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    options->destroy();
}

} // namespace
