/*
 * Builds, thins and writes the level-of-detail tree of a layer. Content enters at single nodes
 * through setContent or by linking subtrees with addChild, and both grow the boxes of every node
 * above. finalize then works from the leaves up: it merges child content into empty parents, cuts
 * what exceeds the budget and chains in extra nodes where the error falls too steeply. The writing
 * methods come last, since they and the error methods keep fitted boxes, texture errors and
 * feature counts from their first call and do not notice later changes.
 */
#include "scenelayer/TreeNode.h"

#include "scenelayer/BinaryTexture.h"
#include "scenelayer/CoordinateSystem.h"
#include "scenelayer/FeatureData.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/MaterialDefinition.h"
#include "scenelayer/Store.h"

#include "common/JsonWriter.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/GNRUtils.h"
#include "util/OrientedBoundingBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace i3s {

// Rows 0 to 2 of the matrix are the full edge vectors, and row 3 is the corner they start from,
// reached by going back half an edge along each axis. With centre x 10 and half extent 3 along the
// x axis, the edge is 6 and the corner lies at x 7.
util::OBB<double> fitOBB(const double* points, std::int32_t count) {
    const util::OrientedBoundingBox box = util::computeOrientedBoundingBox(points, count);
    std::array<double, 16> m{};
    std::array<double, 3> corner = box.center;
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) {
            m[4 * i + a] = 2.0 * box.halfExtents[i] * box.axes[i][a];
            corner[a] -= box.halfExtents[i] * box.axes[i][a];
        }
    m[12] = corner[0];
    m[13] = corner[1];
    m[14] = corner[2];
    m[15] = 1.0;
    return util::OBB<double>(m);
}

// The zero matrix only fills obb until getOBB fits it; obbValid tells the two states apart.
TreeNode::TreeNode(Store* owningStore) : store(owningStore), obb(std::array<double, 16>{}) {}

TreeNode::~TreeNode() = default;

// The id must be final and unique in the layer before anything is written, because it alone
// separates the folders: id 12 gives "nodes/12/" below the layer folder.
std::wstring TreeNode::getFolder() const {
    return store->getLayerFolder() + L"nodes/" + std::to_wstring(id) + L"/";
}

void TreeNode::serialize(JsonWriter& json, Writer& writer, StatisticsList& statistics) {
    writeNodeIndexDocument(*this, json, writer, statistics, false);
}

MaterialDefinition* TreeNode::getMaterial() const {
    return sharedResource ? sharedResource->material.get() : nullptr;
}

namespace {

void writeString(JsonWriter& json, const std::string& text) {
    json.String(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

void writeHref(JsonWriter& json, const char* href) {
    json.StartArray().StartObject().String("href").String(href).EndObject().EndArray();
}

} // namespace

// The caller passes the centre already converted, while the half sizes are written as they were
// fitted. The orientation is looked up at the unconverted scene centre and is the left factor of
// the product; swapping the factors would give another rotation.
void TreeNode::writeOBB(JsonWriter& json, const double centre[3]) {
    const util::OBB<double>& box = getOBB();
    CoordinateSystem& cs = *store->getCoordinateSystem();
    const auto axis = [&box](int i) { return util::Vector3d{box.getAxis(i)[0], box.getAxis(i)[1], box.getAxis(i)[2]}; };
    const util::Vector3d sceneCentre{box.getCenter()[0], box.getCenter()[1], box.getCenter()[2]};
    const Quaternion q = quatMultiply(cs.getOrientation(sceneCentre), quatFromAxes(axis(0), axis(1), axis(2)));
    json.String("obb").StartObject();
    json.String("center").StartArray().Double(centre[0]).Double(centre[1]).Double(centre[2]).EndArray();
    json.String("halfSize").StartArray();
    for (int i = 0; i < 3; ++i)
        json.Double(box.getHalfExtent(i));
    json.EndArray();
    json.String("quaternion").StartArray().Double(q.x).Double(q.y).Double(q.z).Double(q.w).EndArray();
    json.EndObject();
}

TreeNode::Sphere TreeNode::writeBoundingVolumes(JsonWriter& json) {
    const util::OBB<double>& box = getOBB();
    CoordinateSystem& cs = *store->getCoordinateSystem();
    util::Vector3d converted;
    cs.transformPoint(converted, util::Vector3d{box.getCenter()[0], box.getCenter()[1], box.getCenter()[2]});
    double halfLength = 0.0;
    // The sphere has to reach the box's corners, so its radius is half the space diagonal: half
    // extents 1, 2 and 2 give sqrt(1 + 4 + 4) = 3, which is then converted at the new centre.
    for (int i = 0; i < 3; ++i)
        halfLength += box.getHalfExtent(i) * box.getHalfExtent(i);
    const Sphere sphere{{converted.x, converted.y, converted.z}, cs.transformRadius(converted, std::sqrt(halfLength))};
    json.String("mbs").StartArray();
    for (const double v : sphere.centre)
        json.Double(v);
    json.Double(sphere.radius).EndArray();
    writeOBB(json, sphere.centre);
    return sphere;
}

// The href is relative to a node's own folder, so node 5 refers to node 7 as "../7". Asking for
// the volumes and the feature count fixes their kept values, so references may be written only
// once the tree is final.
void TreeNode::writeReference(JsonWriter& json) {
    const std::string text = std::to_string(id);
    json.StartObject();
    json.String("id");
    writeString(json, text);
    writeBoundingVolumes(json);
    json.String("href");
    writeString(json, "../" + text);
    json.String("version");
    writeString(json, store->getVersion());
    json.String("featureCount").Uint(static_cast<std::uint32_t>(getFeatureCount()));
    json.EndObject();
}

void TreeNode::writeNodeIndexDocument(TreeNode& node, JsonWriter& json, Writer& writer, StatisticsList& statistics,
                                      bool isRoot) {
    Store& store = *node.store;
    json.StartObject();
    json.String("id");
    writeString(json, isRoot ? std::string("root") : std::to_string(node.id));
    json.String("level").Uint64(node.level);
    json.String("version");
    writeString(json, store.getVersion());
    const Sphere sphere = node.writeBoundingVolumes(json);

    json.String("parentNode");
    if (node.parent != nullptr)
        node.parent->writeReference(json);
    else
        json.Null();
    json.String("children");
    // A leaf writes null here, not an empty array, unlike the neighbours below.
    if (node.children.empty()) {
        json.Null();
    } else {
        json.StartArray();
        for (const auto& child : node.children)
            child->writeReference(json);
        json.EndArray();
    }
    json.String("neighbors").StartArray();
    // The parent's list holds this node too, so it is left out by address. An only child gets an
    // empty array.
    if (node.parent != nullptr)
        for (const auto& sibling : node.parent->children)
            if (!sibling->isSame(&node))
                sibling->writeReference(json);
    json.EndArray();

    // A node below the root without content writes no member references.
    MaterialDefinition* material = node.getMaterial();
    const bool below = node.parent != nullptr;
    json.String("sharedResource");
    if (below && material != nullptr) {
        json.StartObject().String("href").String("./shared/").EndObject();
        node.sharedResource->write(writer);
    } else {
        json.Null();
    }
    json.String("attributeData").StartArray();
    if (below && node.attributes)
        store.getAttributeManager().writeNodeAttributes(*node.attributes, json, writer, node.getFolder());
    json.EndArray();
    json.String("featureData");
    if (below && node.featureData) {
        writeHref(json, "./features/0");
        node.featureData->write(writer);
    } else {
        json.Null();
    }
    json.String("geometryData");
    writeHref(json, "./geometries/0");
    json.String("textureData");
    bool textured = false;
    if (below && material != nullptr) {
        // buildLodContent drops the texture whenever it adds materials, so it has to be made
        // before its kind can be read.
        material->ensureTexture();
        textured = material->texture && material->texture->getBaseColorKind() != 0;
    }
    if (textured)
        writeHref(json, "./textures/0");
    else
        json.StartArray().EndArray();
    if (below) {
        json.String("lodSelection").StartArray().StartObject();
        json.String("metricType").String("maxScreenThreshold");
        json.String("maxError").Double(node.getMaxError());
        json.EndObject().EndArray();
    }
    json.EndObject();

    if (isRoot)
        return;
    // The children start their documents only after this one's object is closed. Each of them does
    // the same for its own children, which carries the writing through the whole subtree.
    for (const auto& child : node.children)
        child->write(writer);
    if (!writer.isLogEnabled())
        return;
    const gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    if (node.featureData)
        builder->setBool(L"Has Geometry", true);
    if (material != nullptr)
        builder->setInt(L"Texture Id", static_cast<std::int32_t>(material->resourceId));
    if (!node.children.empty()) {
        std::wstring text;
        for (const auto& child : node.children)
            text += std::to_wstring(child->id) + L", ";
        builder->setString(L"Children", text.c_str());
    }
    std::wstring centre;
    for (const double v : sphere.centre) {
        char number[64];
        // The number is formatted as narrow text and widened character by character, which works
        // because it holds plain ASCII only.
        std::snprintf(number, sizeof number, "%f", v);
        centre += std::wstring(number, number + std::strlen(number)) + L", ";
    }
    builder->setString(L"Bounding Sphere Center", centre.c_str());
    builder->setFloat(L"Bounding Sphere Radius", sphere.radius);
    builder->setInt(L"Node Id", static_cast<std::int32_t>(static_cast<std::uint32_t>(node.id)));
    // The map is handed over with ObjectDestroyer as its deleter, so it is released the library's
    // way once the last holder of the record lets go.
    statistics.push_back(
        {{},
         gnr::CT_UNDEFINED,
         std::shared_ptr<const gnr::AttributeMap>(builder->createAttributeMap(), gnrx::GNRUtils::ObjectDestroyer())});
}

// Unlike the index document, an entry names its children by id only and puts the node's resources
// in one "mesh" object. That object is null for id 0 and for a node that lacks either a material
// or feature data.
void TreeNode::writePageEntry(JsonWriter& json) {
    json.StartObject();
    json.String("index").Uint64(id);
    const util::OBB<double>& box = getOBB();
    util::Vector3d converted;
    store->getCoordinateSystem()->transformPoint(
        converted, util::Vector3d{box.getCenter()[0], box.getCenter()[1], box.getCenter()[2]});
    const double centre[3] = {converted.x, converted.y, converted.z};
    writeOBB(json, centre);
    if (!children.empty()) {
        json.String("children").StartArray();
        for (const auto& child : children)
            json.Uint64(child->id);
        json.EndArray();
    }
    json.String("mesh");
    MaterialDefinition* material = getMaterial();
    if (id == 0 || material == nullptr || !featureData) {
        json.Null();
    } else {
        material->ensureTexture();
        I3sMesh& mesh = *featureData->mesh;
        json.StartObject();
        json.String("material").StartObject();
        json.String("definition").Int64(material->materialIndex);
        json.String("resource").Uint64(id);
        json.EndObject();
        json.String("geometry").StartObject();
        json.String("definition").Uint(0);
        json.String("resource").Uint64(id);
        // Vertices are not shared between faces, so each face counts three: 100 faces give 300.
        json.String("vertexCount").Uint64(3 * mesh.getLayout().faceCount);
        json.String("featureCount").Uint64(mesh.features.size());
        json.EndObject();
        json.String("attribute").StartObject().String("resource").Uint64(id).EndObject();
        json.EndObject();
    }
    if (parent != nullptr) {
        // The factor is pi / 4, which makes the threshold the area of a circle with diameter x: an
        // error of 10 gives about 78.54.
        const double x = getMaxError();
        json.String("lodThreshold").Double(x * 0.7853981633974483 * x);
    }
    json.EndObject();
}

// The mesh is shared with the entry, not copied, and mesh and material get plain pointers back to
// this node, so one entry belongs to one node and the node must outlive their use. Call it before
// getOBB, which would otherwise keep a box fitted without this mesh.
void TreeNode::setContent(const NodeMeshEntry& entry) {
    I3sMesh& mesh = *entry.mesh;
    mesh.owner = this;
    if (entry.material)
        entry.material->node = this;
    if (!mesh.boundsComputed) {
        std::vector<double> coords;
        mesh.appendVertexCoords(coords);
        mesh.bounds.reset();
        // The coordinates come as x, y, z triples; the bound i + 2 keeps the loop off an empty
        // list or an incomplete last triple.
        for (std::size_t i = 0; i + 2 < coords.size(); i += 3)
            mesh.bounds.add(coords[i], coords[i + 1], coords[i + 2]);
        mesh.boundsComputed = true;
    }
    growBox(mesh.bounds);
    attributes = entry.attributes;
    featureData = std::make_shared<FeatureData>(this, entry.mesh);
    if (!sharedResource)
        sharedResource = std::make_shared<SharedResource>(this);
    // Assigned even when the entry has no material, so that one from an earlier content does not
    // stay.
    sharedResource->material = entry.material;
}

const util::OBB<double>& TreeNode::getOBB() {
    if (!obbValid) {
        std::vector<double> points;
        // Eight corners of three coordinates make 24 numbers per child; the content's vertices
        // come on top.
        points.reserve(children.size() * 24);
        for (const auto& child : children) {
            const util::OBB<double>& c = child->getOBB();
            for (int k = 0; k < 8; ++k) {
                // Each bit of k flips the sign along one axis, so k from 0 to 7 visits every
                // corner once: k = 5 gives -1, 1, -1.
                const double s[3] = {k & 1 ? -1.0 : 1.0, k & 2 ? -1.0 : 1.0, k & 4 ? -1.0 : 1.0};
                for (int a = 0; a < 3; ++a) {
                    double v = c.getCenter()[a];
                    for (int i = 0; i < 3; ++i)
                        v += s[i] * c.getHalfExtent(i) * c.getAxis(i)[a];
                    points.push_back(v);
                }
            }
        }
        if (featureData)
            featureData->mesh->appendVertexCoords(points);
        obb = fitOBB(points.data(), static_cast<std::int32_t>(points.size() / 3));
        obbValid = true;
    }
    return obb;
}

// Computed anew on each call, because finalize still changes the errors below. Taking the maximum
// keeps a parent's error from falling under a child's: an own error of 90 gives 2, but a child
// with 3 makes it 3.
double TreeNode::getGeometricError() const {
    double error = std::max(featureData ? featureData->error / 45.0 : 0.0, minError);
    for (const auto& child : children)
        error = std::max(error, child->getGeometricError());
    return error;
}

double TreeNode::getTextureError() {
    if (textureError != -1.0)
        return textureError;
    // Stored before the early returns, so a node without a material answers 0 from then on and is
    // not examined again. -1 is free as the mark for "not computed", as a length is not negative.
    textureError = 0.0;
    if (!sharedResource || !sharedResource->material)
        return textureError;
    MaterialDefinition& material = *sharedResource->material;
    material.ensureTexture();
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    // Width and height are maximised separately, so channels of 512 x 256 and 256 x 1024 count as
    // 512 x 1024.
    for (int type = 0; type < 4; ++type) {
        const auto size = material.texture->getChannelSize(type);
        w = std::max(w, size.first);
        h = std::max(h, size.second);
    }
    if ((w != 0 || h != 0) && featureData)
        textureError = featureData->mesh->meanTextureScale(material.texture->getRegionMap(), {w, h});
    return textureError;
}

// This is the reciprocal of the larger error: E = 4 and T = 0.5 give min(0.25, 2) = 0.25. A zero
// error divides to infinity and so leaves the choice to the other one.
double TreeNode::errorReciprocal() {
    return std::min(1.0 / getGeometricError(), 1.0 / getTextureError());
}

double TreeNode::getMaxError() {
    const double e = getGeometricError();
    const double t = getTextureError();
    // 0 x infinity (a point-sized box without error) is no error either.
    if (e == 0.0 && t == 0.0)
        return MAX_ERROR;
    // A diameter of 100 with E = 2 and T = 0.5 gives 100 x 0.5 = 50. NaN needs its own test
    // because it compares false with MAX_ERROR.
    const double error = box.getDiameter() * std::min(1.0 / e, 1.0 / t);
    return std::isnan(error) || error > MAX_ERROR ? MAX_ERROR : error;
}

std::uint64_t TreeNode::countNodes() const {
    std::uint64_t n = 1;
    for (const auto& child : children)
        n += child->countNodes();
    return n;
}

// An inner node's own merged attributes are passed over while it has children. Once reduceContent
// has dropped them, the node counts as a leaf and its merged attributes answer instead.
std::set<std::uint64_t> TreeNode::getFeatureIds() const {
    if (children.empty())
        return attributes ? attributes->getFeatureIds() : std::set<std::uint64_t>{};
    std::set<std::uint64_t> ids;
    for (const auto& child : children) {
        std::set<std::uint64_t> childIds = child->getFeatureIds();
        // merge moves the set's elements over without copying; an id already present stays behind,
        // so a feature found in several children counts once.
        ids.merge(childIds);
    }
    return ids;
}

std::uint64_t TreeNode::getFeatureCount() {
    if (!mFeatureCountValid) {
        mFeatureCount = getFeatureIds().size();
        mFeatureCountValid = true;
    }
    return mFeatureCount;
}

// Boxes only ever grow: thinning a content later does not shrink them.
void TreeNode::growBox(const gnrx::BoundingBox& added) {
    for (TreeNode* n = this; n != nullptr; n = n->parent)
        n->box.add(added);
}

void TreeNode::setLevel(std::uint64_t newLevel) {
    level = newLevel;
    for (const auto& child : children)
        child->setLevel(newLevel + 1);
}

// The level is set first so that the whole subtree is numbered from this node, and the child's box
// is read before the pointer is moved into the list.
void TreeNode::addChild(std::unique_ptr<TreeNode> child) {
    child->setLevel(level + 1);
    child->parent = this;
    growBox(child->box);
    children.push_back(std::move(child));
}

// Children go first because a parent merges their finished content. Merging precedes thinning,
// which needs the merged size, and the extra nodes come last because they compare errors that
// thinning sets.
void TreeNode::finalize() {
    for (const auto& child : children)
        child->finalize();
    buildLodContent();
    reduceContent();
    insertIntermediateNodes();
}

void TreeNode::buildLodContent() {
    if (featureData || children.empty())
        return;
    // The material comes from the child with the largest box volume (the earlier on a tie);
    // children without content take no part.
    const TreeNode* picked = nullptr;
    double pickedVolume = 0.0;
    for (const auto& child : children) {
        if (!child->sharedResource || !child->sharedResource->material)
            continue;
        std::vector<double> size;
        child->box.getSize(size);
        const double volume = size[0] * size[1] * size[2];
        // The null test lets a flat child with volume 0 be picked when no other has a material.
        if (picked == nullptr || volume > pickedVolume) {
            picked = child.get();
            pickedVolume = volume;
        }
    }
    std::shared_ptr<MaterialDefinition> material;
    if (picked != nullptr) {
        sharedResource = std::make_shared<SharedResource>(this);
        material = MaterialDefinition::createForNode(*picked->sharedResource->material, this, store->nextResourceId());
        sharedResource->material = material;
    }
    for (const auto& child : children) {
        if (material && child->sharedResource && child->sharedResource->material) {
            MaterialDefinition& from = *child->sharedResource->material;
            // An atlas made for the shorter material list no longer fits.
            material->texture.reset();
            material->materials.insert(material->materials.end(), from.materials.begin(), from.materials.end());
            // The child's values of its meshes move up while both lists are complete (the child
            // computes them again should it make its texture once more).
            const bool carry =
                material->texels.size() == material->meshes.size() && from.texels.size() == from.meshes.size();
            // The test above has to come before this insert, which makes the lists differ in
            // length. With 3 of 3 values here and 2 of 2 in the child the result is 5 of 5; with 0
            // of 2 it stays 3 of 5, and the next child's values are not carried either.
            material->meshes.insert(material->meshes.end(), from.meshes.begin(), from.meshes.end());
            if (carry)
                material->texels.insert(material->texels.end(), from.texels.begin(), from.texels.end());
            // Swapping with an empty vector gives the memory back, which clear would not.
            std::vector<MeshTexels>().swap(from.texels);
            material->textureFormat = material->probeTextureFormat();
            material->blend = material->blend || from.blend;
        }
        if (child->featureData) {
            if (featureData) {
                featureData->mesh->merge(*child->featureData->mesh);
            } else {
                // The first child's mesh is copied so that later merges go into this node's object
                // and the child keeps its own. The copy still names the child as owner, hence the
                // next line.
                auto mesh = std::make_shared<I3sMesh>(*child->featureData->mesh);
                mesh->owner = this;
                featureData = std::make_shared<FeatureData>(this, std::move(mesh));
            }
        }
        if (child->attributes) {
            if (attributes)
                attributes->merge(*child->attributes);
            else
                attributes = child->attributes->clone();
        }
    }
}

bool TreeNode::hasReducedBelow() const {
    for (const auto& child : children)
        if ((child->featureData && child->featureData->reduced) || child->hasReducedBelow())
            return true;
    return false;
}

void TreeNode::reduceContent() {
    if (children.empty())
        return;
    if (featureData && featureData->mesh->getLayout().getTotalSize() > CONTENT_BUDGET) {
        I3sMesh& mesh = *featureData->mesh;
        std::vector<GroupInfo> groups = mesh.getGroupInfos();
        // The largest groups come first, so what is cut is the finest detail, and the first group
        // cut is also the largest one missing.
        sortByDecreasingDiameter(groups);
        std::uint64_t sum = 0;
        std::size_t firstDropped = groups.size();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            sum += groups[i].estimatedBytes;
            if (sum > CONTENT_BUDGET) {
                // At least one group stays, even when the first alone is over the budget. With
                // estimates of 1.5, 0.4 and 0.3 MiB the sums are 1.5, 1.9 and 2.2, so the third
                // group is the first to go.
                firstDropped = std::max<std::size_t>(i, 1);
                break;
            }
        }
        if (firstDropped < groups.size()) {
            featureData->error = groups[firstDropped].bounds.getDiameter();
            std::vector<std::uint64_t> dropped;
            dropped.reserve(groups.size() - firstDropped);
            for (std::size_t i = firstDropped; i < groups.size(); ++i)
                dropped.push_back(groups[i].groupId);
            mesh.removeGroups(dropped);
        }
        // Set even when no group was dropped, and it keeps the children of this node and of those
        // above from being cleared.
        featureData->reduced = true;
    }
    const bool reduced = featureData && featureData->reduced;
    // Children may go only if nothing here or further down was thinned, since otherwise they hold
    // detail this node lacks.
    if (!reduced && level >= static_cast<std::uint32_t>(store->getMaxDepth()) && !hasReducedBelow())
        children.clear();
}

// With errors 8 here and 1 in the child, the ratio is 8, f is 3 and g is 2, so two nodes are added
// and the errors run 8, 4, 2, 1, as long as no texture error exceeds these. A ratio of 2.5 rounds
// to f = 1 and adds nothing.
void TreeNode::insertIntermediateNodes() {
    const double a = errorReciprocal();
    for (auto& slot : children) {
        const double c = slot->errorReciprocal();
        // A child without any error has an infinite reciprocal, from which no number of steps
        // follows.
        if (a >= c || std::isinf(c))
            continue;
        const double ratio = c / a;
        const auto f = static_cast<std::uint32_t>(std::round(std::log(ratio) / std::log(2.0)));
        if (f <= 1)
            continue;
        const double g = std::pow(ratio, 1.0 / f);
        for (std::uint32_t k = 1; k < f; ++k) {
            auto n = std::make_unique<TreeNode>(store);
            n->level = level + 1;
            // Must be read before the next line moves the slot's node away. Each round starts from
            // the node added last, so the errors climb from the child towards this node.
            n->minError = g / slot->errorReciprocal();
            n->addChild(std::move(slot));
            n->buildLodContent();
            // The parent is linked only now, so addChild grew just the new node's box; the next
            // line passes it on from here.
            n->parent = this;
            growBox(n->box);
            // The chain's top takes the child's old place, so the list keeps its length and order
            // while the loop runs over it.
            slot = std::move(n);
        }
    }
}

} // namespace i3s
