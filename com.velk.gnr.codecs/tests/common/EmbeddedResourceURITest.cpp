#include "common/EmbeddedResourceURI.h"

#include "gnrx/URI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stored name comes back whole as the URI's path, whatever URI delimiters it holds, below
// a "/" whether or not it had one.
TEST(EmbeddedResourceURI, NamesSurviveAsThePath) {
    const gnrx::URIPtr container = gnrx::URI::create(L"file:/tmp/scene.fbx");
    ASSERT_NE(container, nullptr);
    struct Case {
        std::wstring path;
        std::wstring encoded;
        std::wstring uriPath;
    };
    const std::vector<Case> cases = {
        {L"/textures/wall.png", L"/textures/wall.png", L"/textures/wall.png"},
        {L"my wall.png", L"my%20wall.png", L"/my wall.png"},
        {L"wall#1?v=2!.png", L"wall%231%3Fv=2%21.png", L"/wall#1?v=2!.png"},
        {L"/0/16/tree#a!_0.png", L"/0/16/tree%23a%21_0.png", L"/0/16/tree#a!_0.png"},
        // getPath gives the native form of a drive-like "/C:" (without the "/").
        {L"C:/textures/a:b.png", L"C%3A/textures/a%3Ab.png", L"C:/textures/a:b.png"},
        {L"/0/4/a!b_0.png", L"/0/4/a%21b_0.png", L"/0/4/a!b_0.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(common::encodeResourcePath(c.path), c.encoded);
        const gnrx::URIPtr uri = common::embeddedResourceURI(container, L"fbx", c.path);
        ASSERT_NE(uri, nullptr);
        EXPECT_EQ(uri->getScheme(), L"fbx");
        EXPECT_EQ(uri->getPath(), c.uriPath);
        EXPECT_EQ(uri->getNestedURI()->getText(), container->getText());
    }
}

} // namespace
