// The FBX scene importer over any bytes: import, then read every node's transforms and every
// mesh's normals and UVs through the model's accessors, and export the scene in both forms.
// What must hold: a scene that imports exports, and its export imports with the same node count.
#include "FuzzSupport.h"

#include "fbxrec/PluginRegistry.h"
#include "fbxrec/SceneIO.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

int readFunction(void* userData, fbxrec::ClassHint, const char*, const void*, std::size_t count) {
    *static_cast<std::size_t*>(userData) += count;
    return 1;
}

std::size_t visit(const fbxrec::Node* root) {
    std::size_t count = 0;
    std::vector<const fbxrec::Node*> stack{root};
    while (!stack.empty()) {
        const fbxrec::Node* n = stack.back();
        stack.pop_back();
        ++count;
        (void)(n->globalTransform() * n->geometricTransform());
        if (const fbxrec::Mesh* mesh = n->mesh()) {
            const auto names = mesh->uvSetNames();
            try {
                for (int p = 0; p < mesh->polygonCount(); ++p)
                    for (int k = 0; k < mesh->polygonSize(p); ++k) {
                        (void)mesh->polygonVertexNormal(p, k);
                        bool unmapped = false;
                        for (const std::string& name : names)
                            (void)mesh->polygonVertexUV(p, k, name, unmapped);
                    }
            } catch (const std::runtime_error&) {
                // An element without a direct array: the model says so by throwing.
            }
        }
        for (int i = 0; i < n->childCount(); ++i)
            stack.push_back(n->child(i));
    }
    return count;
}

bool import(const std::vector<std::uint8_t>& bytes, fbxrec::Manager& manager, fbxrec::Scene*& scene) {
    std::size_t embedded = 0;
    fbxrec::EmbeddedFileCallback callback;
    callback.registerReadFunction(&readFunction, &embedded);
    auto* importer = manager.create<fbxrec::Importer>("");
    fbxrec::MemoryStream stream(bytes);
    if (!importer->initialize(&stream))
        return false;
    importer->setEmbeddedFileCallback(&callback);
    scene = manager.create<fbxrec::Scene>("");
    return importer->importScene(scene);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fbxrec::Manager manager;
    fbxrec::Scene* scene = nullptr;
    if (!import(std::vector<std::uint8_t>(data, data + size), manager, scene))
        return 0;
    const std::size_t nodes = visit(scene->rootNode());
    for (int writer : {fbxrec::kBinaryWriterId, fbxrec::kAsciiWriterId}) {
        auto* exporter = manager.create<fbxrec::Exporter>("");
        fbxrec::MemoryStream out;
        if (!exporter->initialize(&out, nullptr, writer, nullptr) || !exporter->exportScene(scene))
            gnrfuzz::fail("an imported scene does not export: " + exporter->errorText());
        fbxrec::Manager again;
        fbxrec::Scene* back = nullptr;
        if (!import(out.bytes(), again, back))
            gnrfuzz::fail("an exported scene does not import");
        if (visit(back->rootNode()) != nodes)
            gnrfuzz::fail("an exported scene imports with another node count");
    }
    return 0;
}
