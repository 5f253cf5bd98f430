/*
 * Gives tests two separate views of the same COLLADA text. Document keeps a parsed XML tree for
 * queries, and expectSoundStructure runs on top of it, first collecting ids and element counts and
 * then testing the primitives against them. AssimpScene loads the text through assimp instead and
 * reduces the node tree to a face total and a world-space bounding box. Problems in the structural
 * check surface as gtest failures, while a failed load shows as ok() being false or as a null
 * scene.
 */
#pragma once

// Independent readers of the COLLADA documents the tests write: libxml2 XPath queries, a structural
// check of every reference and index, and assimp's reader (no post-processing).

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace colladatest {

// A parsed document with XPath queries in the COLLADA namespace (prefix c).
class Document {
public:
    // The parser gets no network access, and "doc.dae" only names the in-memory buffer.
    explicit Document(const std::string& text)
        : mDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "doc.dae", nullptr, XML_PARSE_NONET)) {
        if (mDoc != nullptr) {
            mContext = xmlXPathNewContext(mDoc);
            // XPath 1.0 has no default namespace, so an unprefixed element name would match
            // nothing in a namespaced document. Binding the root's namespace to "c" makes
            // "//c:source" work; if the root has none, "c:" queries fail to evaluate and nodes()
            // returns an empty list.
            const xmlChar* ns = xmlDocGetRootElement(mDoc)->ns ? xmlDocGetRootElement(mDoc)->ns->href : nullptr;
            if (ns != nullptr)
                xmlXPathRegisterNs(mContext, BAD_CAST "c", ns);
        }
    }
    ~Document() {
        // The context refers to the document, so it goes first.
        if (mContext != nullptr)
            xmlXPathFreeContext(mContext);
        if (mDoc != nullptr)
            xmlFreeDoc(mDoc);
    }
    bool ok() const { return mDoc != nullptr; }

    // The returned nodes belong to the parsed tree and must not outlive this Document. A query
    // that fails to evaluate looks the same as one without matches.
    std::vector<xmlNode*> nodes(const std::string& path) const {
        std::vector<xmlNode*> out;
        xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST path.c_str(), mContext);
        if (result != nullptr && result->nodesetval != nullptr)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                out.push_back(result->nodesetval->nodeTab[i]);
        // Frees the result and its node table, not the nodes themselves, and accepts null.
        xmlXPathFreeObject(result);
        return out;
    }
    std::size_t count(const std::string& path) const { return nodes(path).size(); }

    // A missing attribute and an empty one both give ""; hasAttribute tells them apart. libxml2
    // hands out an allocated copy, hence the xmlFree.
    static std::string attribute(xmlNode* node, const char* name) {
        xmlChar* value = xmlGetProp(node, BAD_CAST name);
        std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    static bool hasAttribute(xmlNode* node, const char* name) { return xmlHasProp(node, BAD_CAST name) != nullptr; }
    static std::string text(xmlNode* node) {
        xmlChar* value = xmlNodeGetContent(node);
        std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return out;
    }

private:
    xmlDoc* mDoc = nullptr;
    xmlXPathContext* mContext = nullptr;
};

inline std::vector<double> numbers(const std::string& text) {
    std::istringstream in(text);
    // Keeps '.' as the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    std::vector<double> out;
    // Reading stops at the first token that is not a number, so malformed text yields a shorter
    // list, which the count comparisons then expose.
    for (double v; in >> v;)
        out.push_back(v);
    return out;
}

// Every "#id" reference resolves; every float_array holds its count; every index list holds
// (vertex count) x (largest offset + 1) indices, each below its accessor's count.
inline void expectSoundStructure(const std::string& text) {
    const Document d(text);
    ASSERT_TRUE(d.ok());
    std::set<std::string> ids;
    for (xmlNode* n : d.nodes("//*[@id]"))
        ids.insert(Document::attribute(n, "id"));
    for (const char* attribute : {"url", "source", "target"})
        for (xmlNode* n : d.nodes(std::string("//*[@") + attribute + "]")) {
            const std::string ref = Document::attribute(n, attribute);
            // Only local references are checked: "#mesh0" looks up "mesh0", while external or
            // empty ones are passed over.
            if (!ref.empty() && ref[0] == '#') {
                EXPECT_EQ(ids.count(ref.substr(1)), 1u) << attribute << " " << ref;
            }
        }
    for (xmlNode* a : d.nodes("//c:float_array"))
        EXPECT_EQ(numbers(Document::text(a)).size(), std::stoul(Document::attribute(a, "count")));
    std::map<std::string, std::size_t> accessorCount; // source id -> elements
    for (xmlNode* s : d.nodes("//c:source")) {
        const std::string id = Document::attribute(s, "id");
        for (xmlNode* a : d.nodes("//c:source[@id='" + id + "']/c:technique_common/c:accessor"))
            accessorCount[id] = std::stoul(Document::attribute(a, "count"));
    }
    // A primitive's input can name a vertices element instead of a source, so that id takes over
    // the count of the source behind it. This must follow the loop over sources, which fills those
    // counts.
    for (xmlNode* v : d.nodes("//c:vertices"))
        for (xmlNode* input : d.nodes("//c:vertices[@id='" + Document::attribute(v, "id") + "']/c:input"))
            accessorCount[Document::attribute(v, "id")] = accessorCount[Document::attribute(input, "source").substr(1)];
    for (const char* kind : {"triangles", "polylist", "polygons"}) {
        for (xmlNode* primitive : d.nodes(std::string("//c:") + kind)) {
            std::vector<std::size_t> limits;
            std::size_t width = 0;
            for (xmlNode* n = primitive->children; n != nullptr; n = n->next) {
                if (n->type != XML_ELEMENT_NODE || !xmlStrEqual(n->name, BAD_CAST "input"))
                    continue;
                // With inputs at offsets 0 and 1, width becomes 2 and limits holds one bound for
                // each. An offset no input names keeps the bound 0, as does an unknown source id,
                // so an index in that slot fails.
                const std::size_t offset = std::stoul(Document::attribute(n, "offset"));
                limits.resize(std::max(limits.size(), offset + 1), 0);
                limits[offset] = accessorCount[Document::attribute(n, "source").substr(1)];
                width = std::max(width, offset + 1);
            }
            // Stops here because width is the divisor below.
            ASSERT_GT(width, 0u);
            std::vector<double> vcount;
            for (xmlNode* n = primitive->children; n != nullptr; n = n->next)
                if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "vcount"))
                    vcount = numbers(Document::text(n));
            std::vector<std::vector<double>> lists;
            // Recurses into "ph", which wraps an outline "p" and its holes "h"; each becomes a
            // list of its own. The std::function lets the lambda call itself by name.
            const std::function<void(xmlNode*)> collect = [&](xmlNode* parent) {
                for (xmlNode* n = parent->children; n != nullptr; n = n->next) {
                    if (n->type != XML_ELEMENT_NODE)
                        continue;
                    if (xmlStrEqual(n->name, BAD_CAST "p") || xmlStrEqual(n->name, BAD_CAST "h"))
                        lists.push_back(numbers(Document::text(n)));
                    else if (xmlStrEqual(n->name, BAD_CAST "ph"))
                        collect(n);
                }
            };
            collect(primitive);
            std::size_t corners = 0;
            for (const auto& list : lists) {
                // Indices are interleaved by offset: with width 2, list[3] is tested against
                // limits[1], and six indices make three corners.
                EXPECT_EQ(list.size() % width, 0u);
                for (std::size_t i = 0; i < list.size(); ++i)
                    EXPECT_LT(list[i], static_cast<double>(limits[i % width])) << kind << " index " << i;
                corners += list.size() / width;
            }
            // A vcount of "4 4 3" sums to 11, so with width 2 the list must hold 22 indices.
            if (std::string(kind) == "polylist") {
                double sum = 0;
                for (double v : vcount)
                    sum += v;
                EXPECT_EQ(static_cast<double>(corners), sum);
            }
            if (std::string(kind) == "triangles") {
                EXPECT_EQ(corners, 3 * std::stoul(Document::attribute(primitive, "count")));
            }
        }
    }
}

// The importer owns the scene, so the pointer is valid only while this object lives.
struct AssimpScene {
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    std::size_t faces = 0;
    // Minimum x, y, z, then maximum x, y, z. It starts inverted so that the first vertex replaces
    // both ends; without vertices it stays inverted.
    std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};

    struct Material {
        std::string name;
        std::array<float, 3> diffuse{};
        std::string diffuseTexture; // empty without one
    };
    // The materials as assimp reads them.
    std::vector<Material> materials() const {
        // A property assimp doesn't report leaves its default: an empty string or black. A failed
        // load gives an empty list.
        std::vector<Material> out;
        for (unsigned i = 0; scene != nullptr && i < scene->mNumMaterials; ++i) {
            const aiMaterial* m = scene->mMaterials[i];
            Material read;
            aiString name;
            if (m->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS)
                read.name = name.C_Str();
            aiColor3D colour;
            if (m->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == aiReturn_SUCCESS)
                read.diffuse = {colour.r, colour.g, colour.b};
            aiString path;
            if (m->GetTexture(aiTextureType_DIFFUSE, 0, &path) == aiReturn_SUCCESS)
                read.diffuseTexture = path.C_Str();
            out.push_back(std::move(read));
        }
        return out;
    }

    explicit AssimpScene(const std::string& text) {
        // Memory has no file extension, so "dae" is the format hint. The member must be set before
        // walk, which reads it.
        scene = importer.ReadFileFromMemory(text.data(), text.size(), 0, "dae");
        if (scene != nullptr)
            walk(scene->mRootNode, aiMatrix4x4());
    }
    // Visits meshes per node, so a mesh used by two nodes adds its faces twice and widens the box
    // at both placements.
    void walk(const aiNode* node, aiMatrix4x4 parent) {
        // The local transform applies first: a vertex at x = 1 under a child scale of 2 and a
        // parent shift of 10 lands at 12.
        const aiMatrix4x4 world = parent * node->mTransformation;
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
            faces += mesh->mNumFaces;
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const aiVector3D p = world * mesh->mVertices[v];
                const double c[3] = {p.x, p.y, p.z};
                for (int a = 0; a < 3; ++a) {
                    box[a] = std::min(box[a], c[a]);
                    box[3 + a] = std::max(box[3 + a], c[a]);
                }
            }
        }
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            walk(node->mChildren[i], world);
    }
};

} // namespace colladatest
