// What the COLLADA documents hold: geometries, the visual scene, materials and effects, checked by
// xmllint against the schema, by a structural check of every reference and index (libxml2) and by
// assimp's reader.

#include "ColladaTestSupport.h"

#include "gnrtest/TempDir.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace objtest;
using namespace colladatest;

// A parsed document with XPath queries in the COLLADA namespace (prefix c).
class Document {
public:
    explicit Document(const std::string& text)
        : mDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "doc.dae", nullptr, XML_PARSE_NONET)) {
        if (mDoc != nullptr) {
            mContext = xmlXPathNewContext(mDoc);
            const xmlChar* ns = xmlDocGetRootElement(mDoc)->ns ? xmlDocGetRootElement(mDoc)->ns->href : nullptr;
            if (ns != nullptr)
                xmlXPathRegisterNs(mContext, BAD_CAST "c", ns);
        }
    }
    ~Document() {
        if (mContext != nullptr)
            xmlXPathFreeContext(mContext);
        if (mDoc != nullptr)
            xmlFreeDoc(mDoc);
    }
    bool ok() const { return mDoc != nullptr; }

    std::vector<xmlNode*> nodes(const std::string& path) const {
        std::vector<xmlNode*> out;
        xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST path.c_str(), mContext);
        if (result != nullptr && result->nodesetval != nullptr)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                out.push_back(result->nodesetval->nodeTab[i]);
        xmlXPathFreeObject(result);
        return out;
    }
    std::size_t count(const std::string& path) const { return nodes(path).size(); }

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

std::vector<double> numbers(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<double> out;
    for (double v; in >> v;)
        out.push_back(v);
    return out;
}

// Every "#id" reference resolves; every float_array holds its count; every index list holds
// (vertex count) x (largest offset + 1) indices, each below its accessor's count.
void expectSoundStructure(const std::string& text) {
    const Document d(text);
    ASSERT_TRUE(d.ok());
    std::set<std::string> ids;
    for (xmlNode* n : d.nodes("//*[@id]"))
        ids.insert(Document::attribute(n, "id"));
    for (const char* attribute : {"url", "source", "target"})
        for (xmlNode* n : d.nodes(std::string("//*[@") + attribute + "]")) {
            const std::string ref = Document::attribute(n, attribute);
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
                const std::size_t offset = std::stoul(Document::attribute(n, "offset"));
                limits.resize(std::max(limits.size(), offset + 1), 0);
                limits[offset] = accessorCount[Document::attribute(n, "source").substr(1)];
                width = std::max(width, offset + 1);
            }
            ASSERT_GT(width, 0u);
            std::vector<double> vcount;
            for (xmlNode* n = primitive->children; n != nullptr; n = n->next)
                if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "vcount"))
                    vcount = numbers(Document::text(n));
            std::vector<std::vector<double>> lists;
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
                EXPECT_EQ(list.size() % width, 0u);
                for (std::size_t i = 0; i < list.size(); ++i)
                    EXPECT_LT(list[i], static_cast<double>(limits[i % width])) << kind << " index " << i;
                corners += list.size() / width;
            }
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

struct AssimpScene {
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    std::size_t faces = 0;
    std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};

    explicit AssimpScene(const std::string& text) {
        scene = importer.ReadFileFromMemory(text.data(), text.size(), 0, "dae");
        if (scene != nullptr)
            walk(scene->mRootNode, aiMatrix4x4());
    }
    void walk(const aiNode* node, aiMatrix4x4 parent) {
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

class ColladaDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_SKIP() << World::get().whyNotRunning();
    }
};

TEST_F(ColladaDocumentTest, LifecycleThreeLotsReadBackEverywhere) {
    gnrtest::TempDir dir;
    auto output = fileOutput(dir.path());
    ASSERT_EQ(exportLots(threeLots(), output.get(),
                         [](gnr::AttributeMapBuilder& b) {
                             b.setString(L"meshGranularity", L"AS_GENERATED");
                             b.setString(L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES");
                         },
                         COLLADA_ID),
              gnr::STATUS_OK);
    output.reset();
    const std::string text = readFile(dir / "base_name_0.dae");
    expectValidDocument(text, false);
    expectSoundStructure(text);
    AssimpScene read(text);
    ASSERT_NE(read.scene, nullptr) << read.importer.GetErrorString();
    EXPECT_EQ(read.faces, 1u + 9u + 1u);
    const std::array<double, 6> expected{0, 0, 0, 50, 0, 10};
    for (int a = 0; a < 6; ++a)
        EXPECT_NEAR(read.box[a], expected[a], 1e-4) << a;
    const Document d(text);
    EXPECT_EQ(d.count("//c:library_materials/c:material"), read.scene->mNumMaterials);
}

TEST_F(ColladaDocumentTest, PrimitivesByFacesHolesAndTriangulation) {
    struct Case {
        const char* what;
        std::vector<Lot> lots;
        OptionEdit edit;
        std::vector<std::pair<std::string, std::size_t>> counts;
    };
    Lot pentagon = threeLots()[1];
    const Case cases[] = {
        {"a quad: polylist", {quad(L"q")}, {}, {{"//c:polylist", 1}, {"//c:polylist/c:vcount", 1}, {"//c:triangles", 0}}},
        {"a quad triangulated", {quad(L"q")},
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", true); },
         {{"//c:polylist", 0}, {"//c:triangles", 1}}},
        {"a hole, indexed", {pentagon}, [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"PASS"); },
         {{"//c:polygons", 1}, {"//c:polygons/c:ph", 1}, {"//c:polygons/c:ph/c:p", 1}, {"//c:polygons/c:ph/c:h", 1}}},
        {"a hole, separated",
         {pentagon},
         [](gnr::AttributeMapBuilder& b) {
             b.setString(L"facesWithHoles", L"PASS");
             b.setString(L"vertexIndexing", L"SEPARATED");
         },
         {{"//c:polygons/c:ph/c:h", 1}, {"//c:source/c:technique_common/c:accessor[@count='9'][@stride='3']", 1}}},
        {"two lots as generated: two geometries, two root nodes with their scale", {quad(L"a"), quad(L"b", 10, 20)},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); },
         {{"//c:geometry", 2}, {"//c:visual_scene/c:node", 2}, {"//c:visual_scene/c:node/c:scale", 2},
          {"//c:instance_geometry/c:bind_material/c:technique_common/c:instance_material[@symbol='Material']", 2}}},
        {"merged per material: one geometry", {quad(L"a"), quad(L"b", 10, 20)},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"PER_MATERIAL"); },
         {{"//c:geometry", 1}, {"//c:visual_scene/c:node", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCallbacks out;
        ASSERT_EQ(exportLots(c.lots, &out, c.edit, COLLADA_ID), gnr::STATUS_OK);
        ASSERT_EQ(out.entities.size(), 1u);
        const std::string text = blockText(out.entities[0]);
        expectValidDocument(text, false);
        expectSoundStructure(text);
        const Document d(text);
        for (const auto& [path, n] : c.counts)
            EXPECT_EQ(d.count(path), n) << path << "\n" << text;
    }
}

TEST_F(ColladaDocumentTest, NamesWithMarkupReadBackUnchanged) {
    Lot lot = quad(L"caf\u00e9 & <\"x\">");
    RecordingCallbacks out;
    ASSERT_EQ(exportLots({lot}, &out,
                         [](gnr::AttributeMapBuilder& b) {
                             b.setString(L"meshGranularity", L"AS_GENERATED");
                             b.setString(L"colladaVersion", L"COLLADA_1_5_0");
                         },
                         COLLADA_ID),
              gnr::STATUS_OK);
    const std::string text = blockText(out.entities.at(0));
    const Document d(text);
    ASSERT_TRUE(d.ok()) << text;
    expectValidDocument(text, true);
    for (xmlNode* n : d.nodes("//c:visual_scene"))
        EXPECT_EQ(Document::attribute(n, "name").find_first_of("&<\"\x80\xc3"), std::string::npos);
}

TEST_F(ColladaDocumentTest, StatisticsOfMeshesAndMaterials) {
    RecordingCallbacks out;
    ASSERT_EQ(exportLots({quad(L"a"), quad(L"b", 5, 20)}, &out,
                         [](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }, COLLADA_ID),
              gnr::STATUS_OK);
    const RecordingCallbacks::Stats* geometry = nullptr;
    const RecordingCallbacks::Stats* materials = nullptr;
    for (const auto& s : out.stats) {
        if (s.type == gnr::CT_GEOMETRY && s.values.count(L"Total Polygons") != 0)
            geometry = &s;
        if (s.type == gnr::CT_MATERIAL)
            materials = &s;
    }
    ASSERT_NE(geometry, nullptr);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(geometry->values.at(L"Total Meshes"), std::vector<std::wstring>{L"1"});
    // Both lots merge into one mesh of one node (INSTANCED merges by material).
    EXPECT_EQ(geometry->values.at(L"Total Polygons"), std::vector<std::wstring>{L"2"});
    EXPECT_EQ(geometry->values.at(L"Instance Occurrences"), std::vector<std::wstring>{L"1"});
    ASSERT_EQ(geometry->values.at(L"Material").size(), 1u);
    const std::wstring& material = geometry->values.at(L"Material")[0];
    EXPECT_EQ(material.substr(material.size() - 4), L"(1),") << utf8(material);
    EXPECT_EQ(geometry->indices, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(materials->values.at(L"Total Materials"), std::vector<std::wstring>{L"1"});
}

} // namespace
