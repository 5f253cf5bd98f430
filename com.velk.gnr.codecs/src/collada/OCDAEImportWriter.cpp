/*
 * Turns the parser's callbacks into tables keyed by id, and those tables into placed meshes with
 * materials. The callbacks act only in their own pass: `pass` must be 0 while the tables and the
 * asset transform are gathered, then 1 while geometries, effects and the scene are read. The scene
 * walk stores ids and world matrices, so a geometry may arrive before or after the scene that
 * places it. Once both passes are done, buildGeometry joins instances, geometries, materials and
 * effects. Exceptions held back by guarded wait in mFailure for rethrowFailure, while lesser
 * problems collect in `warnings`.
 */
#include "collada/OCDAEImportWriter.h"

#include "gnrx/GeometryBuilder.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"

#include "util/base/StringConversion.h"

#include <COLLADAFWEffect.h>
#include <COLLADAFWFileInfo.h>
#include <COLLADAFWGeometry.h>
#include <COLLADAFWInstanceGeometry.h>
#include <COLLADAFWInstanceNode.h>
#include <COLLADAFWInstanceVisualScene.h>
#include <COLLADAFWLibraryNodes.h>
#include <COLLADAFWMaterial.h>
#include <COLLADAFWScene.h>
#include <COLLADAFWVisualScene.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace collada {

namespace {

// Runs one callback; an exception is kept for the decoder instead of leaving through the parser.
template <typename F> bool guarded(std::exception_ptr& failure, F&& f) {
    // After one failure, later guarded callbacks do no work and return false, so the first
    // exception is the one that gets kept.
    if (failure)
        return false;
    try {
        return f();
    } catch (...) {
        failure = std::current_exception();
        return false;
    }
}

// The UV set of the mesh that each effect texture kind feeds.
constexpr std::uint32_t UV_SET_OF_KIND[3] = {0, 3, 4};

} // namespace

// Kind has gaps in its numbering (1 and 2 are unused), and values without a message give an empty
// string.
const wchar_t* WarningCollector::text(Kind kind) {
    switch (kind) {
    case UNBOUND_TEXCOORDS:
        return L"Ignored some texture coordinate bindings because of missing texture definitions.";
    case UNRESOLVED_NODE:
        return L"COLLADA Reader: could not resolve one or more node references, asset may be incomplete";
    case UNRESOLVED_VISUAL_SCENE:
        return L"COLLADA Decoder: could not resolve visual scene reference, asset may be incomplete";
    case ZERO_VERTICES:
        return L"detected zero vertices in geometry";
    case UNSUPPORTED_GEOMETRY:
        return L"COLLADA Reader: ignored unsupported geometry type (e.g. lines)";
    case CYCLIC_NODE:
        return L"COLLADA Reader: ignored cyclic node reference";
    case INDEX_OVERRUN:
        return L"COLLADA Reader: ignored faces beyond the index lists";
    default:
        return L"";
    }
}

// Adds the message for a kind the first time and ignores repeats, so a thousand unresolved nodes
// give one line. Messages passed to add are not filtered this way.
void WarningCollector::report(Kind kind) {
    if (reported[kind])
        return;
    reported[kind] = true;
    messages.emplace_back(text(kind));
}

// The asset transform starts as identity, so a document that supplies no asset information is
// neither scaled nor turned.
OCDAEImportWriter::OCDAEImportWriter(const std::wstring& key_, const gnrx::ResolveMap* resolveMap_, gnr::Cache* cache_)
    : key(key_), resolveMap(resolveMap_), cache(cache_), assetTransform(COLLADABU::Math::Matrix4::IDENTITY) {}

OCDAEImportWriter::~OCDAEImportWriter() = default;

void OCDAEImportWriter::rethrowFailure() {
    if (mFailure) {
        // The exception is moved out and the member cleared before the throw, so a second call
        // does nothing instead of throwing the same failure again.
        std::exception_ptr failure = std::move(mFailure);
        mFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

void OCDAEImportWriter::cancel(const COLLADAFW::String& errorMessage) {
    try {
        gnrx::LogFormatter(gnr::LOG_WARNING, "collada parser has been cancelled: '%s'") % errorMessage;
    } catch (...) {
        // Logging never fails the loader.
    }
}

bool OCDAEImportWriter::writeGlobalAsset(const COLLADAFW::FileInfo* asset) {
    // The transform is accumulated by multiplication, so running this in both passes would apply
    // the unit and the axis change twice.
    if (pass != 0)
        return true;
    return guarded(mFailure, [&] {
        double unit = asset->getUnit().getLinearUnitMeter();
        // A unit of 0 (what some writers put when no unit is set), below 0 or not finite would
        // scale everything onto the origin.
        if (!(std::isfinite(unit) && unit > 0.0)) {
            warnings.add(L"COLLADA Reader: ignored invalid unit, using 1 meter");
            unit = 1.0;
        }
        // Converts lengths to meters: with a unit of 0.01, a coordinate of 250 becomes 2.5. Being
        // applied in front of the world matrix, it scales node translations as well.
        const COLLADABU::Math::Matrix4 scale(unit, 0, 0, 0, 0, unit, 0, 0, 0, 0, unit, 0, 0, 0, 0, 1);
        assetTransform = scale * assetTransform;
        switch (asset->getUpAxisType()) {
        case COLLADAFW::FileInfo::X_UP:
            // Caught by guarded, so the parser only sees false; the exception itself reaches the
            // caller through rethrowFailure.
            throw std::invalid_argument("COLLADA decoder: cannot handle x-up scenes");
        case COLLADAFW::FileInfo::Z_UP: {
            // A turn about the x axis that maps (x, y, z) to (x, z, -y), so the z-up direction (0,
            // 0, 1) becomes (0, 1, 0).
            const COLLADABU::Math::Matrix4 rotation(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
            assetTransform = rotation * assetTransform;
            break;
        }
        default:
            break;
        }
        return true;
    });
}

bool OCDAEImportWriter::writeScene(const COLLADAFW::Scene* scene) {
    // The walk resolves instance nodes by id, so it has to wait until the first pass has
    // registered all library nodes.
    if (pass != 1)
        return true;
    return guarded(mFailure, [&] {
        const COLLADAFW::InstanceVisualScene* instance = scene->getInstanceVisualScene();
        // A scene that places no visual scene is valid and simply yields no instances.
        if (instance == nullptr)
            return true;
        const auto found = visualScenes.find(instance->getInstanciatedObjectId());
        if (found == visualScenes.end()) {
            warnings.report(WarningCollector::UNRESOLVED_VISUAL_SCENE);
            gnrx::LogFormatter(gnr::LOG_WARNING, WarningCollector::text(WarningCollector::UNRESOLVED_VISUAL_SCENE));
            return true;
        }
        std::vector<const COLLADAFW::Node*> path;
        walkNodes(found->second->getRootNodes(), COLLADABU::Math::Matrix4::IDENTITY, path);
        return true;
    });
}

bool OCDAEImportWriter::writeVisualScene(const COLLADAFW::VisualScene* visualScene) {
    if (pass != 0)
        return true;
    return guarded(mFailure, [&] {
        // Only the pointer is stored, so the visual scene must stay alive until writeScene walks
        // it in the second pass. For a repeated id, emplace keeps the first entry.
        visualScenes.emplace(visualScene->getUniqueId(), visualScene);
        return true;
    });
}

bool OCDAEImportWriter::writeLibraryNodes(const COLLADAFW::LibraryNodes* libraryNodes) {
    if (pass != 0)
        return true;
    return guarded(mFailure, [&] {
        std::vector<const COLLADAFW::Node*> path;
        // In pass 0 the walk serves only to enter the nodes and their descendants in `nodes`; the
        // matrices it computes on the way are not used.
        walkNodes(libraryNodes->getNodes(), COLLADABU::Math::Matrix4::IDENTITY, path);
        return true;
    });
}

bool OCDAEImportWriter::writeGeometry(const COLLADAFW::Geometry* geometry) {
    if (pass != 1)
        return true;
    try {
        // This does not go through guarded: one bad geometry must neither stop the parser nor make
        // the decode fail, so the exception is dropped and true is returned.
        convertGeometry(*this, *geometry);
    } catch (...) {
        // A geometry that cannot be converted is left out.
    }
    return true;
}

bool OCDAEImportWriter::writeMaterial(const COLLADAFW::Material* material) {
    if (pass != 0)
        return true;
    recordMaterial(*this, *material);
    return true;
}

bool OCDAEImportWriter::writeEffect(const COLLADAFW::Effect* effect) {
    if (pass != 1)
        return true;
    // The result of convertEffect is handed on to the parser, unlike the other guarded callbacks,
    // which return true unless they throw.
    return guarded(mFailure, [&] { return convertEffect(*this, *effect); });
}

bool OCDAEImportWriter::writeImage(const COLLADAFW::Image* image) {
    if (pass != 0)
        return true;
    return guarded(mFailure, [&] {
        recordImage(*this, *image);
        return true;
    });
}

// --- the scene walk ---

void OCDAEImportWriter::walkNodes(const COLLADAFW::NodePointerArray& list, const COLLADABU::Math::Matrix4& parent,
                                  std::vector<const COLLADAFW::Node*>& path) {
    for (std::size_t i = 0; i < list.getCount(); ++i) {
        const COLLADAFW::Node* node = list[i];
        // Nodes are registered only in the first pass; in the second the table is just read.
        if (node != nullptr)
            walkNode(*node, parent, path, pass == 0);
    }
}

void OCDAEImportWriter::walkNode(const COLLADAFW::Node& node, const COLLADABU::Math::Matrix4& parent,
                                 std::vector<const COLLADAFW::Node*>& path, bool registerNode) {
    // Instance nodes may form cycles: a node met again on its own path, or a walk deeper than the
    // limit, is skipped.
    if (std::find(path.begin(), path.end(), &node) != path.end() || path.size() >= MAX_NODE_DEPTH) {
        warnings.report(WarningCollector::CYCLIC_NODE);
        return;
    }
    // A later node with the same id replaces the earlier one.
    if (registerNode)
        nodes[node.getUniqueId()] = &node;
    // The node's own matrix acts first and its ancestors' after it, as column vectors are
    // multiplied from the right.
    const COLLADABU::Math::Matrix4 world = parent * node.getTransformationMatrix();
    // The path holds just the nodes currently being descended through. If A instances B and B
    // instances A, the second A is found on the path and skipped, while two siblings that both
    // instance B are fine, because B is popped in between.
    path.push_back(&node);
    if (pass == 1)
        recordInstances(node, world);
    const COLLADAFW::NodePointerArray& children = node.getChildNodes();
    for (std::size_t i = 0; i < children.getCount(); ++i)
        if (children[i] != nullptr)
            walkNode(*children[i], world, path, registerNode);
    // Instance nodes are followed only now because in the first pass their target might not be
    // registered yet.
    if (pass == 1) {
        const COLLADAFW::InstanceNodePointerArray& instances = node.getInstanceNodes();
        for (std::size_t i = 0; i < instances.getCount(); ++i) {
            const auto found = nodes.find(instances[i]->getInstanciatedObjectId());
            if (found == nodes.end()) {
                warnings.report(WarningCollector::UNRESOLVED_NODE);
                continue;
            }
            // The target is walked again for each place that instances it, with that place's world
            // matrix, so its geometries are recorded once per placement.
            walkNode(*found->second, world, path, false);
        }
    }
    path.pop_back();
}

// Records one entry per geometry placed at this node. Nothing is looked up here; ids that lead
// nowhere are dealt with in buildGeometry and bindMaterials.
void OCDAEImportWriter::recordInstances(const COLLADAFW::Node& node, const COLLADABU::Math::Matrix4& world) {
    const COLLADAFW::InstanceGeometryPointerArray& list = node.getInstanceGeometries();
    for (std::size_t i = 0; i < list.getCount(); ++i) {
        const COLLADAFW::InstanceGeometry& instance = *list[i];
        GeometryInstance record{instance.getInstanciatedObjectId(), world, {}};
        const COLLADAFW::MaterialBindingArray& bindings = instance.getMaterialBindings();
        for (std::size_t b = 0; b < bindings.getCount(); ++b) {
            const COLLADAFW::MaterialBinding& binding = bindings[b];
            MaterialBindingRecord bound{binding.getReferencedMaterial(), {}};
            const COLLADAFW::TextureCoordinateBindingArray& texcoords = binding.getTextureCoordinateBindingArray();
            for (std::size_t t = 0; t < texcoords.getCount(); ++t)
                bound.texcoordBindings.emplace(texcoords[t].getSemantic(), texcoords[t].getSetIndex());
            // Keyed by the same material id that the mesh's groups carry, which is how
            // bindMaterials pairs them. A repeated id replaces the earlier binding, whereas a
            // repeated semantic within one binding keeps its first set.
            record.materialBindings[static_cast<std::uint32_t>(binding.getMaterialId())] = std::move(bound);
        }
        geometryInstances.push_back(std::move(record));
    }
}

// --- assembly ---

std::shared_ptr<gnrx::GeometryBuilder> OCDAEImportWriter::buildGeometry() {
    gnrx::MaterialBuilder defaults;
    const std::shared_ptr<gnrx::Material> defaultMaterial = defaults.createSharedAndReset();
    auto geometry = std::make_shared<gnrx::GeometryBuilder>();
    std::vector<double> columns(16);
    for (const GeometryInstance& instance : geometryInstances) {
        const auto found = geometries.find(instance.geometryId);
        // Geometries that were rejected or failed to convert have no record, and their instances
        // are passed over.
        if (found == geometries.end())
            continue;
        // The unit and axis change come last, after the node transforms, which are written in the
        // document's own units and axes.
        const COLLADABU::Math::Matrix4 m = assetTransform * instance.worldTransform;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                columns[static_cast<std::size_t>(4 * c + r)] = m.getElement(r, c);
        // Each instance gets its own builder made from the record and the matrix, so materials
        // bound for one placement do not affect the next.
        gnrx::MeshBuilder builder(found->second.meshBuilder, columns);
        bindMaterials(builder, found->second, instance, defaultMaterial);
        std::shared_ptr<gnrx::Mesh> mesh;
        try {
            std::wstring meshWarnings;
            mesh = builder.createSharedAndReset(&meshWarnings);
            if (!meshWarnings.empty())
                warnings.add(std::move(meshWarnings));
        } catch (const std::exception& e) {
            warnings.add(L"mesh creation failed: " + util::fromOSNarrow(e.what()));
            // One mesh that cannot be made costs only its own instance; the remaining ones are
            // still built.
            continue;
        }
        if (mesh)
            geometry->addMesh(mesh);
    }
    return geometry;
}

void OCDAEImportWriter::bindMaterials(gnrx::MeshBuilder& builder, const GeometryRecord& record,
                                      const GeometryInstance& instance,
                                      const std::shared_ptr<gnrx::Material>& defaultMaterial) {
    // Drops the placeholders. From here each group must add exactly one material, on the early
    // exits too, or the faces of later groups would point to the wrong material.
    builder.resetMaterials();
    // Per UV set: the document's texture coordinate index -> the index added to the builder.
    std::unordered_map<std::uint32_t, std::uint32_t> added[3];
    // Gives `textures` something empty to point to when a material has no effect record, so the
    // loop below needs no null check.
    static const std::map<int, std::string> NO_TEXTURES;
    for (const MaterialGroup& group : record.groups) {
        const auto binding = instance.materialBindings.find(group.materialId);
        if (binding == instance.materialBindings.end()) {
            warnings.add(L"detected face material inconsistency, skipping face material with id " +
                         std::to_wstring(group.materialId));
            builder.addMaterial(defaultMaterial);
            continue;
        }
        const auto material = materials.find(binding->second.materialId);
        if (material == materials.end()) {
            warnings.add(L"detected material binding inconsistency for material id: " +
                         util::fromOSNarrow(binding->second.materialId.toAscii()));
            builder.addMaterial(defaultMaterial);
            continue;
        }
        std::shared_ptr<gnrx::Material> made;
        const std::map<int, std::string>* textures = &NO_TEXTURES;
        const auto effect = effects.find(material->second.effectId);
        if (effect != effects.end()) {
            // Materials that share an effect also share its builder, so the name is set right
            // before each createShared and the builder is not reset.
            effect->second.materialBuilder->name(util::toUTF16FromUTF8(material->second.name));
            made = effect->second.materialBuilder->createShared();
            textures = &effect->second.textureTexcoords;
        }
        if (!made) {
            warnings.add(L"detected effect binding inconsistency for material id: " +
                         util::fromOSNarrow(binding->second.materialId.toAscii()));
            made = defaultMaterial;
        }
        builder.addMaterial(made);

        const std::map<std::string, std::size_t>& texcoordBindings = binding->second.texcoordBindings;
        // Counts down as texture coordinates are attached. Two bindings with only one usable
        // texture leave 1, which triggers the warning after the loop.
        std::size_t unbound = texcoordBindings.size();
        for (const auto& [kind, semantic] : *textures) {
            // The kind indexes two arrays of three entries, so other values must not get past this
            // point.
            if (kind < 0 || kind > 2)
                continue;
            const std::vector<std::pair<std::uint32_t, std::uint32_t>>* list = nullptr;
            // Resolves in two steps: the effect's semantic gives an input set, and setMap turns
            // that set into a list. A semantic bound to set 2, with setMap[2] = 0, selects
            // uvLists[0].
            const auto bound = texcoordBindings.find(semantic);
            if (bound != texcoordBindings.end()) {
                const auto set = group.setMap.find(bound->second);
                if (set != group.setMap.end())
                    list = &group.uvLists[set->second];
            }
            if (list == nullptr) {
                // A texture whose semantic leads to no list falls back to input set 0. If the
                // group lacks that too, the texture gets no coordinates.
                const auto set0 = group.setMap.find(0);
                if (set0 != group.setMap.end())
                    list = &group.uvLists[set0->second];
            }
            if (list == nullptr)
                continue;
            const std::uint32_t uvSet = UV_SET_OF_KIND[kind];
            // The map outlives the group loop, so a coordinate used by several faces or groups is
            // added once per UV set and its index reused.
            std::unordered_map<std::uint32_t, std::uint32_t>& map = added[kind];
            try {
                for (const auto& [face, index] : *list) {
                    auto it = map.find(index);
                    if (it == map.end()) {
                        // Index 5 reads values 10 and 11. The index is widened before doubling,
                        // and the checked access throws if either value lies past the end.
                        const std::size_t at = 2 * std::size_t{index};
                        const double uv[2] = {record.uvCoords.at(at), record.uvCoords.at(at + 1)};
                        it = map.emplace(index, static_cast<std::uint32_t>(builder.addUVCoords(uvSet, uv))).first;
                    }
                    builder.addFaceUVIndex(face, uvSet, it->second);
                }
            } catch (const std::out_of_range&) {
                // Stops this list at the first bad index; corners already added stay. The
                // countdown below is skipped, so the binding still counts as unbound.
                continue;
            } catch (const std::range_error& e) {
                warnings.add(util::fromOSNarrow(e.what()));
                continue;
            }
            // A fallback or two textures on one binding can attach more lists than there are
            // bindings; the test keeps the unsigned count from wrapping below zero.
            if (unbound > 0)
                --unbound;
        }
        if (unbound > 0)
            warnings.report(WarningCollector::UNBOUND_TEXCOORDS);
    }
}

// Joins the messages in the order they were added, each ended by a newline; without warnings the
// result is empty.
std::wstring OCDAEImportWriter::joinWarnings() const {
    std::wstring text;
    for (const std::wstring& message : warnings.messages) {
        text += message;
        text += L'\n';
    }
    return text;
}

} // namespace collada
