// The merge path of a fetch: meshes of the instances that are not kept as instanced results go,
// optionally through the texture atlas step, into groups by material, primitive kind and origin,
// are merged by the flags' action and finalized one merged mesh at a time.
#include "encodeprep/EncodePreparatorImpl.h"

#include "encodeprep/atlas/TextureAtlasBuilder.h"

#include "log/LogImpl.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/Reports.h"

#include "util/Triangulator.h"
#include "util/base/BatchThreads.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/ShaderContainer.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <tuple>
#include <utility>

namespace core {

namespace {

// Translations beyond this travel in the origin (double), so float copies stay precise.
constexpr double FAR_TRANSLATION = 10000.0;

// The names, indices and reports of a running result.
struct Identity {
    gnrx::uri::InternedString initialShapeName;
    gnrx::uri::InternedString shapeName;
    std::int32_t initialShapeIndex = -1;
    std::int32_t shapeId = -1;
    std::shared_ptr<gnrx::Reports> reports;
    bool ownsReports = false; // reports made here, seen by nobody else yet

    void take(const gnrx::uri::InternedString& isName, const gnrx::uri::InternedString& sName, std::int32_t i,
              std::int32_t s, const std::shared_ptr<gnrx::Reports>& r) {
        initialShapeName = isName;
        shapeName = sName;
        initialShapeIndex = i;
        shapeId = s;
        reports = r;
        ownsReports = false;
    }
};

// A result of one shape keeps its values; of several shapes of one initial shape, the initial
// shape's only; of several initial shapes, none.
template <class R> void joinIdentity(R& running, std::int32_t i, std::int32_t s) {
    if (i != running.initialShapeIndex) {
        running.initialShapeIndex = -1;
        running.initialShapeName = gnrx::uri::InternedString();
    }
    if (running.initialShapeIndex != i || s != running.shapeId) {
        running.shapeId = -1;
        running.shapeName = gnrx::uri::InternedString();
    }
}

// The running reports followed by the newcomer's, in a new object; the objects of shapes and
// entries are never changed.
void joinReports(std::shared_ptr<gnrx::Reports>& running, bool& owns, const std::shared_ptr<gnrx::Reports>& newcomer) {
    if (!newcomer)
        return;
    if (!running) {
        running = newcomer;
        owns = false;
        return;
    }
    if (!owns) {
        running = std::make_shared<gnrx::Reports>(*running);
        owns = true;
    }
    running->append(newcomer);
}

util::Matrixf translation(const EncodePreparatorImpl::Origin& from, const EncodePreparatorImpl::Origin& to) {
    util::Matrixf m = util::Matrixf::identity();
    for (std::size_t i = 0; i < 3; ++i)
        m.m[12 + i] = static_cast<float>(from[i] - to[i]);
    return m;
}

std::uint64_t builtinKey(util::BuiltinMaterialKeys::Slot slot) {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(slot)];
}

// Only the colour map stays in a material handed to the atlas step.
void clearAllButColourMap(util::Material& material) {
    for (std::size_t layer = 1; layer < util::BuiltinMaterialKeys::UV_SET_TEXTURES.size(); ++layer) {
        const auto& use = util::BuiltinMaterialKeys::UV_SET_TEXTURES[layer];
        material.clearTexture(builtinKey(use.slot), use.element);
    }
}

std::string materialName(const util::Material& material) {
    const util::detail::ShaderContainer& shader = material.getShader().getContainer();
    const auto key = shader.getKeyMap()->find(L"name");
    if (key == shader.getKeyMap()->end())
        return std::string();
    const std::wstring* value = material.findString(key->second);
    return value != nullptr ? util::toUTF8FromUTF16(*value) : std::string();
}

// The atlas step's regions as the conversion reads them: the default region 0, 0, 1, 1 first
// (so the step's region r is r + 1), one index per face, no record beyond the mesh's UV sets.
EncodePreparatorImpl::MeshTextureRegions toRecords(const TextureRegionTable& table, const util::Mesh& mesh) {
    std::size_t sets = 0;
    for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
        if (!mesh.uvSets[k].empty())
            sets = k + 1;
    EncodePreparatorImpl::MeshTextureRegions records(std::min(sets, table.size()));
    for (std::size_t k = 0; k < records.size(); ++k) {
        TextureRegionRecord& record = records[k];
        record.regions = {0.0, 0.0, 1.0, 1.0};
        for (const auto& region : table[k].regions)
            record.regions.insert(record.regions.end(), region.begin(), region.end());
        const auto& faces = table[k].faceRegions;
        record.faceRegions.resize(mesh.faces.size(), 0u);
        for (std::size_t f = 0; f < record.faceRegions.size() && f < faces.size(); ++f)
            record.faceRegions[f] = faces[f] + 1;
    }
    return records;
}

std::size_t regionCount(const TextureRegionRecord& record) { return record.regions.size() / 4; }

// Room for the faces and vertices of every entry of a group, so that appending them never moves
// the faces already merged.
template <class Origins> void reserveFor(util::Mesh& merged, const Origins& origins) {
    std::size_t faces = 0, vertices = 0;
    for (const auto& [origin, entries] : origins) {
        for (const auto& entry : entries) {
            const util::Mesh& mesh = entry.source != nullptr ? *entry.source : *entry.mesh;
            faces += mesh.faces.size();
            vertices += mesh.vertices.size();
        }
    }
    merged.faces.reserve(faces);
    merged.vertices.reserve(vertices);
}

// Appends every entry of the origins (all deferred copies) to the empty merged mesh on the
// shared batch threads, as the entries' appendTransformed calls in turn would (each placed from
// its origin to the centre); false, with the mesh unchanged, when an entry holds its own mesh,
// the threads are taken or the meshes do not have the form Mesh::appendAllTransformed takes.
template <class Origins>
bool appendAllOnBatchThreads(util::Mesh& merged, const Origins& origins, const EncodePreparatorImpl::Origin& centre,
                             const gnrx::EncodePreparator::PreparationFlags& flags) {
    std::vector<util::Mesh::TransformedSource> sources;
    for (const auto& [origin, entries] : origins) {
        const util::Matrixf m = translation(origin, centre);
        for (const auto& entry : entries) {
            if (entry.source == nullptr)
                return false;
            sources.push_back({entry.source, entry.sourceMatrix, m});
        }
    }
    if (sources.size() < 2)
        return false;
    const util::BatchThreads::Lease threads = util::BatchThreads::tryShared();
    if (!threads)
        return false;
    return merged.appendAllTransformed(sources, *threads, threads->threadsFor(flags.workerThreads()));
}

} // namespace

std::int32_t EncodePreparatorImpl::primitiveKind(const util::Mesh& mesh) {
    if (!mesh.points.empty())
        return 3;
    return mesh.edges.empty() ? 1 : 2;
}

bool EncodePreparatorImpl::GroupKey::operator<(const GroupKey& other) const {
    if (material < other.material)
        return true;
    if (other.material < material)
        return false;
    return kind < other.kind;
}

void EncodePreparatorImpl::appendTextureRegions(MeshTextureRegions& table, std::size_t a,
                                                const MeshTextureRegions* appended, std::size_t b) {
    // Keeps each list at one index per face, whatever a record held before.
    const auto extend = [](std::vector<std::uint32_t>& list, std::size_t size, std::size_t more) {
        list.resize(size, 0u);
        list.resize(size + more, 0u);
    };
    if (appended == nullptr) {
        for (TextureRegionRecord& record : table)
            extend(record.faceRegions, a, b);
        return;
    }
    const auto adopt = [&](const TextureRegionRecord& source) {
        TextureRegionRecord record;
        record.regions = source.regions;
        record.faceRegions.assign(a, 0u);
        record.faceRegions.insert(record.faceRegions.end(), source.faceRegions.begin(),
                                  source.faceRegions.begin() + static_cast<std::ptrdiff_t>(std::min(b, source.faceRegions.size())));
        record.faceRegions.resize(a + b, 0u);
        return record;
    };
    const std::size_t common = std::min(table.size(), appended->size());
    for (std::size_t k = 0; k < common; ++k) {
        TextureRegionRecord& r = table[k];
        const TextureRegionRecord& n = (*appended)[k];
        r.regions.resize(regionCount(r) * 4);
        std::vector<std::uint32_t> mapping(regionCount(n));
        for (std::size_t j = 0; j < mapping.size(); ++j) {
            const double* region = n.regions.data() + 4 * j;
            std::size_t found = 0;
            const std::size_t count = regionCount(r);
            while (found < count && !std::equal(region, region + 4, r.regions.data() + 4 * found))
                ++found;
            if (found == count)
                r.regions.insert(r.regions.end(), region, region + 4);
            mapping[j] = static_cast<std::uint32_t>(found);
        }
        r.faceRegions.resize(a, 0u);
        for (std::size_t f = 0; f < b; ++f) {
            const std::uint32_t index = f < n.faceRegions.size() ? n.faceRegions[f] : 0u;
            r.faceRegions.push_back(index < mapping.size() ? mapping[index] : 0u);
        }
    }
    for (std::size_t k = common; k < appended->size(); ++k)
        table.push_back(adopt((*appended)[k]));
    for (std::size_t k = common; k < table.size() && k >= appended->size(); ++k)
        extend(table[k].faceRegions, a, b);
}

void EncodePreparatorImpl::addMeshToGroups(MergeGroups& groups, const util::Material& material,
                                           const util::Mesh& mesh, const MeshTextureRegions* regions, Origin origin,
                                           std::array<double, 16> t, const PreparationFlags& flags,
                                           const Instance& instance, bool deferCopy) const {
    if (mesh.faces.empty() && mesh.edges.empty() && mesh.points.empty()) {
        gnrx::LogFwd<1, gnr::LOG_WARNING>("EncodePreparator : ignoring empty mesh!");
        return;
    }
    const auto action = flags.meshMerging();
    if (action != gnrx::MeshMerging::NONE && action != gnrx::MeshMerging::MERGE_BY_MATERIAL &&
        action != gnrx::MeshMerging::MERGE_ALL)
        return;

    const std::array<double, 3> shift{t[12], t[13], t[14]};
    if (std::max({std::fabs(shift[0]), std::fabs(shift[1]), std::fabs(shift[2])}) > FAR_TRANSLATION) {
        // From the left by the translation by -shift.
        for (std::size_t column = 0; column < 4; ++column)
            for (std::size_t row = 0; row < 3; ++row)
                t[column * 4 + row] -= shift[row] * t[column * 4 + 3];
        for (std::size_t i = 0; i < 3; ++i)
            origin[i] += shift[i];
    }
    util::Matrixf m;
    for (std::size_t i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(t[i]);

    std::vector<MergeEntry>& entries = groups[GroupKey{material, primitiveKind(mesh)}][origin];
    if (action == gnrx::MeshMerging::NONE || entries.empty()) {
        MergeEntry entry;
        if (deferCopy && action != gnrx::MeshMerging::MERGE_ALL) {
            entry.source = &mesh;
            entry.sourceMaterial = &material;
            entry.sourceMatrix = m;
        } else {
            entry.mesh = std::make_unique<util::Mesh>(mesh, m, &material);
        }
        if (regions != nullptr)
            entry.regions = *regions;
        entry.initialShapeName = instance.initialShapeName;
        entry.shapeName = instance.shapeName;
        entry.initialShapeIndex = instance.initialShapeIndex;
        entry.shapeId = instance.shapeId;
        entry.reports = instance.reports;
        entries.push_back(std::move(entry));
        return;
    }
    MergeEntry& last = entries.back();
    if (last.source != nullptr) {
        last.mesh = std::make_unique<util::Mesh>(*last.source, last.sourceMatrix, last.sourceMaterial);
        last.source = nullptr;
    }
    appendTextureRegions(last.regions, last.mesh->faces.size(), regions, mesh.faces.size());
    // Materials are not merged here, so the source's need no override.
    last.mesh->appendTransformed(mesh, m, false);
    joinIdentity(last, instance.initialShapeIndex, instance.shapeId);
    joinReports(last.reports, last.ownsReports, instance.reports);
}

void EncodePreparatorImpl::finalizeEntries(MergeGroups& groups, const PreparationFlags& flags,
                                           std::vector<MergedResult>& results) {
    // One entry's finalization: what it needs (named on the caller, in order) and what it gives.
    struct Task {
        MergeEntry* entry;
        const Origin* origin;
        std::string name; // of a deferred copy
        FinalizedMesh made;
        LogImpl::HeldRecords records;
        std::exception_ptr failure;
    };
    std::vector<Task> tasks;
    for (auto& [key, origins] : groups) {
        for (auto& [origin, entries] : origins) {
            for (MergeEntry& entry : entries) {
                Task& task = tasks.emplace_back(Task{&entry, &origin, {}, {}, {}, {}});
                if (entry.mesh)
                    prepareMeshName(*entry.mesh);
                else
                    task.name = preparedMeshName(entry.source->name);
            }
        }
    }

    const double* offset = flags.offset();
    const auto finalizeTask = [&](Task& task, util::Triangulator& triangulator) {
        MergeEntry& entry = *task.entry;
        std::unique_ptr<util::Mesh> mesh = std::move(entry.mesh);
        if (!mesh) {
            mesh = std::make_unique<util::Mesh>(*entry.source, entry.sourceMatrix, entry.sourceMaterial);
            mesh->name = std::move(task.name);
        }
        const Origin& at = *task.origin;
        const double position[3] = {at[0] + offset[0], at[1] + offset[1], at[2] + offset[2]};
        task.made = finalizeMesh(std::move(mesh), std::move(entry.regions), position, flags, &mMaterials, triangulator);
    };

    const util::BatchThreads::Lease threads =
        flags.workerThreads() > 0 && tasks.size() > 1 ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
    if (threads) {
        const unsigned count = threads->threadsFor(flags.workerThreads());
        std::vector<std::unique_ptr<util::Triangulator>> triangulators(count);
        threads->runOn(count, tasks.size(), 1, [&](std::size_t begin, std::size_t end, unsigned slot) {
            std::unique_ptr<util::Triangulator>& triangulator = triangulators[slot];
            if (!triangulator && slot != 0)
                triangulator = std::make_unique<util::Triangulator>();
            for (std::size_t i = begin; i < end; ++i) {
                Task& task = tasks[i];
                const LogImpl::HoldRecords hold(task.records);
                try {
                    finalizeTask(task, slot == 0 ? getTriangulator() : *triangulator);
                } catch (...) {
                    task.failure = std::current_exception();
                }
            }
        });
    }

    for (Task& task : tasks) {
        if (threads) {
            task.records.emit();
            if (task.failure)
                std::rethrow_exception(task.failure);
        } else {
            finalizeTask(task, getTriangulator());
        }
        std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
        keepFinalized(std::move(task.made), geometries, flags);
        const MergeEntry& entry = *task.entry;
        for (auto& geometry : geometries)
            results.push_back(MergedResult{std::move(geometry), entry.initialShapeName, entry.shapeName,
                                           entry.initialShapeIndex, entry.shapeId, entry.reports});
    }
}

void EncodePreparatorImpl::mergeAndFinalize(const std::vector<std::shared_ptr<Instance>>& mergeList,
                                            const PreparationFlags& flags, std::vector<MergedResult>& results,
                                            gnr::SimpleOutputCallbacks* callbacks) {
    results.clear();
    MergeGroups groups;

    if (flags.createTextureAtlases() || flags.cutoutTextures()) {
        AtlasBatch batch;
        for (const auto& instance : mergeList) {
            const auto& meshes = instance->prototype->meshes;
            for (std::size_t j = 0; j < meshes.size(); ++j) {
                batch.meshes.push_back(meshes[j]);
                batch.materials.push_back(instance->materials.at(j));
                clearAllButColourMap(batch.materials.back());
            }
        }
        if (!mAtlasBuilder)
            mAtlasBuilder = std::make_unique<TextureAtlasBuilder>(flags.maxAtlasDim(), flags.atlasAddWrapBorder(),
                                                                  flags.atlasRepeatingTextures());
        AtlasOutputs outputs;
        mAtlasBuilder->process(batch, outputs, callbacks, flags.createTextureAtlases(), flags.forceAtlasing(),
                               flags.maxTexSize());
        std::size_t v = 0;
        for (const auto& instance : mergeList) {
            for (std::size_t j = 0; j < instance->prototype->meshes.size(); ++j, ++v) {
                const auto material = outputs.materials.find(v);
                const util::Material& chosen = material != outputs.materials.end() ? material->second : batch.materials[v];
                const auto mesh = outputs.meshes.find(v);
                const util::Mesh& source = mesh != outputs.meshes.end() ? *mesh->second : *batch.meshes[v];
                const auto table = outputs.regions.find(v);
                MeshTextureRegions records;
                if (table != outputs.regions.end())
                    records = toRecords(table->second, source);
                registerMaterial(chosen);
                addMeshToGroups(groups, chosen, source, table != outputs.regions.end() ? &records : nullptr,
                                instance->origin, instance->transformation, flags, *instance);
            }
        }
    } else {
        for (const auto& instance : mergeList) {
            const auto& meshes = instance->prototype->meshes;
            for (std::size_t j = 0; j < meshes.size(); ++j) {
                const util::Material& material = instance->materials.at(j);
                registerMaterial(material);
                addMeshToGroups(groups, material, *meshes[j], nullptr, instance->origin, instance->transformation,
                                flags, *instance, true);
            }
        }
    }

    const double* offset = flags.offset();
    const auto finalize = [&](std::unique_ptr<util::Mesh> mesh, MeshTextureRegions regions, const Origin& at,
                              const Identity& identity) {
        const double position[3] = {at[0] + offset[0], at[1] + offset[1], at[2] + offset[2]};
        std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
        addMeshToResults(std::move(mesh), std::move(regions), position, geometries, flags, &mMaterials);
        for (auto& geometry : geometries)
            results.push_back(MergedResult{std::move(geometry), identity.initialShapeName, identity.shapeName,
                                           identity.initialShapeIndex, identity.shapeId, identity.reports});
    };

    switch (flags.meshMerging()) {
    case gnrx::MeshMerging::NONE:
        finalizeEntries(groups, flags, results);
        break;
    case gnrx::MeshMerging::MERGE_BY_MATERIAL:
        for (auto& [key, origins] : groups) {
            Origin centre{0.0, 0.0, 0.0};
            for (const auto& entry : origins)
                for (std::size_t i = 0; i < 3; ++i)
                    centre[i] += entry.first[i];
            for (std::size_t i = 0; i < 3; ++i)
                centre[i] /= static_cast<double>(origins.size());

            auto merged = std::make_unique<util::Mesh>("mesh_" + materialName(key.material), key.material);
            prepareMeshName(*merged);
            reserveFor(*merged, origins);
            const bool appended = flags.workerThreads() > 0 && appendAllOnBatchThreads(*merged, origins, centre, flags);
            MeshTextureRegions regions;
            Identity identity;
            bool first = true;
            std::size_t faces = 0;
            for (auto& [origin, entries] : origins) {
                const util::Matrixf m = translation(origin, centre);
                for (MergeEntry& entry : entries) {
                    if (appended) {
                        appendTextureRegions(regions, faces, &entry.regions, entry.source->faces.size());
                        faces += entry.source->faces.size();
                        entry.source = nullptr;
                    } else if (entry.source != nullptr) {
                        appendTextureRegions(regions, merged->faces.size(), &entry.regions,
                                             entry.source->faces.size());
                        merged->appendTransformed(*entry.source, entry.sourceMatrix, m);
                        entry.source = nullptr;
                    } else {
                        entry.mesh->transform(m);
                        appendTextureRegions(regions, merged->faces.size(), &entry.regions,
                                             entry.mesh->faces.size());
                        merged->append(std::move(*entry.mesh), false);
                        entry.mesh.reset();
                    }
                    if (first) {
                        identity.take(entry.initialShapeName, entry.shapeName, entry.initialShapeIndex, entry.shapeId,
                                      entry.reports);
                        first = false;
                    } else {
                        joinIdentity(identity, entry.initialShapeIndex, entry.shapeId);
                        joinReports(identity.reports, identity.ownsReports, entry.reports);
                    }
                }
            }
            finalize(std::move(merged), std::move(regions), centre, identity);
        }
        break;
    case gnrx::MeshMerging::MERGE_ALL: {
        struct Accumulator {
            std::unique_ptr<util::Mesh> mesh;
            Origin position{0.0, 0.0, 0.0};
            std::size_t count = 0;
            std::size_t faces = 0, vertices = 0; // of all its entries, reserved before appending
            Identity identity;
            bool started = false;
            MeshTextureRegions regions;
        };
        std::map<std::int32_t, Accumulator> accumulators; // in kind order
        for (const auto& [key, origins] : groups) {
            Accumulator& accumulator = accumulators[key.kind];
            if (!accumulator.mesh) {
                accumulator.mesh = std::make_unique<util::Mesh>("mergedMesh");
                prepareMeshName(*accumulator.mesh);
            }
            for (const auto& entry : origins)
                for (std::size_t i = 0; i < 3; ++i)
                    accumulator.position[i] += entry.first[i];
            accumulator.count += origins.size();
            for (const auto& [origin, entries] : origins) {
                for (const MergeEntry& entry : entries) {
                    accumulator.faces += entry.mesh->faces.size();
                    accumulator.vertices += entry.mesh->vertices.size();
                }
            }
        }
        for (auto& [kind, accumulator] : accumulators) {
            accumulator.mesh->faces.reserve(accumulator.faces);
            accumulator.mesh->vertices.reserve(accumulator.vertices);
        }
        for (auto& [kind, accumulator] : accumulators)
            for (std::size_t i = 0; i < 3; ++i)
                accumulator.position[i] /= static_cast<double>(accumulator.count);
        for (auto& [key, origins] : groups) {
            Accumulator& accumulator = accumulators[key.kind];
            for (auto& [origin, entries] : origins) {
                const util::Matrixf m = translation(origin, accumulator.position);
                for (MergeEntry& entry : entries) {
                    entry.mesh->transform(m);
                    appendTextureRegions(accumulator.regions, accumulator.mesh->faces.size(), &entry.regions,
                                         entry.mesh->faces.size());
                    accumulator.mesh->append(std::move(*entry.mesh), true);
                    entry.mesh.reset();
                    Identity& identity = accumulator.identity;
                    if (!accumulator.started) {
                        identity.take(entry.initialShapeName, entry.shapeName, entry.initialShapeIndex, entry.shapeId,
                                      entry.reports);
                        accumulator.started = true;
                    } else {
                        joinIdentity(identity, entry.initialShapeIndex, entry.shapeId);
                        joinReports(identity.reports, identity.ownsReports, entry.reports);
                    }
                }
            }
        }
        for (auto& [kind, accumulator] : accumulators)
            finalize(std::move(accumulator.mesh), std::move(accumulator.regions), accumulator.position,
                     accumulator.identity);
        break;
    }
    default:
        break;
    }
}

} // namespace core
