// Web scene object (.3wso) export end to end: the OBJ export bench's 1,000 initial shapes of 1,000
// triangles with UVs, each kept as a leaf, carrying the three initial-shape attributes the encoder
// requires, exported by gnr::generate into counting output callbacks. Beside it, in the same run
// and into the same callbacks, the OBJ export with all merges on (per-face normals, merged
// vertices, normals and UVs), the work the web scene encoder always does. "finish_ms" is the time
// from the first entity opened to the end of the call: the share of the encoder's finish.
// The web scene document (.3ws) export of the same shapes, compressed and plain (its "bytes" are
// the document's sizes), and its gzip step beside zlib's compress2 at level 6 on the same text.
//
//     build/release/bench/gnr_webscene_export_bench
#include "CountingExport.h"
#include "ExportBenchWorld.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrtest/OwnedObject.h"
#include "util/base/GzipCompress.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace exportbench;
using gnrtest::Owned;
using Clock = std::chrono::steady_clock;

World& theWorld() {
    static World world("webscene", "GNR_WEBSCENE_BENCH_KEEP", {"obj"});
    return world;
}

// The world's lots again, each with the web scene object encoder's mandatory attributes.
struct AttributedShapes {
    Owned<const gnr::AttributeMap> attributes;
    std::vector<Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;

    explicit AttributedShapes(const World& world) {
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        b->setString(L"/enc/layerName", L"layer");
        b->setString(L"/enc/layerUID", L"uid");
        b->setString(L"/enc/com.velk.gnr.codecs.WebSceneObjectEncoder/elevationMode", L"relativeToGround");
        b->setString(L"/enc/com.velk.gnr.codecs.WebSceneEncoder/elevationMode", L"relativeToGround");
        attributes.reset(b->createAttributeMap());
        for (int s = 0; s < SHAPES; ++s) {
            const Grid g = lot(s);
            Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
            const std::wstring name = L"lot" + std::to_wstring(s);
            builder->setAttributes(world.ruleFile.c_str(), L"Default$Lot", 1, name.c_str(), attributes.get());
            builder->setGeometry(g.vertices.data(), g.vertices.size(), g.indices.data(), g.indices.size(),
                                 g.counts.data(), g.counts.size());
            builder->setUVs(g.uvs.data(), g.uvs.size(), g.indices.data(), g.indices.size(), g.counts.data(),
                            g.counts.size(), 0);
            shapes.emplace_back(builder->createInitialShapeAndReset());
            pointers.push_back(shapes.back().get());
        }
    }
};

const AttributedShapes& theShapes() {
    static const AttributedShapes shapes(theWorld());
    return shapes;
}

void runExport(benchmark::State& state, const wchar_t* encoder, const gnr::AttributeMap* options,
               std::vector<std::uint8_t>* keep = nullptr) {
    if (!theWorld().runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    measureCountedExport(state, theShapes().pointers, encoder, options, keep);
}

void WebSceneObjectExport(benchmark::State& state) {
    theWorld(); // the runtime, before the options are validated
    const auto options = validatedOptions(L"com.velk.gnr.codecs.WebSceneObjectEncoder", {});
    runExport(state, L"com.velk.gnr.codecs.WebSceneObjectEncoder", options.get());
}
BENCHMARK(WebSceneObjectExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: OBJ with every merge on, into the same counting output.
void OBJExportAllMerges(benchmark::State& state) {
    theWorld();
    const auto options = validatedOptions(L"com.velk.gnr.codecs.OBJEncoder", [](gnr::AttributeMapBuilder& b) {
        b.setString(L"vertexNormals", L"SET_ALL");
        b.setBool(L"mergeVertices", true);
        b.setBool(L"mergeNormals", true);
        b.setBool(L"mergeTexcoords", true);
    });
    runExport(state, L"com.velk.gnr.codecs.OBJEncoder", options.get());
}
BENCHMARK(OBJExportAllMerges)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const wchar_t* const DOCUMENT_ENCODER = L"com.velk.gnr.codecs.WebSceneEncoder";

Owned<const gnr::AttributeMap> documentOptions(bool compression) {
    return validatedOptions(DOCUMENT_ENCODER, [compression](gnr::AttributeMapBuilder& b) {
        const wchar_t* uids[] = {L"uid"};
        b.setStringArray(L"layerUID", uids, 1);
        b.setBool(L"compression", compression);
    });
}

void WebSceneDocumentExport(benchmark::State& state) {
    theWorld();
    const auto options = documentOptions(true);
    runExport(state, DOCUMENT_ENCODER, options.get());
}
BENCHMARK(WebSceneDocumentExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The plain document, kept for the gzip benches.
std::vector<std::uint8_t>& plainDocument() {
    static std::vector<std::uint8_t> document;
    return document;
}

void WebSceneDocumentExportPlain(benchmark::State& state) {
    theWorld();
    const auto options = documentOptions(false);
    runExport(state, DOCUMENT_ENCODER, options.get(), &plainDocument());
}
BENCHMARK(WebSceneDocumentExportPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void GzipDocument(benchmark::State& state) {
    const std::vector<std::uint8_t>& text = plainDocument();
    if (text.empty()) {
        state.SkipWithError("run WebSceneDocumentExportPlain first");
        return;
    }
    std::vector<std::uint8_t> packed;
    for (auto _ : state) {
        util::gzipCompress(text.data(), static_cast<std::uint32_t>(text.size()), packed, 255);
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["plain_bytes"] = double(text.size());
    state.counters["packed_bytes"] = double(packed.size());
    state.SetBytesProcessed(std::int64_t(text.size()) * state.iterations());
}
BENCHMARK(GzipDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: zlib's compress2 at level 6 (a zlib stream) on the same bytes.
void Compress2Document(benchmark::State& state) {
    const std::vector<std::uint8_t>& text = plainDocument();
    if (text.empty()) {
        state.SkipWithError("run WebSceneDocumentExportPlain first");
        return;
    }
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(text.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &size, text.data(), static_cast<uLong>(text.size()), 6);
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["packed_bytes"] = double(size);
    state.SetBytesProcessed(std::int64_t(text.size()) * state.iterations());
}
BENCHMARK(Compress2Document)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
