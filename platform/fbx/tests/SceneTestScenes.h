/*
 * Builds a small box mesh and carries scenes through a write and read cycle held entirely in
 * memory. A scene goes to bytes through an exporter on its own manager, and the bytes come back as
 * a scene on a fresh manager, so nothing is shared between the two sides. Failures to open or
 * write surface as exceptions carrying the library's text, which lets tests call these helpers
 * without checking results.
 */
#pragma once

// Scenes the scene-model tests build, export and import.

#include "FbxTestSupport.h"

#include "fbxrec/PluginRegistry.h"
#include "fbxrec/Scene.h"
#include "fbxrec/SceneIO.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace fbxtest {

// A box of edge lengths 1, 2, 3 from the origin: 8 points, 6 quads.
inline void fillBox(fbxrec::Mesh& mesh) {
    // Points 0 to 3 ring the z = 0 face and point i + 4 lies directly above point i, which the
    // quads below rely on.
    const double p[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
    mesh.initControlPoints(8);
    for (int i = 0; i < 8; ++i)
        mesh.controlPoints()[static_cast<std::size_t>(i)] = {p[i][0], p[i][1], p[i][2], 1.0};
    // Corners run counter-clockwise seen from outside: {0, 3, 2, 1} gives a normal along -z, {4,
    // 5, 6, 7} one along +z.
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& q : quads) {
        mesh.beginPolygon();
        for (int v : q)
            mesh.addPolygon(v);
        mesh.endPolygon();
    }
    // The material element is attached to layer 0, so that layer has to exist first; a mesh that
    // already has layers keeps them.
    if (mesh.layerCount() == 0)
        mesh.createLayer();
    auto* material = mesh.createElement<fbxrec::LayerElementMaterial>("");
    material->setMappingMode(fbxrec::MappingMode::AllSame);
    material->setReferenceMode(fbxrec::ReferenceMode::IndexToDirect);
    // With AllSame mapping this single index serves all six quads.
    material->indexArray().add(0);
    mesh.layer(0)->setMaterials(material);
}

struct OwnedScene {
    // Must stay declared before the scene: members initialise in declaration order and the scene
    // is created from this manager. Moving the struct hands over the same Manager object, so the
    // raw pointer stays good.
    std::unique_ptr<fbxrec::Manager> manager = std::make_unique<fbxrec::Manager>();
    fbxrec::Scene* scene = manager->create<fbxrec::Scene>("scene");
};

// Exports through a memory stream; throws with the exporter's text on failure.
inline Bytes exportToBytes(const fbxrec::Scene& scene, int writerId, bool embed = false) {
    fbxrec::Manager& m = scene.manager();
    auto* settings = m.create<fbxrec::IOSettings>("IOSRoot");
    settings->setBoolProp(fbxrec::kEmbeddedPath, embed);
    auto* exporter = m.create<fbxrec::Exporter>("");
    fbxrec::MemoryStream stream;
    char name[] = "scene.fbx";
    // The export runs only if initialize succeeded, and either failure ends in the same throw.
    if (!exporter->initialize(&stream, name, writerId, settings) || !exporter->exportScene(&scene))
        throw std::runtime_error(exporter->errorText());
    return stream.bytes();
}

inline OwnedScene importFromBytes(const Bytes& bytes, const fbxrec::EmbeddedFileCallback* callback = nullptr) {
    OwnedScene out;
    auto* importer = out.manager->create<fbxrec::Importer>("");
    fbxrec::MemoryStream stream(bytes);
    if (!importer->initialize(&stream, -1, nullptr))
        throw std::runtime_error(importer->statusText());
    importer->setEmbeddedFileCallback(callback);
    importer->importScene(out.scene);
    return out;
}

// The first node of that name below `from`, depth first.
inline fbxrec::Node* findNode(fbxrec::Node* from, const std::string& name) {
    // The starting node is tested too, so it can be the result. With duplicate names a match deep
    // under the first child wins over a later sibling.
    if (from->name() == name)
        return from;
    for (int i = 0; i < from->childCount(); ++i)
        if (auto* n = findNode(from->child(i), name))
            return n;
    return nullptr;
}

} // namespace fbxtest
