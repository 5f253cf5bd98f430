// gnr::createResolveMap: URI check, provider choice and the failures of the provider step.
#include "ResolveTestSupport.h"

#include <gtest/gtest.h>

namespace {

using resolvetest::keysOf;
using resolvetest::MapGuard;

class CreateResolveMap : public testing::Test {
protected:
    resolvetest::ArchiveRuntime runtime;
    // Declared after the runtime, so it is destroyed before it.
    exttest::RecordingHandler log;
};

TEST_F(CreateResolveMap, IndexesThePackageThroughItsProvider) {
    resolvetest::world().archives[L"file:/data/pkg.tpk"] = {
        {L"/City/rules/main.srb", L"tpk:file:/data/pkg.tpk!/City/rules/main.srb"}};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const MapGuard map(gnr::createResolveMap(L"file:/data/pkg.tpk", nullptr, &status));
    ASSERT_NE(map.get(), nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(keysOf(map.get()), std::vector<std::wstring>{L"/City/rules/main.srb"});
    EXPECT_STREQ(map->getString(L"/City/rules/main.srb"), L"tpk:file:/data/pkg.tpk!/City/rules/main.srb");
}

TEST_F(CreateResolveMap, NeedsARunningRuntime) {
    // The package is known to the provider, so the runtime's state is the only thing that can make
    // the calls below fail.
    resolvetest::world().archives[L"file:/data/pkg.tpk"] = {{L"a", L"tpk:file:/data/pkg.tpk!/a"}};
    for (const runtime::State state : {runtime::State::NEW, runtime::State::SHUT_DOWN}) {
        runtime::writeState(state);
        // Starts as OK so that the failing call has to overwrite it.
        gnr::Status status = gnr::STATUS_OK;
        EXPECT_EQ(gnr::createResolveMap(L"file:/data/pkg.tpk", nullptr, &status), nullptr);
        EXPECT_EQ(status, gnr::STATUS_NOT_INITIALIZED);
        // The state is checked before the provider step: a refused call never asks for a provider.
        EXPECT_EQ(resolvetest::world().providersAsked, 0);
    }
    // The loop wrote the state directly, without starting or stopping anything, so the running
    // state is put back before the fixture is torn down.
    runtime::writeState(runtime::State::INITIALIZED);
}

TEST_F(CreateResolveMap, InvalidURIText) {
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(gnr::createResolveMap(L"my package.tpk", nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_INVALID_URI);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR),
              std::vector<std::wstring>{L"The specified rpk URI 'my package.tpk' is not valid"});
    // A null URI takes the same status as a text that does not parse.
    EXPECT_EQ(gnr::createResolveMap(nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_INVALID_URI);
}

TEST_F(CreateResolveMap, NoProviderForTheURI) {
    gnr::Status status = gnr::STATUS_OK;
    // This URI is well formed and passes the URI check, so the failure comes from the choice of a
    // provider.
    EXPECT_EQ(gnr::createResolveMap(L"file:/data/x.zip", nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_RESOLVEMAP_PROVIDER_NOT_FOUND);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR),
              (std::vector<std::wstring>{
                  L"gnr::createResolveMap failed, exception caught: 'ResolveMapProvider not found. could not find a "
                  L"resolve map provider which can handle the scheme or uri: 'file:/data/x.zip''",
                  L"Status code = 18 = ResolveMapProvider not found."}));
}

TEST_F(CreateResolveMap, ProviderFactoryOrProviderWithoutResult) {
    gnr::Status status = gnr::STATUS_OK;
    // The provider has no map for a package it does not know.
    EXPECT_EQ(gnr::createResolveMap(L"file:/data/unknown.tpk", nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    // The count shows that the URI did reach a provider, unlike in the not-initialized case.
    EXPECT_EQ(resolvetest::world().providersAsked, 1);

    // Second failure: now no provider is created at all. The caller sees the same status as for a
    // provider without a map, so only the log tells the two apart.
    runtime.provider->returnNull = true;
    EXPECT_EQ(gnr::createResolveMap(L"file:/data/unknown.tpk", nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    const std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
    // Two calls have failed but one error is logged: a provider that merely returns no map adds no
    // error line.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"gnr::createResolveMap failed, exception caught: 'Resolving URI 'file:/data/unknown.tpk': "
                         L"could not create resolve map provider 'com.example.ArchiveProvider''");
}

} // namespace
