// The file, table, asset and image queries through the dispatch, over a resolve map built here:
// files served by the scripted "test" scheme, CSV tables read by the runtime's own decoder.

#include "../assetresolution/AssetTestSupport.h"
#include "BuiltinTestSupport.h"

#include "decoders/CodecFactories.h"
#include "extgeometry/GeometryImpl.h"
#include "interpreter/BuiltinHandlers.h"
#include "rulefile/SelectorValue.h"
#include "texture/TextureImpl.h"

#include "gnr/CacheObject.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/BuiltinGeometrySeam.h"
#include "gnrtest/TestMeshes.h"
#include "gnrx/URIUtils.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <istream>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using builtintest::narrow;
using builtintest::texts;
using srb::builtinId;
using util::Vector3f;

// ".img" files "<width> <height>": an RGB8 texture of that size.
class ImageDecoder final : public gnrx::Decoder {
public:
    // The content type passed in is ignored; getContentType always answers CT_TEXTURE.
    explicit ImageDecoder(gnr::ContentType) {}
    gnr::ContentType getContentType() const override { return gnr::CT_TEXTURE; }
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache*,
                const std::wstring& key, const gnrx::ResolveMap* map, std::wstring&) override {
        // A file without numbers leaves both sizes zero, which still gives a texture, only one
        // without pixels.
        std::uint32_t w = 0, h = 0;
        stream >> w >> h;
        // The texture is named by the URI behind the key, so the lookup has to give a URI here:
        // getText is called on it without a null check.
        const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(map, key);
        // The size_t factor comes first so that the whole product is computed in that width and
        // not in 32 bits. A "4 2" file takes 3 * 4 * 2 = 24 bytes, all zero, since make_unique
        // clears the array.
        auto pixels = std::make_unique<std::uint8_t[]>(std::size_t{3} * w * h);
        results.push_back(std::make_shared<core::TextureImpl>(
            uri, std::make_shared<util::SimpleTexture>(uri->getText(), w, h, 3, std::move(pixels))));
    }
};

// ".rag" files "<rows> <cell> <cell> ...": a table of another decoder that keeps only the total of
// its cells, so its rows need not be whole.
class RaggedTable final : public gnrx::Table {
public:
    // The cells move into one shared constant vector; getStrings hands out that same vector
    // instead of a copy.
    RaggedTable(std::size_t rows, Cells cells) : mRows(rows), mCells(std::make_shared<const Cells>(std::move(cells))) {}
    // The integer division drops the remainder: 5 cells in 2 rows report 2 columns while
    // getNumCells still reports 5, and this mismatch is what the ragged table test needs. Zero
    // rows are answered first, to avoid dividing by zero.
    std::size_t getNumColumns() const override { return mRows == 0 ? 0 : mCells->size() / mRows; }
    std::size_t getNumRows() const override { return mRows; }
    std::size_t getNumCells() const override { return mCells->size(); }
    std::shared_ptr<const Cells> getStrings() const override { return mCells; }
    // Builds a new vector on each call, one 1.0 for each cell, so the float form has the same
    // ragged cell count as the strings.
    std::shared_ptr<const std::vector<double>> getFloats() const override {
        return std::make_shared<const std::vector<double>>(mCells->size(), 1.0);
    }

private:
    std::size_t mRows;
    std::shared_ptr<const Cells> mCells;
};

// Reads the row count and then every blank-separated word as a cell, without checking one against
// the other: "2 a b c d e" becomes 2 rows with 5 cells.
class RaggedDecoder final : public gnrx::Decoder {
public:
    explicit RaggedDecoder(gnr::ContentType) {}
    gnr::ContentType getContentType() const override { return gnr::CT_TABLE; }
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache*,
                const std::wstring&, const gnrx::ResolveMap*, std::wstring&) override {
        std::size_t rows = 0;
        stream >> rows;
        gnrx::Table::Cells cells;
        // The loop ends when no further word can be read. Each byte is widened by itself, so the
        // cells have to be plain ASCII.
        for (std::string cell; stream >> cell;)
            cells.push_back(std::make_shared<const std::wstring>(cell.begin(), cell.end()));
        results.push_back(std::make_shared<RaggedTable>(rows, std::move(cells)));
    }
};

using builtintest::Arg;
using builtintest::pushArgs;
using builtintest::Sel;

// Calls the built-in the way a rule would: arguments onto the operand stack, dispatch by id, one
// reference popped as the result. The cast is unchecked, so T has to match the return type in the
// signature of the id. The returned pointer shares ownership and stays valid after the stack has
// moved on.
template <class T> std::shared_ptr<const T> refOf(srb::Processor& p, srb::BuiltinId id, const std::vector<Arg>& args) {
    pushArgs(p, args);
    p.callBuiltin(id);
    return std::static_pointer_cast<const T>(p.operandStack.popReference().ptr);
}

// For ids whose signature ends in D. The result is popped, so the operand stack is ready for the
// next call.
double floatOf(srb::Processor& p, srb::BuiltinId id, const std::vector<Arg>& args) {
    pushArgs(p, args);
    p.callBuiltin(id);
    return p.operandStack.popFloat();
}

// For ids whose signature ends in Z: a boolean lies on the operand stack as an integer, and
// anything but zero counts as true.
bool boolOf(srb::Processor& p, srb::BuiltinId id, const std::vector<Arg>& args) {
    pushArgs(p, args);
    p.callBuiltin(id);
    return p.operandStack.popInt() != 0;
}

// Copies the string out of the popped reference, so the caller can compare it without holding the
// reference.
std::wstring textOf(srb::Processor& p, srb::BuiltinId id, const std::vector<Arg>& args) {
    return *refOf<std::wstring>(p, id, args);
}

// An id is found from the name and the signature together. Overloads such as assetsSortRatio on an
// array (SA) and on a text list (S) are therefore separate ids, and each needs the helper that
// fits its return type.
constexpr srb::BuiltinId FILE_EXISTS = builtinId("fileExists", "(S)Z");
constexpr srb::BuiltinId FILE_SEARCH = builtinId("fileSearch", "(S)S");
constexpr srb::BuiltinId FILES_SEARCH = builtinId("filesSearch", "(S)SA");
constexpr srb::BuiltinId READ_TEXT = builtinId("readTextFile", "(S)S");
constexpr srb::BuiltinId READ_STRINGS = builtinId("readStringTable", "(S)SA");
constexpr srb::BuiltinId READ_FLOATS = builtinId("readFloatTable", "(S)FA");
constexpr srb::BuiltinId READ_MATERIAL = builtinId("readMaterial", "(S)SA");
constexpr srb::BuiltinId ASSET_INFO = builtinId("assetInfo", "(S,AttributeSelector)D");
constexpr srb::BuiltinId NAMING_INFO = builtinId("assetNamingInfo", "(S,NamingAttributeSelector)S");
constexpr srb::BuiltinId NAMING_INFOS = builtinId("assetNamingInfos", "(S,NamingAttributeSelector)SA");
constexpr srb::BuiltinId SORT_RATIO = builtinId("assetsSortRatio", "(SA,AxisSelectorRatio)SA");
constexpr srb::BuiltinId SORT_RATIO_TEXT = builtinId("assetsSortRatio", "(S,AxisSelectorRatio)S");
constexpr srb::BuiltinId SORT_SIZE = builtinId("assetsSortSize", "(SA,AxisSelectorSize,D)SA");
constexpr srb::BuiltinId SORT_SIZE_TEXT = builtinId("assetsSortSize", "(S,AxisSelectorSize,D)S");
constexpr srb::BuiltinId IMAGE_INFO = builtinId("imageInfo", "(S,AttributeSelectorXY)D");
constexpr srb::BuiltinId IMAGES_SORT = builtinId("imagesSortRatio", "(SA,AxisSelector)SA");
constexpr srb::BuiltinId IMAGES_SORT_TEXT = builtinId("imagesSortRatio", "(S,AxisSelector)S");

// A box from lo to hi as one mesh.
util::GeometryPtr box(const std::string& name, const Vector3f& lo, const Vector3f& hi) {
    std::vector<Vector3f> v;
    // The bits of the index choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
    // (binary 101) is (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        v.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Every ring runs counter-clockwise seen from outside the box, provided that lo is below hi on
    // each axis.
    auto m = gnrtest::meshOf(v, {{0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}});
    m->name = name;
    return util::GeometryPtr(new util::Geometry(name, std::move(m)));
}

// Files the geometry as "builtin:<name>", its core geometry named after that URI.
void fileBuiltin(const std::wstring& name, const util::GeometryPtr& g) {
    // The same name goes into the registry and into the URI, so a test reaches the geometry by the
    // text "builtin:" plus that name.
    gnrtest::registerBuiltinGeometry(name,
                                     std::make_shared<core::GeometryImpl>(gnrx::URIUtils::createBuiltinURI(name), g));
}

// The scripted world with the CSV, text and image decoders, a rule file whose imported rule
// gives the project "p" and a resolve map of the runtime's own implementation.
class FileQueries : public testing::Test {
protected:
    // Registers all factories on the fixture's own manager before making it the current instance.
    FileQueries() {
        core::defineBuiltinShader();
        manager.addFactory(new backendtest::TestAdaptorFactory());
        // The .ast extension is registered twice, for geometry and for material, so one scripted
        // file format can be asked for as either content type.
        manager.addFactory(new gnrtest::TypedDecoderFactory<assettest::ScriptDecoder>(L"com.example.AstGeometry",
                                                                                      gnr::CT_GEOMETRY, {L".ast"}));
        manager.addFactory(new gnrtest::TypedDecoderFactory<assettest::ScriptDecoder>(L"com.example.AstMaterial",
                                                                                      gnr::CT_MATERIAL, {L".ast"}));
        manager.addFactory(
            new gnrtest::TypedDecoderFactory<ImageDecoder>(L"com.example.Image", gnr::CT_TEXTURE, {L".img"}));
        manager.addFactory(
            new gnrtest::TypedDecoderFactory<RaggedDecoder>(L"com.example.Ragged", gnr::CT_TABLE, {L".rag"}));
        manager.addFactory(new core::CSVDecoderFactory());
        manager.addFactory(new core::TextDecoderFactory());
        // The instance is a plain pointer to a member of this fixture, which is why the destructor
        // has to reset it.
        gnrx::ExtensionManager::setInstance(&manager);
    }
    ~FileQueries() override {
        // The processors go first: their context points to the resolve map, and their shape stacks
        // point into mShapes.
        mProcessors.clear();
        // The map is null when a test never called serve.
        if (mMap != nullptr)
            mMap->destroy();
        // Reset before the members are destroyed, so that the global instance never points to a
        // dead manager. The registered geometries and the scripted streams are global as well and
        // would otherwise leak into the next test.
        gnrx::ExtensionManager::setInstance(nullptr);
        gnrtest::clearBuiltinGeometries();
        backendtest::Streams::clear();
    }

    // Maps each key to "test:<file>" holding the bytes, then loads the rules over the map.
    void serve(const std::vector<std::tuple<std::wstring, std::wstring, std::string>>& files) {
        // Call this once in each test and before processor(): it fills rules, loaded and mMap, and
        // the destructor destroys only the map held last.
        gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
        for (const auto& [key, file, bytes] : files) {
            // The key and the file are separate names: the key "/p/assets/in.csv" can lead to the
            // stream "test:in.csv". Rules only ever see the key.
            backendtest::Streams::set(L"test:" + file, bytes);
            builder->addEntry(key.c_str(), (L"test:" + file).c_str(), true);
        }
        // The map outlives its builder, which is destroyed at once; the map itself stays with the
        // fixture until the destructor.
        mMap = builder->createResolveMapAndReset();
        builder->destroy();
        // The path of the imported file decides the project: "/p/rules/imp.srl" lies in "p", so
        // relative names used inside its rules are also looked for under "/p/assets/".
        rules.import("imp", "/p/rules/imp.srl");
        interptest::addLot(rules);
        // The rule does nothing but return. It is needed only as a method whose frame puts a
        // processor inside the import.
        rules.importedRule("imp", "Use").code().ret();
        loaded = interptest::load(rules);
        // The cast to a reference throws if the map is of another implementation, instead of
        // leaving a null pointer in the context. The context only borrows the map.
        loaded.context->resolveMap = &dynamic_cast<const gnrx::ResolveMap&>(*mMap);
    }

    // A processor on a shape of the scope size, inside the imported rule (project "p") or not.
    srb::Processor& processor(bool inProject, const Vector3f& scope = {1, 1, 1}) {
        // The frame pushed below is never run to its return, so the deleter empties the frame
        // stack itself before the processor is deleted.
        mProcessors.emplace_back(new srb::Processor(loaded.context, false, false), [](srb::Processor* q) {
            q->frameStack.clear();
            delete q;
        });
        // The reference is to the processor and not to the vector slot, so it survives later calls
        // that make the vector grow. Tests rely on this when they hold two processors at once.
        srb::Processor& p = *mProcessors.back();
        // Without this frame no imported rule is current, and names are looked up as they stand.
        if (inProject)
            p.pushFrame(loaded.method("Default$imp$Use", "()V"));
        // mShapes owns the shape and the processor gets a bare pointer. Holding it by unique_ptr
        // keeps its address fixed while the vector grows.
        mShapes.push_back(std::make_unique<core::Shape>());
        mShapes.back()->scopeSize = scope;
        p.pushShape(mShapes.back().get());
        return p;
    }

    // The messages of the level, without the method prefix.
    static std::vector<std::wstring> messages(const srb::Processor& p, std::int32_t level) {
        std::vector<std::wstring> out;
        for (const auto& e : p.out().record.srlErrors) {
            if (e->level != level)
                continue;
            // The prefix ends at the first "] ", and two characters are skipped to get past it. A
            // message without that mark is returned whole.
            const std::size_t end = e->message.find(L"] ");
            out.push_back(end == std::wstring::npos ? e->message : e->message.substr(end + 2));
        }
        return out;
    }
    // The level values as they stand in the recorded errors, for use with messages().
    static constexpr std::int32_t ERROR = 0, WARNING = 1;

    // Members are destroyed in reverse order, so the manager declared first outlasts the loaded
    // rules, the shapes and the processors.
    core::ExtensionManagerImpl manager;
    // Owned by the fixture although it is a bare pointer: it is released through destroy(), not
    // delete.
    const gnr::ResolveMap* mMap = nullptr;
    srbasm::RuleFile rules;
    interptest::Loaded loaded;
    std::vector<std::unique_ptr<core::Shape>> mShapes;
    std::vector<std::shared_ptr<srb::Processor>> mProcessors;
};

} // namespace

// Checks that the dispatch has a handler for each number listed. A missing one is reported by its
// number, and the rest of the list is still checked.
TEST(FileQueryBuiltins, EveryIdIsBuilt) {
    const auto ids = srb::builtBuiltinIds();
    for (const srb::BuiltinId id : {68, 69, 67, 291, 290, 288, 289, 17, 19, 18, 13, 14, 15, 16, 118, 116, 117})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

TEST_F(FileQueries, FileExistsUnderTheImportPath) {
    serve({{L"top.txt", L"top.txt", "t"}, {L"/p/assets/in.csv", L"in.csv", "1"}});
    // Both processors share one context and one map; they differ only in the imported frame, so
    // any difference in the answers comes from the import path.
    srb::Processor& main = processor(false);
    srb::Processor& imported = processor(true);
    EXPECT_TRUE(boolOf(main, FILE_EXISTS, {std::wstring(L"top.txt")}));
    // The key in the map is "/p/assets/in.csv", so the short name is found only from inside
    // project "p".
    EXPECT_FALSE(boolOf(main, FILE_EXISTS, {std::wstring(L"in.csv")}));
    EXPECT_TRUE(boolOf(imported, FILE_EXISTS, {std::wstring(L"in.csv")}));
    // A full key is found from inside the project too; the import path is not forced onto it.
    EXPECT_TRUE(boolOf(imported, FILE_EXISTS, {std::wstring(L"/p/assets/in.csv")}));
    // These two built-in names exist without the test registering them, while an unknown name
    // under the same scheme does not.
    EXPECT_TRUE(boolOf(main, FILE_EXISTS, {std::wstring(L"builtin:unknownasset")}));
    EXPECT_TRUE(boolOf(main, FILE_EXISTS, {std::wstring(L"builtin:unknowntexture.png")}));
    EXPECT_FALSE(boolOf(main, FILE_EXISTS, {std::wstring(L"builtin:nosuchthing")}));
    // A missing file is an ordinary answer for fileExists, so the two false results above leave no
    // message.
    EXPECT_TRUE(main.out().record.srlErrors.empty());
}

TEST_F(FileQueries, SearchesAndTheirErrors) {
    serve({{L"a", L"a.txt", "a"}, {L"b", L"b.txt", "b"}, {L"/p/assets/c.csv", L"c.csv", "1"}});
    srb::Processor& p = processor(false);
    // The pattern "?" stands for exactly one character, so it finds the keys "a" and "b" but not
    // the longer "/p/assets/c.csv". The text form puts a semicolon after each name, the last one
    // included.
    EXPECT_EQ(textOf(p, FILE_SEARCH, {std::wstring(L"?")}), L"a;b;");
    EXPECT_EQ(textOf(p, FILE_SEARCH, {std::wstring(L"nothing")}), L"");
    const auto found = refOf<GC::StringArray>(p, FILES_SEARCH, {std::wstring(L"?")});
    EXPECT_EQ(texts(std::const_pointer_cast<GC::StringArray>(found)), (std::vector<std::wstring>{L"a", L"b"}));
    // Names that were found form a single row; a search without matches gives zero rows and no
    // error.
    EXPECT_EQ(found->getRows(), 1u);
    EXPECT_EQ(refOf<GC::StringArray>(p, FILES_SEARCH, {std::wstring(L"nothing")})->getRows(), 0u);
    EXPECT_TRUE(p.out().record.srlErrors.empty());

    // A malformed pattern makes the search throw. The built-in turns this into a rule error and an
    // empty result, so the processor can go on with the next call.
    EXPECT_EQ(textOf(p, FILE_SEARCH, {std::wstring(L"$(")}), L"");
    EXPECT_EQ(refOf<GC::StringArray>(p, FILES_SEARCH, {std::wstring(L"$(")})->size(), 0u);
    const auto errors = messages(p, ERROR);
    ASSERT_EQ(errors.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the text.
    EXPECT_EQ(errors[0].rfind(L"fileSearch(): failed, returning ''. Exception caught: '", 0), 0u) << narrow(errors[0]);
    EXPECT_EQ(errors[1].rfind(L"filesSearch(): failed, returning emtpy array. Exception caught: '", 0), 0u)
        << narrow(errors[1]);
    // The fixed beginning is 55 characters long, so more than 60 proves that some text of the
    // exception follows it.
    EXPECT_GT(errors[0].size(), 60u); // the exception's text
}

TEST_F(FileQueries, TablesTextsAndMaterialFiles) {
    serve({{L"t.csv", L"t.csv", "1,2,3\n4,x,6\n"},
           {L"empty.csv", L"empty.csv", ""},
           {L"note.txt", L"note.txt", "hello"},
           {L"m.ast", L"m.ast", "ok"}});
    srb::Processor& p = processor(false);
    const auto strings = refOf<GC::StringArray>(p, READ_STRINGS, {std::wstring(L"t.csv")});
    EXPECT_EQ(strings->size(), 6u);
    EXPECT_EQ(strings->getRows(), 2u);
    // Elements are stored row by row: with 3 columns, index 4 is the second row and second column,
    // the "x".
    EXPECT_EQ(*strings->elements()[4], L"x");
    const auto floats = refOf<GC::FloatArray>(p, READ_FLOATS, {std::wstring(L"t.csv")});
    ASSERT_EQ(floats->size(), 6u);
    EXPECT_EQ(floats->getRows(), 2u);
    EXPECT_EQ(floats->elements()[5], 6.0);
    // A cell that is no number becomes NaN and keeps its place, so the 6 after it is still at
    // index 5.
    EXPECT_TRUE(std::isnan(floats->elements()[4]));
    EXPECT_EQ(refOf<GC::StringArray>(p, READ_STRINGS, {std::wstring(L"empty.csv")})->getRows(), 0u);
    EXPECT_EQ(refOf<GC::FloatArray>(p, READ_FLOATS, {std::wstring(L"empty.csv")})->size(), 0u);
    EXPECT_EQ(textOf(p, READ_TEXT, {std::wstring(L"note.txt")}), L"hello");
    // The material comes back as one row in which a name is followed by its value.
    const auto material = refOf<GC::StringArray>(p, READ_MATERIAL, {std::wstring(L"m.ast")});
    EXPECT_EQ(texts(std::const_pointer_cast<GC::StringArray>(material)), (std::vector<std::wstring>{L"name", L"m0"}));
    EXPECT_EQ(material->getRows(), 1u);
    // The streamed part is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(messages(p, ERROR).empty()) << narrow(messages(p, ERROR).front());
}

// A table whose cells do not fill whole rows (a missing last cell, or cells without rows) is
// refused instead of losing its tail.
TEST_F(FileQueries, RaggedTablesAreRefused) {
    // With 2 rows, 5 cells leave one over; with 0 rows no column count fits 3 cells; 4 cells in 2
    // rows make 2 whole columns.
    serve({{L"ragged.rag", L"ragged.rag", "2 a b c d e"},
           {L"rowless.rag", L"rowless.rag", "0 a b c"},
           {L"whole.rag", L"whole.rag", "2 a b c d"}});
    srb::Processor& p = processor(false);
    // Compares pointers: the refusal has to return the shared empty array itself, not just some
    // array of size zero.
    EXPECT_EQ(refOf<GC::FloatArray>(p, READ_FLOATS, {std::wstring(L"ragged.rag")}).get(), GC::emptyFloatArray().get());
    EXPECT_EQ(refOf<GC::StringArray>(p, READ_STRINGS, {std::wstring(L"rowless.rag")}).get(),
              GC::emptyStringArray().get());
    const auto whole = refOf<GC::StringArray>(p, READ_STRINGS, {std::wstring(L"whole.rag")});
    EXPECT_EQ(whole->size(), 4u);
    EXPECT_EQ(whole->getRows(), 2u);
    const auto errors = messages(p, ERROR);
    // Two errors for three tables: the whole one is read without a message.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(L"readFloatTable(): table 'ragged.rag' has 5 cells, not a whole number of columns for 2 "
                             L"rows - returning empty array."),
              std::wstring::npos)
        << narrow(errors[0]);
    EXPECT_NE(errors[1].find(L"table 'rowless.rag' has 3 cells, not a whole number of columns for 0 rows"),
              std::wstring::npos)
        << narrow(errors[1]);
}

TEST_F(FileQueries, AssetInfoAndNames) {
    // The numbers after "at" are the position at which the scripted decoder puts its geometry.
    serve({{L"g.ast", L"g.ast", "at 1 2 3"}, {L"far.ast", L"far.ast", "at 20000 0 0"}});
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    for (const char* name : {"a", "b"}) {
        meshes.push_back(gnrtest::meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 2, 1}}));
        meshes.back()->name = name;
    }
    fileBuiltin(L"two", util::GeometryPtr(new util::Geometry("builtin:two", std::move(meshes))));
    srb::Processor& p = processor(false);
    // A negative expected value means that only a result above zero is asked for, used where the
    // exact size is not fixed by this test.
    struct Case {
        std::wstring name;
        std::int32_t selector;
        double expected;
    };
    // The cases separate size from position. Moving the asset from x = 1 to x = 20000 changes
    // selector 3 from 0 to 19999, while selector 0 stays at 2.
    for (const Case& c : {Case{L"g.ast", 0, 2}, Case{L"g.ast", 1, 0}, Case{L"g.ast", 3, 0}, Case{L"g.ast", 4, 2},
                          Case{L"g.ast", 5, 2}, Case{L"g.ast", 6, 0}, Case{L"far.ast", 3, 19999},
                          Case{L"far.ast", 0, 2}, Case{L"builtin:unknownasset", 0, -1}}) {
        SCOPED_TRACE(narrow(c.name) + " " + std::to_string(c.selector));
        const double v = floatOf(p, ASSET_INFO, {c.name, Sel{c.selector}});
        if (c.expected >= 0)
            EXPECT_NEAR(v, c.expected, 1e-3);
        else
            EXPECT_GT(v, 0.0);
    }
    // Earlier cases may have left warnings, so the count is taken here and just one more is
    // expected.
    const std::size_t before = messages(p, WARNING).size();
    EXPECT_EQ(floatOf(p, ASSET_INFO, {std::wstring(L"missing.ast"), Sel{0}}), 0.0);
    const auto warnings = messages(p, WARNING);
    ASSERT_EQ(warnings.size(), before + 1);
    EXPECT_NE(warnings.back().find(L"assetInfo(): could not load file 'missing.ast' - returning 0."),
              std::wstring::npos)
        << narrow(warnings.back());

    // One name for each mesh, in mesh order.
    EXPECT_EQ(textOf(p, NAMING_INFO, {std::wstring(L"builtin:two"), Sel{0}}), L"a;b;");
    EXPECT_EQ(refOf<GC::StringArray>(p, NAMING_INFOS, {std::wstring(L"builtin:two"), Sel{0}})->getRows(), 1u);
    EXPECT_EQ(textOf(p, NAMING_INFO, {std::wstring(L"nowhere.ast"), Sel{0}}), L"");
    EXPECT_NE(messages(p, WARNING).back().find(L"could not load file 'nowhere.ast'."), std::wstring::npos);
}

TEST_F(FileQueries, AssetsSortRatioKeepsTiesAndRepeats) {
    serve({});
    fileBuiltin(L"wide", box("builtin:wide", {0, 0, 0}, {4, 2, 1}));
    fileBuiltin(L"wide2", box("builtin:wide2", {0, 0, 0}, {2, 1, 1}));
    fileBuiltin(L"tall", box("builtin:tall", {0, 0, 0}, {1, 2, 1}));
    auto flatMesh = gnrtest::meshOf({{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}}, {{0, 3, 2, 1}});
    fileBuiltin(L"flat", util::GeometryPtr(new util::Geometry("builtin:flat", std::move(flatMesh))));
    // The scope's x to y ratio is 2 / 1 = 2, the value the assets are ranked against.
    srb::Processor& p = processor(false, {2, 1, 1});
    constexpr std::int32_t XY = 0;
    // wide (4 / 2) and wide2 (2 / 1) both match the ratio 2 exactly and keep their input order,
    // and the repeated wide is kept as well. tall has 1 / 2 = 0.5 and comes after them. flat has
    // no height and thus no ratio, so it goes last with a warning, and the missing file is
    // dropped.
    const auto sorted =
        refOf<GC::StringArray>(p, SORT_RATIO,
                               {builtintest::strings({L"builtin:tall", L"builtin:flat", L"builtin:wide",
                                                      L"builtin:wide2", L"builtin:wide", L"missing.ast"}),
                                Sel{XY}});
    EXPECT_EQ(texts(std::const_pointer_cast<GC::StringArray>(sorted)),
              (std::vector<std::wstring>{L"builtin:wide", L"builtin:wide2", L"builtin:wide", L"builtin:tall",
                                         L"builtin:flat"}));
    const auto warnings = messages(p, WARNING);
    // One warning for flat and one for the missing file, in the order of the input.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find(L"division by zero, zero dimension in geometry 'builtin:flat'!"), std::wstring::npos)
        << narrow(warnings[0]);
    EXPECT_NE(warnings[1].find(L"could not load file 'missing.ast' - ignoring."), std::wstring::npos);
    EXPECT_EQ(textOf(p, SORT_RATIO_TEXT, {std::wstring(L"builtin:tall;builtin:wide;"), Sel{XY}}),
              L"builtin:wide;builtin:tall;");
    EXPECT_EQ(textOf(p, SORT_RATIO_TEXT, {std::wstring(L""), Sel{XY}}), L"");
}

TEST_F(FileQueries, AssetsSortSizeByTolerance) {
    serve({});
    fileBuiltin(L"same", box("builtin:same", {0, 0, 0}, {2, 2, 2}));
    fileBuiltin(L"double", box("builtin:double", {0, 0, 0}, {4, 2, 2}));
    // same fits this scope exactly, while double is 4 instead of 2 along x.
    srb::Processor& p = processor(false, {2, 2, 2});
    p.floatCheck = 0;
    constexpr std::int32_t XYZ = 2;
    const std::wstring names = L"builtin:double;builtin:same;";
    // A tolerance of zero filters nothing: both assets stay and are only sorted, the better fit
    // first. With 0.5 the double-sized one is dropped, and with NaN none is kept.
    EXPECT_EQ(textOf(p, SORT_SIZE_TEXT, {names, Sel{XYZ}, 0.0}), L"builtin:same;builtin:double;");
    EXPECT_EQ(textOf(p, SORT_SIZE_TEXT, {names, Sel{XYZ}, 0.5}), L"builtin:same;");
    EXPECT_EQ(textOf(p, SORT_SIZE_TEXT, {names, Sel{XYZ}, std::numeric_limits<double>::quiet_NaN()}), L"");
    // At a tolerance of 1.0 the double-sized asset, refused at 0.5, is kept.
    EXPECT_EQ(refOf<GC::StringArray>(p, SORT_SIZE, {builtintest::strings({L"builtin:double"}), Sel{XYZ}, 1.0})->size(),
              1u);
}

TEST_F(FileQueries, ImageSizesAndRatios) {
    serve({{L"w.img", L"w.img", "4 2"}, {L"s.img", L"s.img", "2 2"}});
    // The zero y size does not matter to imageInfo, which reads only the image, but it leaves the
    // scope without an XY ratio for the sort further down.
    srb::Processor& p = processor(false, {2, 0, 1});
    constexpr std::int32_t SX = 0, SY = 1, XY = 0;
    EXPECT_EQ(floatOf(p, IMAGE_INFO, {std::wstring(L"w.img"), Sel{SX}}), 4.0);
    EXPECT_EQ(floatOf(p, IMAGE_INFO, {std::wstring(L"w.img"), Sel{SY}}), 2.0);
    EXPECT_TRUE(messages(p, WARNING).empty());
    // A missing image gives -1, unlike assetInfo, which gives 0 for a missing asset.
    EXPECT_EQ(floatOf(p, IMAGE_INFO, {std::wstring(L"gone.img"), Sel{SY}}), -1.0);
    ASSERT_EQ(messages(p, WARNING).size(), 1u);
    EXPECT_NE(messages(p, WARNING)[0].find(L"imageInfo() : could not load image 'gone.img' - returning -1."),
              std::wstring::npos);

    // A new processor starts with an empty record, so the warning counted above does not add to
    // the ones below.
    srb::Processor& q = processor(false, {2, 0, 1});
    // Even without a scope ratio the sort returns a result: the 4 x 2 image comes before the 2 x 2
    // one, and the missing file is left out.
    EXPECT_EQ(textOf(q, IMAGES_SORT_TEXT, {std::wstring(L"s.img;gone.img;w.img;"), Sel{XY}}), L"w.img;s.img;");
    const auto warnings = messages(q, WARNING);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find(L"division by zero, zero dimension in scope!"), std::wstring::npos);
    EXPECT_NE(warnings[1].find(L"could not load image 'gone.img' - ignoring."), std::wstring::npos);
    // Runs after the warnings were copied, so the message it may add for the same scope does not
    // disturb the count.
    EXPECT_EQ(refOf<GC::StringArray>(q, IMAGES_SORT, {builtintest::strings({L"s.img"}), Sel{XY}})->size(), 1u);
}

// geometry$isInstanced: a file asset the runtime cache holds, not a computed geometry nor an
// asset read without a cache.
TEST_F(FileQueries, InstancedGeometryIsACachedFileAsset) {
    serve({{L"g.ast", L"g.ast", "at 1 2 3"}, {L"h.ast", L"h.ast", "at 0 0 0"}});
    constexpr srb::BuiltinId IS_INSTANCED = builtinId("geometry$isInstanced", "()Z");
    // The context has no cache set yet, so this asset is read without one.
    srb::Processor& uncached = processor(false);
    uncached.topShape()->setGeometry(uncached.getGeometryAsset(L"h.ast"));
    EXPECT_FALSE(boolOf(uncached, IS_INSTANCED, {}));

    gnr::CacheObject* cache = gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT);
    // The cache has to be in the context before the next processor is made and loads its asset.
    loaded.context->cache = cache;
    srb::Processor& p = processor(false);
    core::Shape& shape = *p.topShape();
    shape.setGeometry(p.getGeometryAsset(L"g.ast"));
    EXPECT_TRUE(boolOf(p, IS_INSTANCED, {}));
    shape.setGeometry(box("computed", {0, 0, 0}, {1, 1, 1}));
    EXPECT_FALSE(boolOf(p, IS_INSTANCED, {}));
    // A shape without geometry is answered with false as well.
    shape.setGeometry({});
    EXPECT_FALSE(boolOf(p, IS_INSTANCED, {}));
    // The cache is destroyed by hand, so everything that may still use it goes first: the
    // processors, then the loaded rules with the context that points to it.
    mProcessors.clear();
    loaded = interptest::Loaded();
    cache->destroy();
}
