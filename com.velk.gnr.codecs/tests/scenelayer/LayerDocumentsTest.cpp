/*
 * Checks a scene layer's documents from the parts to the whole: the paging of a node tree, the
 * fixed JSON fragments, then complete layers written to a recording writer. Building the pages
 * gives the nodes their ids, so the paging tests read ids after build(). The layer tests add
 * content to the store's tree, write the layer once, then look members up by path and parse them
 * back. The order in which the members were recorded is checked too, since children have to come
 * before their parents.
 */
#include "StoreTreeSupport.h"

#include "scenelayer/FeatureData.h"
#include "scenelayer/Layer.h"

#include "common/JsonWriter.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <random>
#include <stdexcept>

namespace {

using namespace treetest;
using nodetest::RecordingWriter;

// The parser copies the strings into the document, so `text` may be a temporary, as it is in the
// calls below. On a parse error the whole text is printed, and the function still returns, because
// an ASSERT cannot stand in a function with a result.
rapidjson::Document parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

// 8-4-4-4-12 lower-case hexadecimal digits, version 4, variant 10xx.
bool isUuid4(const std::string& text) {
    // Comes first so that the fixed positions read at the end, 14 and 19, exist.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The hyphens follow the groups of 8, 4, 4 and 4 digits: 8, then 8 + 1 + 4 = 13, then 18
        // and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    // Position 14 opens the third group and holds the version. Position 19 opens the fourth group;
    // its digits 8, 9, a and b are binary 1000 to 1011, the values that begin with the bits 10.
    return text[14] == '4' && (text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b');
}

// A missing member is reported with its path and read as an empty object, so that parse() does not
// add an error of its own.
std::string textOf(const RecordingWriter& writer, const std::wstring& path) {
    const RecordingWriter::Member* m = writer.find(path);
    EXPECT_NE(m, nullptr) << util::toUTF8FromUTF16(path);
    return m != nullptr ? m->asText() : std::string("{}");
}

// A tree of bare nodes: children[i] lists the child counts breadth first.
struct BareTree {
    // The order of the members matters: the coordinate system takes the address of the callbacks,
    // the store that of the coordinate system, and the root that of the store. Members are built
    // in this order and destroyed in reverse, so what a member points to outlives it.
    nodetest::Callbacks callbacks;
    I3SCoordSys coordinates{&callbacks, true, L"32631", L"EPSG"};
    i3s::Store store{&coordinates, L"", "layer", 2};
    std::unique_ptr<i3s::TreeNode> root = std::make_unique<i3s::TreeNode>(&store);

    // Hands the parent's store on to the children, so the whole tree shares one store. The new
    // nodes have no content; paging needs just their number and nesting.
    static void add(i3s::TreeNode& n, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            n.addChild(std::make_unique<i3s::TreeNode>(n.store));
    }
};

// Lists the ids in the order of the children, so a comparison with range() also shows that
// siblings are numbered without gaps.
std::vector<std::uint64_t> idsOf(const std::vector<std::unique_ptr<i3s::TreeNode>>& nodes) {
    std::vector<std::uint64_t> out;
    for (const auto& n : nodes)
        out.push_back(n->id);
    return out;
}

// Both ends are included: range(3, 5) is 3, 4, 5.
std::vector<std::uint64_t> range(std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

// A page has 64 places, and a node's id is 64 times its page number plus its place there. Siblings
// get consecutive ids, because a parent can then refer to them by the first id and a count. Each
// block builds a tree for one placement rule.
TEST(NodePageTest, PagesOfSixtyFour) {
    {
        BareTree t;
        i3s::NodePageList pages(t.root.get());
        pages.build();
        ASSERT_EQ(pages.getPages().size(), 1u);
        EXPECT_EQ(pages.getPages()[0].nodes, (std::vector<i3s::TreeNode*>{t.root.get()}));
        EXPECT_EQ(t.root->id, 0u);
    }
    {
        BareTree t;
        // The root and 70 children make 71 nodes: 64 on page 0 and 7 on page 1. The run of
        // siblings crosses the page border, and its ids still go from 1 to 70.
        BareTree::add(*t.root, 70);
        i3s::NodePageList pages(t.root.get());
        pages.build();
        ASSERT_EQ(pages.getPages().size(), 2u);
        EXPECT_EQ(pages.getPages()[1].nodes.size(), 7u);
        EXPECT_EQ(idsOf(t.root->children), range(1, 70));
    }
    {
        // 40 children, the first with 30 of its own that do not fit the 23 free places.
        BareTree t;
        // Page 0 holds the root and 40 children, 41 nodes, which leaves 64 - 41 = 23 places. The
        // 30 grandchildren start a new page at id 64, and the ids 41 to 63 stay unused. Ids may
        // therefore have gaps and are no count of nodes.
        BareTree::add(*t.root, 40);
        BareTree::add(*t.root->children[0], 30);
        i3s::NodePageList pages(t.root.get());
        pages.build();
        ASSERT_EQ(pages.getPages().size(), 2u);
        EXPECT_EQ(pages.getPages()[0].nodes.size(), 41u) << "a gap of 23";
        EXPECT_EQ(idsOf(t.root->children[0]->children), range(64, 93));
    }
    {
        // 100 children below an only child spill from page 0 (62 free places >= 100 mod 64).
        BareTree t;
        // A run of 100 fills one page and leaves 100 - 64 = 36. Starting at id 2, it puts 62 nodes
        // on page 0 and 38 on page 1, two pages in total, where a fresh start would have needed
        // three.
        BareTree::add(*t.root, 1);
        BareTree::add(*t.root->children[0], 100);
        i3s::NodePageList pages(t.root.get());
        pages.build();
        ASSERT_EQ(pages.getPages().size(), 2u);
        EXPECT_EQ(idsOf(t.root->children[0]->children), range(2, 101));
    }
    {
        // The same 100 children after 40 siblings: 23 free places < 36, so a fresh page.
        BareTree t;
        // A run started in the 23 free places would touch three pages: 23, 64 and 13 nodes. From
        // id 64 it takes just pages 1 and 2, so 100 children end at id 163.
        BareTree::add(*t.root, 40);
        BareTree::add(*t.root->children[0], 100);
        i3s::NodePageList pages(t.root.get());
        pages.build();
        ASSERT_EQ(pages.getPages().size(), 3u);
        EXPECT_EQ(idsOf(t.root->children[0]->children), range(64, 163));
    }
    {
        // Small subtrees are packed into the page of the root's children.
        BareTree t;
        // The subtree of the first child is finished before the children of the second are
        // numbered: 3 to 5, then 6 and 7 below them, then 8 to 10. Plain breadth-first numbering
        // of the whole tree would have given 6 to 8 to the second child's children.
        BareTree::add(*t.root, 2);
        BareTree::add(*t.root->children[0], 3);
        BareTree::add(*t.root->children[1], 3);
        BareTree::add(*t.root->children[0]->children[0], 2);
        i3s::NodePageList pages(t.root.get());
        pages.build();
        ASSERT_EQ(pages.getPages().size(), 1u);
        EXPECT_EQ(idsOf(t.root->children[0]->children), range(3, 5));
        EXPECT_EQ(idsOf(t.root->children[0]->children[0]->children), range(6, 7)) << "packed breadth first";
        EXPECT_EQ(idsOf(t.root->children[1]->children), range(8, 10));
    }
}

TEST(NodePageTest, RandomTreesPlaceEveryNodeAtItsIndex) {
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // may give other numbers, and so other trees, with another library.
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        BareTree t;
        const std::size_t total = std::uniform_int_distribution<std::size_t>(1, 500)(rng);
        std::vector<i3s::TreeNode*> all{t.root.get()};
        while (all.size() < total) {
            // Bushy and deep trees alike: some parents take many children.
            i3s::TreeNode* parent = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)];
            // About one parent in four gets a run of 1 to 90 children, which can be longer than a
            // page; the others get one. The minimum keeps the last run from passing `total`.
            const std::size_t burst = std::min<std::size_t>(total - all.size(), rng() % 4 == 0 ? rng() % 90 + 1 : 1);
            for (std::size_t i = 0; i < burst; ++i) {
                parent->addChild(std::make_unique<i3s::TreeNode>(&t.store));
                // The raw pointer stays valid when the list of children grows, as that moves the
                // owning pointers and not the nodes.
                all.push_back(parent->children.back().get());
            }
        }
        i3s::NodePageList pages(t.root.get());
        pages.build();
        std::size_t entries = 0;
        std::map<std::uint64_t, i3s::TreeNode*> byId;
        for (std::size_t p = 0; p < pages.getPages().size(); ++p) {
            const i3s::NodePage& page = pages.getPages()[p];
            // The page number has to equal the position in the list, because a reader finds a
            // node's page as id / 64. With id % 64 as the place, id 70 is entry 6 of page 1.
            EXPECT_EQ(page.number, p);
            ASSERT_LE(page.nodes.size(), 64u);
            for (std::size_t i = 0; i < page.nodes.size(); ++i) {
                EXPECT_EQ(page.nodes[i]->id / 64, p);
                EXPECT_EQ(page.nodes[i]->id % 64, i);
                byId[page.nodes[i]->id] = page.nodes[i];
            }
            entries += page.nodes.size();
        }
        ASSERT_EQ(entries, t.root->countNodes()) << "round " << round;
        // Two nodes with the same id would share one map entry and make the map smaller than the
        // number of entries. Together with the count of the tree's nodes above, this shows that no
        // node is lost or placed twice.
        ASSERT_EQ(byId.size(), entries) << "every node once";
        // Looks each child up by its id, as a reader of the pages does, and expects that very node
        // and not just some node with a valid id.
        for (i3s::TreeNode* n : all)
            for (const auto& c : n->children)
                EXPECT_EQ(byId.at(c->id), c.get());
    }
}

// Only plain digits give a number. A sign, a space or a trailing letter gives 0 without an error,
// while a text without a number throws. The options validator is more lenient: it keeps " 4326"
// and "-4326", which then read as 0 here.
TEST(LayerTest, WkidTexts) {
    const std::pair<const wchar_t*, std::uint64_t> cases[] = {{L"32631", 32631}, {L"32631x", 0}, {L"-4326", 0},
                                                              {L" -4326", 0},    {L" 4326", 0},  {L"4326 ", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(i3s::parseWkid(text), value) << util::toUTF8FromUTF16(text);
    // The inner handler checks the message and throws again, so that EXPECT_THROW still sees the
    // exception and checks its type. Without the second throw the expectation would fail.
    EXPECT_THROW(
        try { i3s::parseWkid(L"abc"); } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid stoull argument");
            throw;
        },
        std::invalid_argument);
    // Twenty nines exceed the largest 64-bit value, 18446744073709551615. That is an error of its
    // own kind and does not become 0 like a malformed text.
    EXPECT_THROW(
        try { i3s::parseWkid(L"99999999999999999999"); } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "stoull argument out of range");
            throw;
        },
        std::out_of_range);
}

TEST(LayerTest, FixedDefinitions) {
    {
        JsonWriter json;
        // An array around the five definitions makes them one valid JSON text, which a single
        // comparison covers.
        json.StartArray();
        i3s::writeTextureSetDefinition(json, "jpg", 0);
        i3s::writeTextureSetDefinition(json, "png", 0);
        // The number names the texture: 0 gives "0" and 3 gives "0_0_3". The dds entry takes the
        // next number, here "0_0_4", which is why the numbers in use lie three apart and do not
        // collide.
        i3s::writeTextureSetDefinition(json, "png", 3);
        i3s::writeTextureSetDefinition(json, "png", 6);
        i3s::writeTextureSetDefinition(json, "png", 9);
        json.EndArray();
        EXPECT_EQ(std::string(json.getString()),
                  R"([{"formats":[{"name":"0","format":"jpg"},{"name":"0_0_1","format":"dds"}],"atlas":true},)"
                  R"({"formats":[{"name":"0","format":"png"},{"name":"0_0_1","format":"dds"}],"atlas":true},)"
                  R"({"formats":[{"name":"0_0_3","format":"png"},{"name":"0_0_4","format":"dds"}],"atlas":true},)"
                  R"({"formats":[{"name":"0_0_6","format":"png"},{"name":"0_0_7","format":"dds"}],"atlas":true},)"
                  R"({"formats":[{"name":"0_0_9","format":"png"},{"name":"0_0_10","format":"dds"}],"atlas":true}])");
    }
    {
        JsonWriter json;
        // Takes no key, so the text is fixed. Five attributes are bound per vertex and two per
        // feature. The comparison is by exact text, so the order of the attributes is checked as
        // well.
        i3s::writeGeometryDefinition(json);
        EXPECT_EQ(std::string(json.getString()),
                  R"({"geometryBuffers":[{"offset":8,)"
                  R"("position":{"type":"Float32","component":3,"binding":"per-vertex"},)"
                  R"("normal":{"type":"Float32","component":3,"binding":"per-vertex"},)"
                  R"("uv0":{"type":"Float32","component":2,"binding":"per-vertex"},)"
                  R"("color":{"type":"UInt8","component":4,"binding":"per-vertex"},)"
                  R"("uvRegion":{"type":"UInt16","component":4,"binding":"per-vertex"},)"
                  R"("featureId":{"type":"UInt64","component":1,"binding":"per-feature"},)"
                  R"("faceRange":{"type":"UInt32","component":2,"binding":"per-feature"}}]})");
    }
    {
        // Sets just some of the textures, to show that a texture that is not used leaves no member
        // behind: normalTexture, occlusionTexture and metallicRoughnessTexture are absent from the
        // result.
        i3s::MaterialDefinitionKey key;
        key.blend = true;
        key.cullBack = true;
        // Kind 2 refers to texture set 1, and kind 1, used in the second case, to set 0. These ids
        // are positions in a list, so the list of texture sets and this mapping have to change
        // together.
        key.baseColorKind = 2;
        key.emissive = true;
        key.metallic = 0.25;
        key.roughness = 0.5;
        key.emissiveFactor = {0.5, 0, 1};
        JsonWriter json;
        i3s::writeMaterialDefinition(json, key);
        EXPECT_EQ(std::string(json.getString()),
                  R"({"alphaMode":"blend","doubleSided":false,"cullFace":"back",)"
                  R"("emissiveTexture":{"textureSetDefinitionId":3,"texCoord":0},"emissiveFactor":[0.5,0.0,1.0],)"
                  R"("pbrMetallicRoughness":{"baseColorFactor":[1.0,1.0,1.0,1.0],)"
                  R"("baseColorTexture":{"textureSetDefinitionId":1,"texCoord":0},)"
                  R"("metallicFactor":0.25,"roughnessFactor":0.5}})");
        // Resets the key, so nothing of the first case remains. The metallic and roughness factors
        // are not set again and come out as 1.0, the defaults of the key.
        key = {};
        key.baseColorKind = 1;
        key.metallicRoughness = true;
        key.normal = true;
        // Occlusion and metallic-roughness share one image, so both refer to texture set 2.
        key.occlusion = true;
        key.emissiveFactor = {0, 0, 0};
        // A second writer, since the first one already holds the document of the case above.
        JsonWriter other;
        i3s::writeMaterialDefinition(other, key);
        EXPECT_EQ(std::string(other.getString()),
                  R"({"alphaMode":"opaque","doubleSided":false,"cullFace":"none",)"
                  R"("normalTexture":{"textureSetDefinitionId":4,"texCoord":0},)"
                  R"("occlusionTexture":{"textureSetDefinitionId":2,"texCoord":0},"emissiveFactor":[0.0,0.0,0.0],)"
                  R"("pbrMetallicRoughness":{"baseColorFactor":[1.0,1.0,1.0,1.0],)"
                  R"("baseColorTexture":{"textureSetDefinitionId":0,"texCoord":0},"metallicFactor":1.0,)"
                  R"("roughnessFactor":1.0,"metallicRoughnessTexture":{"textureSetDefinitionId":2,"texCoord":0}}})");
    }
}

// A layer with what it depends on. The layer points to the coordinate system and that to the
// callbacks, so the members have to stay in this order: members are initialised as declared,
// whatever the constructor's list says.
struct LayerFixture {
    explicit LayerFixture(const wchar_t* wkid = L"32631") : coordinates(&callbacks, true, wkid, L"EPSG") {}
    nodetest::Callbacks callbacks;
    I3SCoordSys coordinates;
    i3s::Layer layer{"layer", 0, 2, &coordinates};
    i3s::Store& store() { return *layer.getStore(); }
};

// One content is the smallest layer with geometry: the root, node 0, has no mesh of its own, and
// the content becomes node 1 below it. The test follows this pair through all the documents.
TEST(LayerTest, SingleContentLayer) {
    LayerFixture f;
    f.store().getTree().addContent(content(f.store(), 1, 0, 0, 4, 4));
    RecordingWriter writer(true);
    f.layer.write(writer);

    const std::vector<std::wstring> paths = writer.paths();
    // Gives the position in the order of writing. A path that was not written gives paths.size(),
    // so a missing member on the left of EXPECT_LT makes it fail.
    const auto at = [&paths](const std::wstring& p) {
        return std::find(paths.begin(), paths.end(), p) - paths.begin();
    };
    // Members of node 1, its document, the root's, the root copy, the page, then the layer.
    EXPECT_LT(at(L"nodes/1/features/0.json"), at(L"nodes/1/3dNodeIndexDocument.json"));
    EXPECT_LT(at(L"nodes/1/3dNodeIndexDocument.json"), at(L"nodes/0/3dNodeIndexDocument.json"));
    // The root's document is written twice in a row, under its id and under the fixed name "root",
    // by which the layer document refers to it.
    EXPECT_EQ(at(L"nodes/0/3dNodeIndexDocument.json") + 1, at(L"nodes/root/3dNodeIndexDocument.json"));
    EXPECT_LT(at(L"nodes/root/3dNodeIndexDocument.json"), at(L"nodepages/0.json"));
    EXPECT_EQ(paths[paths.size() - 2], L"3dSceneLayer.json");
    EXPECT_EQ(paths.back(), L"metadata.json");
    EXPECT_FALSE(writer.members.back().compress);
    // The count includes the root: one content gives 2 nodes.
    EXPECT_EQ(writer.members.back().asText(), R"({"nodeCount":2})");

    const rapidjson::Document root = parse(textOf(writer, L"nodes/0/3dNodeIndexDocument.json"));
    EXPECT_STREQ(root["id"].GetString(), "0");
    EXPECT_EQ(root["level"].GetUint(), 1u);
    EXPECT_TRUE(root["parentNode"].IsNull());
    ASSERT_EQ(root["children"].Size(), 1u);
    EXPECT_STREQ(root["children"][0]["href"].GetString(), "../1");
    EXPECT_EQ(root["children"][0]["featureCount"].GetUint(), 1u);
    EXPECT_EQ(root["neighbors"].Size(), 0u);
    // Without content the root still has these members, as null or as an empty list, while
    // lodSelection is left out altogether. A reader has to handle both forms.
    EXPECT_TRUE(root["sharedResource"].IsNull());
    EXPECT_EQ(root["attributeData"].Size(), 0u);
    EXPECT_TRUE(root["featureData"].IsNull());
    EXPECT_STREQ(root["geometryData"][0]["href"].GetString(), "./geometries/0");
    EXPECT_EQ(root["textureData"].Size(), 0u);
    EXPECT_FALSE(root.HasMember("lodSelection"));

    const rapidjson::Document copy = parse(textOf(writer, L"nodes/root/3dNodeIndexDocument.json"));
    EXPECT_STREQ(copy["id"].GetString(), "root");
    // The copy carries no statistics, so the root is counted once and not twice.
    EXPECT_EQ(writer.find(L"nodes/root/3dNodeIndexDocument.json")->statistics.size(), 0u);
    EXPECT_EQ(writer.find(L"nodes/0/3dNodeIndexDocument.json")->statistics.size(), 1u);

    const rapidjson::Document leaf = parse(textOf(writer, L"nodes/1/3dNodeIndexDocument.json"));
    // Levels are counted from 1 at the root, so a child of the root has level 2.
    EXPECT_EQ(leaf["level"].GetUint(), 2u);
    EXPECT_TRUE(leaf["children"].IsNull());
    EXPECT_EQ(leaf["neighbors"].Size(), 0u) << "an only child";
    EXPECT_STREQ(leaf["parentNode"]["id"].GetString(), "0");
    EXPECT_STREQ(leaf["sharedResource"]["href"].GetString(), "./shared/");
    EXPECT_STREQ(leaf["featureData"][0]["href"].GetString(), "./features/0");
    EXPECT_STREQ(leaf["lodSelection"][0]["metricType"].GetString(), "maxScreenThreshold");
    EXPECT_EQ(leaf["lodSelection"][0]["maxError"].GetDouble(), 5e7) << "E = T = 0";
    EXPECT_EQ(leaf["version"].GetString(), f.layer.getId());

    const rapidjson::Document page = parse(textOf(writer, L"nodepages/0.json"));
    ASSERT_EQ(page["nodes"].Size(), 2u);
    const auto& rootEntry = page["nodes"][0];
    // The index of an entry repeats the node's id, which on page 0 is also its place in the list.
    EXPECT_EQ(rootEntry["index"].GetUint(), 0u);
    EXPECT_TRUE(rootEntry["mesh"].IsNull());
    EXPECT_FALSE(rootEntry.HasMember("lodThreshold"));
    EXPECT_EQ(rootEntry["children"].Size(), 1u);
    const auto& leafEntry = page["nodes"][1];
    // The page leaves the children of a leaf out, whereas the node document of the same leaf
    // writes them as null.
    EXPECT_FALSE(leafEntry.HasMember("children"));
    EXPECT_EQ(leafEntry["mesh"]["geometry"]["vertexCount"].GetUint(), 3u);
    EXPECT_EQ(leafEntry["mesh"]["geometry"]["featureCount"].GetUint(), 1u);
    // A position in materialDefinitions of the layer document, which holds a single definition in
    // this test.
    EXPECT_EQ(leafEntry["mesh"]["material"]["definition"].GetInt(), 0);
    EXPECT_EQ(leafEntry["mesh"]["material"]["resource"].GetUint(), 1u);
    // The page gives an area where the node document gives a length: the area of a circle with the
    // diameter 5e7, so pi / 4 * d * d, about 1.96e15. The comparison is exact, so the factors are
    // multiplied in this order and the JSON has to keep the full precision.
    EXPECT_EQ(leafEntry["lodThreshold"].GetDouble(), 5e7 * 0.7853981633974483 * 5e7);

    const rapidjson::Document doc = parse(textOf(writer, L"3dSceneLayer.json"));
    // These ids differ from run to run, so just their form can be checked.
    EXPECT_TRUE(isUuid4(doc["version"].GetString())) << doc["version"].GetString();
    EXPECT_TRUE(isUuid4(doc["store"]["id"].GetString())) << doc["store"]["id"].GetString();
    EXPECT_EQ(doc["spatialReference"]["wkid"].GetUint64(), 32631u);
    EXPECT_EQ(doc["spatialReference"]["latestWkid"].GetUint64(), 32631u);
    EXPECT_EQ(doc["fields"].Size(), 0u);
    EXPECT_EQ(doc["attributeStorageInfo"].Size(), 0u);
    EXPECT_EQ(doc["statisticsInfo"].Size(), 0u);
    EXPECT_FALSE(doc.HasMember("popupInfo"));
    // One definition is written for each material key that the store has collected, as the meshes
    // refer to them by position.
    EXPECT_EQ(doc["materialDefinitions"].Size(), f.store().getMaterialKeys().size());
    EXPECT_EQ(doc["materialDefinitions"].Size(), 1u);
    EXPECT_EQ(doc["nodePages"]["rootIndex"].GetUint(), 0u);
    const auto& store = doc["store"];
    EXPECT_EQ(store["resourcePattern"].Size(), 4u);
    // Built from the authority and the WKID given to the coordinate system, here EPSG and 32631.
    EXPECT_STREQ(store["indexCRS"].GetString(), "http://www.opengis.net/def/crs/EPSG/0/32631");
    EXPECT_STREQ(store["vertexCRS"].GetString(), "http://www.opengis.net/def/crs/EPSG/0/32631");
    EXPECT_STREQ(store["normalReferenceFrame"].GetString(), "vertex-reference-frame");
    EXPECT_STREQ(store["rootNode"].GetString(), "./nodes/root");
}

TEST(LayerTest, AttributesAddTheirResourcePatternAndPopup) {
    LayerFixture f;
    // One attribute is enough to switch on the fields, the popup and the fifth resource pattern,
    // which the layer without attributes above does not have.
    f.store().getAttributeManager().addAttributes({{L"flag", i3s::AttributeManager::TYPE_BOOL}});
    f.store().getTree().addContent(content(f.store(), 1, 0, 0, 4, 4));
    RecordingWriter writer;
    f.layer.write(writer);
    const rapidjson::Document doc = parse(textOf(writer, L"3dSceneLayer.json"));
    const auto& pattern = doc["store"]["resourcePattern"];
    // Fatal, because the next line reads the fifth element.
    ASSERT_EQ(pattern.Size(), 5u);
    EXPECT_STREQ(pattern[4].GetString(), "Attributes");
    EXPECT_TRUE(doc.HasMember("popupInfo"));
    EXPECT_TRUE(doc["popupInfo"]["showAttachments"].GetBool());
    EXPECT_GT(doc["fields"].Size(), 0u);
}

TEST(LayerTest, WkidsOfTheLayerDocument) {
    // Malformed texts that still begin with a number do not stop the export: the layer is written
    // with the WKID 0.
    for (const auto& [text, value] : {std::pair{L"32631x", 0u}, std::pair{L"-4326", 0u}}) {
        LayerFixture f(text);
        f.store().getTree().addContent(content(f.store(), 1, 0, 0, 4, 4));
        RecordingWriter writer;
        f.layer.write(writer);
        const rapidjson::Document doc = parse(textOf(writer, L"3dSceneLayer.json"));
        EXPECT_EQ(doc["spatialReference"]["wkid"].GetUint64(), value);
    }
    // A text without a number is accepted by the coordinate system and while content is added. The
    // exception comes out of write(), so a caller has to expect it there.
    LayerFixture f(L"abc");
    f.store().getTree().addContent(content(f.store(), 1, 0, 0, 4, 4));
    RecordingWriter writer;
    EXPECT_THROW(f.layer.write(writer), std::invalid_argument);
}

TEST(LayerTest, StoreExtentSwapsTheConvertedYValues) {
    {
        LayerFixture fresh;
        // Geometry ids and resource ids are counted separately and both start at 1: taking a
        // geometry id does not move the resource counter.
        EXPECT_EQ(fresh.store().takeGeometryId(), 1u);
        EXPECT_EQ(fresh.store().nextResourceId(), 1u);
    }
    LayerFixture f;
    // The scene corners (0, 0, -5) and (10, 3, 5) convert to (0, 5, 0) and (10, -5, 3).
    const double lo[3] = {0, 0, -5}, hi[3] = {10, 3, 5};
    // The conversion turns (x, y, z) into (x, -z, y). The first two vertices are the corners of
    // the box, so mesh and box agree.
    auto mesh = nodetest::makeMesh({0, 0, -5, 10, 3, 5, 10, 0, -5}, {{0, 1, 2}});
    f.store().getTree().addContent(std::make_shared<StubContent>(
        gnrx::BoundingBox(lo, hi), 10, std::vector<i3s::NodeMeshEntry>{meshEntry(f.store(), 1, mesh)}));
    const gnrx::BoundingBox extent = f.store().getExtent();
    // The change of sign turns the order of the y values round: the lower corner has z = -5 and
    // gives y = 5, the upper one has z = 5 and gives y = -5. Without the swap the extent would
    // have a minimum of 5 above its maximum of -5.
    EXPECT_EQ(extent.getMin(), (std::vector<double>{0, -5, 0}));
    EXPECT_EQ(extent.getMax(), (std::vector<double>{10, 5, 3}));
}

TEST(LayerTest, DocumentsOfADeeperTree) {
    // The boxes form a grid of four columns and three rows, 20 apart and 2 wide. For i = 6 the
    // column is 2 and the row 1, so the box runs from (40, 20) to (42, 22). Three weights of
    // 1398101 add up to 4194303, one below 4 MiB, so a fourth in the same leaf makes the tree
    // split.
    LayerFixture f;
    // Four leaves of two capped contents each, so the root has children with content.
    for (std::uint64_t i = 0; i < 12; ++i)
        f.store().getTree().addContent(content(f.store(), i + 1, double(i % 4) * 20, double(i / 4) * 20,
                                               double(i % 4) * 20 + 2, double(i / 4) * 20 + 2, 1398101));
    RecordingWriter writer(true);
    f.layer.write(writer);
    i3s::TreeNode* root = f.store().getTree().getRoot();
    // Fatal, because the check of the neighbours below reads the second child.
    ASSERT_GE(root->children.size(), 2u);

    // Every node document follows those of its descendants.
    std::map<std::wstring, std::size_t> position;
    for (std::size_t i = 0; i < writer.members.size(); ++i)
        position.emplace(writer.members[i].path, i);
    // Walks the tree with its own stack. Comparing each node with its direct children is enough,
    // since the order then holds for deeper descendants too. A document that was not written makes
    // at() throw and fails the test.
    std::vector<const i3s::TreeNode*> pending{root};
    while (!pending.empty()) {
        const i3s::TreeNode* n = pending.back();
        pending.pop_back();
        const std::size_t mine = position.at(n->getFolder() + L"3dNodeIndexDocument.json");
        for (const auto& c : n->children) {
            EXPECT_LT(position.at(c->getFolder() + L"3dNodeIndexDocument.json"), mine);
            pending.push_back(c.get());
        }
    }
    const rapidjson::Document first =
        parse(textOf(writer, root->children[0]->getFolder() + L"3dNodeIndexDocument.json"));
    // The neighbours of a node are its siblings without itself. For the first child the list
    // therefore begins with the second.
    EXPECT_EQ(first["neighbors"].Size(), root->children.size() - 1);
    EXPECT_STREQ(first["neighbors"][0]["id"].GetString(), std::to_string(root->children[1]->id).c_str());

    const auto& stats = writer.find(L"nodes/0/3dNodeIndexDocument.json")->statistics;
    ASSERT_EQ(stats.size(), 1u);
    const std::wstring children = nodetest::stringOf(*stats[0].statistics, L"Children");
    // Each entry of these lists is followed by the separator, the last one included. The
    // statistics are expected in exactly this form, so a change that trims the end shows up here.
    EXPECT_EQ(children.substr(children.size() - 2), L", ");
    const std::wstring centre = nodetest::stringOf(*stats[0].statistics, L"Bounding Sphere Center");
    EXPECT_EQ(centre.substr(centre.size() - 2), L", ");
    EXPECT_EQ(stats[0].contentType, gnr::CT_UNDEFINED);
}

} // namespace
