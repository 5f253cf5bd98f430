/*
 * Groups the materials of a node's meshes, packs their textures into one atlas and writes it as
 * image files with a JSON definition. Meshes are added to TextureGroups first; the BinaryTexture
 * constructor then takes the groups, does the packing and records the UV mapping per material. If
 * no atlas results, mAtlas stays null, and the later calls give size zero, no files and a null
 * definition. Texture types are the indices 0 to 3, shared by images, file names and statistics,
 * so their order must match.
 */
#include "scenelayer/BinaryTexture.h"

#include "scenelayer/Store.h"
#include "scenelayer/TreeNode.h"

#include "common/JsonWriter.h"
#include "common/MaterialTextureHelpers.h"
#include "common/atlas/AtlasPacker.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/Texture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace i3s {

namespace TA = common::TextureAtlas;

// Throws for a number outside the three cases. writeTextureDefinitions calls this before it opens
// its object, so no partial definition is left behind.
const char* getMimeType(TextureFormat format) {
    switch (format) {
    case 1:
        return "image/jpeg";
    case 2:
        return "image/png";
    case 4:
        return "image/vnd-ms.dds";
    default:
        throw std::invalid_argument("unsupported format");
    }
}

// Keeps UV range and texel scale as plain numbers, so they can be added to a group later without
// the mesh.
MeshTexels MeshTexels::of(const gnrx::Mesh& mesh) {
    const gnrx::BoundingBox box = TA::getUVBoundingBox(mesh);
    MeshTexels t;
    std::copy_n(box.getMin().begin(), 3, t.uvMin.begin());
    std::copy_n(box.getMax().begin(), 3, t.uvMax.begin());
    t.texelScale = TA::computeTexelScale(mesh);
    return t;
}

// The comparator is shared because BinaryTexture orders mRegions with the same one, so both agree
// on which materials are equal. mGroups is built from mOrder, so mOrder must be declared ahead of
// it.
TextureGroups::TextureGroups(const TA::MaterialComparator& comparator)
    : mOrder{std::make_shared<TA::MaterialComparator>(comparator)}, mGroups(mOrder) {}

void TextureGroups::add(const gnrx::Mesh& mesh, const std::shared_ptr<gnrx::Material>& material) {
    add(MeshTexels::of(mesh), material);
}

// Finds or creates the material's group, widens its UV range and adds to the sum and count of
// texel scales. U ranges 0 to 1 and 0.5 to 3 become 0 to 3.
void TextureGroups::add(const MeshTexels& texels, const std::shared_ptr<gnrx::Material>& material) {
    const auto [du, dv] = texels.texelScale;
    GroupMap::iterator found = mLastGroup;
    // The same pointer as in the last call reuses the group found then and spares a lookup.
    // Different pointers can still end up in one group if the comparator treats them as equal.
    if (!mLastMaterial || material != mLastMaterial)
        found = mGroups.find(material);
    if (found == mGroups.end()) {
        // For a new group an axis without a positive scale is left out of the mean: 4 and 6 give
        // 5, while 4 and 0 give 4.
        double density = 0.0;
        if (du > 0.0 && dv > 0.0)
            density = (du + dv) / 2.0;
        else if (du > 0.0)
            density = du;
        else if (dv > 0.0)
            density = dv;
        found = mGroups.emplace(material, Group{material, texels.uvMin, texels.uvMax, density, 1}).first;
    } else {
        Group& group = found->second;
        for (std::size_t i = 0; i < 3; ++i) {
            group.uvMin[i] = std::min(group.uvMin[i], texels.uvMin[i]);
            group.uvMax[i] = std::max(group.uvMax[i], texels.uvMax[i]);
        }
        group.texelScaleSum += (du + dv) / 2.0;
        ++group.texelScaleCount;
    }
    if (material != mLastMaterial)
        mLastMaterial = material;
    mLastGroup = found;
}

std::vector<TA::AtlasEntry> TextureGroups::getEntries() const {
    std::vector<TA::AtlasEntry> entries;
    entries.reserve(mGroups.size());
    for (const auto& [material, group] : mGroups)
        entries.push_back(TA::AtlasEntry{group.material, gnrx::BoundingBox(group.uvMin.data(), group.uvMax.data()),
                                         group.texelScaleSum, group.texelScaleCount});
    return entries;
}

// The resource id is requested even if no atlas comes about. mRegions takes its order from
// mGroups, so mGroups has to be declared first.
BinaryTexture::BinaryTexture(TreeNode* node, TextureGroups groups, TextureFormat format)
    : mNode(node), mId(node->store->nextResourceId()), mGroups(std::move(groups)), mRegions(mGroups.getOrder()),
      mFormat(format) {
    auto atlas = std::make_unique<TA::Atlas>();
    atlas->entries = mGroups.getEntries();
    if (atlas->entries.empty())
        return;
    atlas->input = TA::createAtlasInput(atlas->entries);
    TA::SingleAtlasPacker packer;
    packer.margin = 22;
    packer.minCell = 32;
    packer.minSize = 10;
    packer.atlasSize = 2048;
    // This is the atlas size less one margin, 2026, so it has to change along with the two values
    // it is derived from.
    packer.maxTextureSize = 2048 - 22;
    packer.texelSize = node->getGeometricError();
    std::vector<TA::AtlasLayout> layouts;
    try {
        layouts = packer.pack(atlas->input);
    } catch (const std::runtime_error& e) {
        // The error is recognised by the first 26 characters of its message, the full length of
        // the text compared, so anything may follow them. If the packer's wording changed, the
        // exception would leave the constructor instead of becoming a warning.
        if (std::strncmp(e.what(), "Texture atlas does not fit", 26) != 0)
            throw;
        gnrx::LogFormatter(gnr::LOG_WARNING,
                           "Node %1%: %2% materials do not fit into one texture atlas; the node is written without "
                           "textures.") %
            node->id % atlas->entries.size();
        return;
    }
    if (layouts.empty())
        return;
    atlas->layout = std::move(layouts.front());
    for (TA::UVMapping& m : TA::createUVMappings(atlas->entries, atlas->input.views[0], atlas->layout)) {
        // The material is copied out first, because m itself is moved into the same emplace call.
        auto material = m.material;
        mRegions.emplace(std::move(material), std::move(m));
    }
    mAtlas = std::move(atlas);
}

BinaryTexture::~BinaryTexture() = default;

// Returns 0 without an atlas or if the base colour views are all defaults, 2 as soon as one view
// is RGBA8, and 1 otherwise. An empty view list also gives 0, since all_of is true for it.
std::int32_t BinaryTexture::getBaseColorKind() const {
    if (!mAtlas)
        return 0;
    const TA::ViewList& views = mAtlas->input.views[0];
    if (std::all_of(views.begin(), views.end(), [](const TA::ViewPtr& v) { return v->isDefault(); }))
        return 0;
    const bool alpha = std::any_of(views.begin(), views.end(),
                                   [](const TA::ViewPtr& v) { return v->getFormat() == gnrx::Texture::RGBA8; });
    return alpha ? 2 : 1;
}

std::wstring BinaryTexture::getFolder() const {
    return mNode->getFolder() + L"textures/";
}

// Slot 0 holds the ordinary image and slot 1 the DDS file; writeTypeFiles relies on this order
// when it attaches the statistics. The format argument matters for type 0 alone, as the other
// types have fixed formats.
std::array<BinaryTexture::FileName, 2> BinaryTexture::getTextureFileNames(const std::wstring& folder, int type,
                                                                          TextureFormat format) {
    switch (type) {
    case 0:
        return {
            {{format, folder + (format == 2 ? L"0.bin" : L"0.jpg")}, {TEXTURE_FORMAT_DDS, folder + L"0_0_1.bin.dds"}}};
    case 1:
        return {{{2, folder + L"0_0_3.png"}, {TEXTURE_FORMAT_DDS, folder + L"0_0_4.dds"}}};
    case 2:
        return {{{2, folder + L"0_0_6.png"}, {TEXTURE_FORMAT_DDS, folder + L"0_0_7.dds"}}};
    case 3:
        return {{{2, folder + L"0_0_9.png"}, {TEXTURE_FORMAT_DDS, folder + L"0_0_10.dds"}}};
    default:
        throw std::invalid_argument("Unknown texture type.");
    }
}

std::pair<std::uint32_t, std::uint32_t> BinaryTexture::getChannelSize(int type) const {
    return mAtlas ? mAtlas->getChannelSize(type) : std::pair<std::uint32_t, std::uint32_t>{0, 0};
}

void BinaryTexture::write(Writer& writer) {
    if (!mAtlas)
        return;
    const TA::AtlasTextures images =
        TA::createAtlasTextures(mAtlas->layout, mAtlas->input.views, mAtlas->entries, mAtlas->forceAllChannels, L"");
    const std::wstring folder = getFolder();
    std::array<StatisticsList, 4> statistics;
    // Without logging the metadata isn't built, and the files are written with empty statistics
    // lists.
    if (writer.isLogEnabled())
        statistics = makeTextureMetadata(images, folder);
    for (int type = 0; type < 4; ++type)
        writeTypeFiles(writer, images.textures[type], getTextureFileNames(folder, type, mFormat), statistics[type]);
}

// The lambda captures copies and not this, because it may run after the call has returned; the
// shared pointer keeps the image alive until then. A type without a valid image gets no files.
void BinaryTexture::writeTypeFiles(Writer& writer, const std::shared_ptr<gnrx::Texture>& image,
                                   const std::array<FileName, 2>& names, const StatisticsList& statistics) {
    if (!image || !image->isValid())
        return;
    // Encoding is most of a node's cost: the writer may run it on a worker thread (textures are
    // safe to read from several threads; the encoders write into callbacks of the producer's own).
    writer.writeProduced(image->getBufferSize(), [image, names, statistics] {
        std::vector<ProducedMember> members;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto& [format, path] = names[i];
            const gnrx::GNRUtils::ObjectPtr<gnr::MemoryOutputCallbacks> memory(gnr::MemoryOutputCallbacks::create());
            common::encodeTexture(image, common::getTextureEncoderID(format), memory.get(), L"dummy.jpg", 0);
            // No block means the encoder wrote nothing, so the file is left out instead of being
            // written empty.
            if (memory->getNumBlocks() == 0)
                continue;
            std::size_t size = 0;
            // The bytes are copied because the memory object that owns the block is released at
            // the end of this iteration.
            const std::uint8_t* bytes = memory->getBlock(0, &size);
            // The statistics go with the first name, so the two files of a type don't both carry
            // them.
            members.push_back({path, std::vector<std::uint8_t>(bytes, bytes + size), format == TEXTURE_FORMAT_DDS,
                               i == 0 ? statistics : StatisticsList()});
        }
        return members;
    });
}

std::array<StatisticsList, 4> BinaryTexture::makeTextureMetadata(const TA::AtlasTextures& images,
                                                                 const std::wstring& folder) const {
    std::array<StatisticsList, 4> lists;
    auto builders = TA::createAtlasMetadata(images.textures, images.mappings);
    for (int type = 0; type < 4; ++type) {
        gnr::AttributeMapBuilder* builder = builders[type].get();
        if (builder == nullptr)
            continue;
        const auto names = getTextureFileNames(folder, type, mFormat);
        builder->setString(L"Texture Paths", (names[0].second + L", " + names[1].second).c_str());
        // The attribute map is released through ObjectDestroyer rather than delete, once the last
        // list that shares it is gone.
        lists[type].push_back({{},
                               gnr::CT_TEXTURE,
                               std::shared_ptr<const gnr::AttributeMap>(builder->createAttributeMap(),
                                                                        gnrx::GNRUtils::ObjectDestroyer())});
    }
    return lists;
}

// Writes exactly one JSON value in either case. The check also covers a missing atlas, so the size
// below comes from a real one.
void BinaryTexture::writeTextureDefinitions(JsonWriter& json) const {
    if (getBaseColorKind() == 0) {
        json.Null();
        return;
    }
    const auto [w, h] = getChannelSize(0);
    const char* mime = getMimeType(mFormat);
    // Width, height and id share one number: 2048 by 1024 with id 5 gives 2^60 + 2^55 + 2^42 + 5.
    // The fields stay apart as long as the height is below 4096 and mId fits in 32 bits.
    const std::uint64_t imageId = (std::uint64_t{1} << 60) + (std::uint64_t{w} << 44) + (std::uint64_t{h} << 32) + mId;
    const std::string id = std::to_string(mId);
    // Written as text, because a JSON reader that stores numbers as doubles would round values
    // above 2^53.
    const std::string imageText = std::to_string(imageId);
    json.StartObject();
    json.String(id.c_str()).StartObject();
    json.String("encoding").StartArray().String(mime).String("image/vnd-ms.dds").EndArray();
    json.String("wrap").StartArray().String("repeat").String("repeat").EndArray();
    json.String("atlas").Bool(true);
    json.String("uvSet").String("uv0");
    json.String("channels").String(std::strstr(mime, "jpeg") != nullptr ? "rgb" : "rgba");
    json.String("images").StartArray().StartObject();
    json.String("id").String(imageText.c_str());
    json.String("size").Uint(h);
    json.String("pixelInWorldUnits").Double(1.0);
    // Same order as the encodings above: first the image in mFormat, then the DDS file.
    json.String("href").StartArray().String("../textures/0").String("../textures/0_0_1").EndArray();
    json.EndObject().EndArray();
    json.EndObject();
    json.EndObject();
}

} // namespace i3s
