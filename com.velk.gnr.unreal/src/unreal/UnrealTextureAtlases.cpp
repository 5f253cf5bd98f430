/*
 * Turns the materials of a mesh list into shared atlases, all within the UnrealTextureAtlases
 * constructor. Meshes are grouped by opacity mode, collectAtlasEntries merges equal materials into
 * entries, createAtlases has a packer lay these out and draws the result, and createAtlasMaterial
 * wraps each atlas in a material. The steps are tied together by position: the index a layout
 * stores is used on both the atlas input and the entries, so neither may be reordered between
 * packing and drawing. One comparator order decides which materials count as the same, both when
 * merging and in the final lookup map.
 */
#include "unreal/UnrealTextureAtlases.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/URI.h"
#include "util/TexturePacker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace unreal {

namespace TA = common::TextureAtlas;

bool UnrealMaterialComparator::compare(const gnrx::Material* a, const gnrx::Material* b) {
    if (a != nullptr && b != nullptr && a != b) {
        const double oa = a->opacity();
        const double ob = b->opacity();
        // The tolerance scales with the larger opacity: 0.25 and 0.5 differ by far more than 0.5 *
        // 2^-52, so 0.25 sorts first. Two zeros give 0 > 0, which is false, and so does any
        // comparison with a NaN; both fall through to the common order.
        if (std::abs(oa - ob) > std::max(std::abs(oa), std::abs(ob)) * std::numeric_limits<double>::epsilon())
            return oa < ob;
    }
    return MaterialComparator::compare(a, b);
}

std::vector<TA::AtlasLayout> MultipleAtlasPacker::pack(const TA::AtlasInput& input) {
    const std::vector<TA::AtlasSize> sizes = collectSizes(input);
    std::vector<util::PackSize> requests;
    requests.reserve(sizes.size());
    // The margin enlarges only the request, so the packer keeps room around each texture. Requests
    // follow the order of sizes, which is what lets slots[j] be read as the place of sizes[j]
    // below.
    for (const TA::AtlasSize& size : sizes)
        requests.push_back({size.width + margin, size.height + margin, size.group});
    std::vector<util::PackedAtlas> atlases;
    std::vector<util::PackedSlot> slots;
    util::TexturePackerI3s().pack(atlasSize, atlasSize, requests, atlases, slots);

    std::vector<TA::AtlasLayout> layouts(atlases.size());
    for (std::size_t i = 0; i < atlases.size(); ++i) {
        layouts[i].width = atlases[i].width;
        layouts[i].height = atlases[i].height;
    }
    for (std::size_t j = 0; j < sizes.size(); ++j) {
        const util::PackedSlot& slot = slots[j];
        // Both ends are checked because the slot's atlas number indexes layouts right after; a
        // negative number would otherwise turn into a huge index.
        if (slot.atlas < 0 || static_cast<std::size_t>(slot.atlas) >= layouts.size())
            throw std::logic_error("texture atlas: texture " + std::to_string(j) + " of " +
                                   std::to_string(sizes.size()) + " was not placed");
        TA::AtlasLayout& layout = layouts[static_cast<std::size_t>(slot.atlas)];
        layout.sizes.push_back(sizes[j]);
        layout.rects.push_back({slot.atlas, slot.x0, slot.x1, slot.y0, slot.y1});
        layout.indices.push_back(static_cast<std::uint32_t>(j));
    }
    return layouts;
}

std::vector<TA::AtlasEntry> collectAtlasEntries(const std::vector<MeshPtr>& meshes,
                                                const std::vector<MaterialPtr>& materials) {
    // Distinct material pointers that compare equal share one record, and the record keeps the
    // pointer of the first. The loop stops at the shorter of the two lists.
    std::map<MaterialPtr, TA::AtlasEntry, UnrealMaterialOrder> records;
    for (std::size_t i = 0; i < meshes.size() && i < materials.size(); ++i) {
        const gnrx::BoundingBox box = TA::getUVBoundingBox(*meshes[i]);
        const auto [su, sv] = TA::computeTexelScale(*meshes[i]);
        const auto found = records.find(materials[i]);
        if (found == records.end()) {
            // For the first mesh a scale of zero or less is left out of the mean: su = 2 and sv =
            // 0 give 2. A second mesh with the same scales adds (2 + 0) * 0.5 = 1, so the sum is 3
            // with a count of 2.
            double sum = 0.0;
            int positive = 0;
            for (const double s : {su, sv})
                if (s > 0.0) {
                    sum += s;
                    ++positive;
                }
            records.emplace(materials[i], TA::AtlasEntry{materials[i], box, positive > 0 ? sum / positive : 0.0, 1});
            continue;
        }
        TA::AtlasEntry& entry = found->second;
        entry.uvBox.add(box);
        entry.texelScaleSum += (su + sv) * 0.5;
        entry.texelScaleCount += 1;
    }
    std::vector<TA::AtlasEntry> entries;
    entries.reserve(records.size());
    // The map is walked in comparator order, and its records can be moved from because it is
    // dropped on return.
    for (auto& record : records)
        entries.push_back(std::move(record.second));
    return entries;
}

std::vector<std::unique_ptr<DrawnAtlas>> createAtlases(const std::vector<TA::AtlasEntry>& entries,
                                                       const std::wstring& baseName) {
    MultipleAtlasPacker packer;
    return createAtlases(entries, baseName, packer);
}

std::vector<std::unique_ptr<DrawnAtlas>> createAtlases(const std::vector<TA::AtlasEntry>& entries,
                                                       const std::wstring& baseName, TA::AbstractAtlasPacker& packer) {
    const TA::AtlasInput input = TA::createAtlasInput(entries);
    std::vector<TA::AtlasLayout> layouts = packer.pack(input);
    std::vector<std::unique_ptr<DrawnAtlas>> atlases;
    atlases.reserve(layouts.size());
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        auto atlas = std::make_unique<DrawnAtlas>();
        TA::Atlas& record = atlas->record;
        // The layout is moved out here, so everything after this reads record.layout and no longer
        // layouts[i].
        record.layout = std::move(layouts[i]);
        // Gathers this atlas's share of the input in packing order. With indices {0, 3},
        // record.entries[1] is entries[3], and the views and required sizes line up with it.
        for (const std::uint32_t index : record.layout.indices) {
            for (int c = 0; c < TA::CHANNEL_COUNT; ++c)
                record.input.views[c].push_back(input.views[c][index]);
            record.input.requiredSizes.push_back(input.requiredSizes[index]);
            record.entries.push_back(entries[index]);
        }
        // createAtlasMaterial dereferences the textures of channels 0 to 3 without a test, so
        // every channel has to be drawn, even one that no entry uses.
        record.forceAllChannels = true;
        atlas->drawn = TA::createAtlasTextures(record.layout, record.input.views, record.entries, true,
                                               baseName + L"_" + std::to_wstring(i));
        atlases.push_back(std::move(atlas));
    }
    return atlases;
}

MaterialPtr createAtlasMaterial(const DrawnAtlas& atlas) {
    using Setter = void (gnrx::MaterialBuilder::*)(const std::vector<TexturePtr>&, const std::vector<std::wstring>&);
    gnrx::MaterialBuilder builder;
    const auto set = [&](Setter setter, int channel) {
        const TexturePtr& texture = atlas.drawn.textures[channel];
        (builder.*setter)({texture}, {texture->getURI()->getText()});
    };
    set(&gnrx::MaterialBuilder::diffuseMap, 0);
    set(&gnrx::MaterialBuilder::emissiveMap, 2);
    set(&gnrx::MaterialBuilder::metallicMap, 1);
    set(&gnrx::MaterialBuilder::occlusionMap, 1);
    set(&gnrx::MaterialBuilder::normalMap, 3);
    return builder.createSharedAndReset();
}

UnrealTextureAtlases::UnrealTextureAtlases(const std::wstring& baseName, const std::vector<MeshPtr>& meshes) {
    struct Group {
        std::vector<MeshPtr> meshes;
        std::vector<MaterialPtr> materials;
    };
    // Keyed by the numeric mode, so groups are processed in ascending mode order whatever the mesh
    // order.
    std::map<std::int32_t, Group> groups;
    for (const MeshPtr& mesh : meshes) {
        // Only a mesh's first material counts; further ones get no entry from this mesh.
        if (!mesh || mesh->getMaterials().empty() || !mesh->getMaterials().front())
            continue;
        const MaterialPtr& material = mesh->getMaterials().front();
        const OpacityMode mode = deduceOpacityMode(getFirstValidTexture(material->opacityMap()), material->opacity(),
                                                   material->opacitymap_mode());
        Group& group = groups[static_cast<std::int32_t>(mode)];
        group.meshes.push_back(mesh);
        group.materials.push_back(material);
    }
    for (const auto& [mode, group] : groups) {
        std::vector<std::unique_ptr<DrawnAtlas>> atlases =
            createAtlases(collectAtlasEntries(group.meshes, group.materials), baseName);
        for (std::unique_ptr<DrawnAtlas>& owned : atlases) {
            // Ownership changes from unique to shared because every entry of the atlas refers to
            // the same object in mMaterialAtlases.
            const AtlasPtr atlas(std::move(owned));
            MaterialPtr atlasMaterial = createAtlasMaterial(*atlas);
            mAtlasMaterialsByMode[mode].push_back(atlasMaterial);
            // The map uses UnrealMaterialOrder, so a lookup with a material that merely compares
            // equal to the entry's finds the atlas too.
            for (const TA::AtlasEntry& entry : atlas->record.entries)
                mMaterialAtlases.insert_or_assign(entry.material, std::make_pair(atlas, atlasMaterial));
        }
    }
}

} // namespace unreal
