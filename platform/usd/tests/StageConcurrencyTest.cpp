// Opens on two threads at once: each resolver call carries the context of the open it serves, so
// two opens never resolve through each other's context.

#include "StageTestSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace usdl;

// The folder of each open is its context; a call whose anchored path lies outside the context's
// folder is counted as a crossing.
struct Folder {
    std::string path;
    bool operator==(const Folder&) const = default;
    bool operator<(const Folder& other) const { return path < other.path; }
};
std::size_t hash_value(const Folder& folder) {
    return std::hash<std::string>()(folder.path);
}

class FolderResolver : public ArDefaultResolver {
public:
    std::string ResolveWithAssetInfo(const std::string& path, ArAssetInfo* info,
                                     const ArResolverContext& context) override {
        const Folder* folder = context.Get<Folder>();
        if (folder == nullptr || path.rfind(folder->path, 0) != 0)
            ++crossings;
        ++calls;
        return ArDefaultResolver::ResolveWithAssetInfo(path, info, context);
    }
    std::atomic<int> calls{0};
    std::atomic<int> crossings{0};
};

TEST(StageConcurrency, TwoOpensResolveThroughTheirOwnContexts) {
    const gnrtest::TempDir dir;
    for (const char* name : {"one", "two"}) {
        std::string root = "#usda 1.0\n(\n    subLayers = [@sub/s.usda@]\n)\n";
        for (int i = 0; i < 50; ++i)
            root +=
                "def \"p" + std::to_string(i) + "\" ( references = @parts/p" + std::to_string(i) + ".usda@</p> ) {}\n";
        usdtest::writeText(dir / name / "root.usda", root);
        usdtest::writeText(dir / name / "sub/s.usda", std::string("#usda 1.0\ndef \"") + name + "\" {}\n");
        for (int i = 0; i < 50; ++i)
            usdtest::writeText(dir / name / "parts" / ("p" + std::to_string(i) + ".usda"),
                               std::string("#usda 1.0\ndef \"p\" { double ") + name + " = 1 }\n");
    }
    FolderResolver resolver; // shared by both opens
    std::atomic<int> failures{0};
    auto open = [&](const std::string& name) {
        for (int round = 0; round < 5; ++round) {
            const ArResolverContext context(Folder{(dir / name).generic_string()});
            const UsdStageRefPtr stage =
                UsdStage::Open((dir / name / "root.usda").string(), context, UsdStage::LoadAll, &resolver);
            if (stage == nullptr || !stage->GetPrimAtPath(SdfPath("/" + name)).IsValid() ||
                !stage->GetPrimAtPath(SdfPath("/p49")).GetAttribute(TfToken(name)).IsValid())
                ++failures;
        }
    };
    std::thread first(open, "one");
    std::thread second(open, "two");
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(resolver.calls.load(), 500);
    EXPECT_EQ(resolver.crossings.load(), 0);
}

} // namespace
