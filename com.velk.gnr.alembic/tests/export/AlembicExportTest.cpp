// Generations written as one archive through gnr::generate, read back with the test reader; the
// same generation through the OBJ encoder, read by assimp, gives the faces and the world box.
#include "AlembicExportSupport.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace abctest;

// The tree is checked from the top down. Each level asserts its child count or names before it
// indexes a child, because indexing an empty list would be undefined and end the whole run.
TEST_F(AlembicExportTest, TheTreeOfAGenerationWithMaterialsAndInstances) {
    Lot mass = objtest::quad(L"mass", 10, 0);
    mass.startRule = L"Default$Coloured";
    const Lot copies = objtest::ruleLot(L"copies", L"Default$AssetCopies", objAsset(), 20);
    // The lambda edits the encoder's options before the run. The key and the property need not
    // share a name: `applicationString` comes back as `Quarnel/source`, while `author` keeps its
    // own.
    const abcr::Archive archive = generate({mass, copies}, [](gnr::AttributeMapBuilder& b) {
        b.setString(L"applicationString", L"tests");
        b.setString(L"author", L"me");
    });
    const abcr::Property* source = propertyAt(archive.top, "Quarnel/source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(stringsOf(*source), std::vector<std::string>{"tests"});
    EXPECT_EQ(stringsOf(*propertyAt(archive.top, "Quarnel/author")), std::vector<std::string>{"me"});

    ASSERT_EQ(childNames(archive.top), std::vector<std::string>{"QuarnelRoot"});
    const abcr::Object& root = archive.top.children[0];
    ASSERT_EQ(childNames(root), std::vector<std::string>{"c_0_0"});
    const abcr::Object& cell = root.children[0];
    // The order matters here: the transforms stand in the order in which the lots were passed.
    EXPECT_EQ(childNames(cell), (std::vector<std::string>{"mass", "copies"}));
    for (const abcr::Object* o : {&root, &cell})
        EXPECT_NE(propertyAt(*o, ".xform/.childBnds"), nullptr) << o->fullName;

    // The initial shape's transform: a translation (no offset), its data, one mesh group.
    const abcr::Object* shape = objectAt(archive.top, "/QuarnelRoot/c_0_0/mass");
    ASSERT_NE(shape, nullptr);
    // The two arrays go together: one operation byte, then the numbers it takes. A translation has
    // three values, and the matrix transforms of the copies further down have sixteen.
    EXPECT_EQ(valuesOf<std::uint8_t>(*propertyAt(*shape, ".xform/.ops")), std::vector<std::uint8_t>{0x10});
    EXPECT_EQ(valuesOf<double>(*propertyAt(*shape, ".xform/.vals")), (std::vector<double>{0, 0, 0}));
    EXPECT_NE(propertyAt(*shape, "qnRuleAttributes/qnStartRule"), nullptr);
    ASSERT_EQ(shape->children.size(), 1u);
    const abcr::Object& group = shape->children[0];
    EXPECT_TRUE(hasSchema(group, "AbcGeom_Xform_v3"));
    // The group does have the transform schema, so it is the absent `.ops` property that tells it
    // from an instance. The loop over the copies relies on this to skip the common group.
    EXPECT_EQ(propertyAt(group, ".xform/.ops"), nullptr) << "a mesh group has no transform sample";
    ASSERT_EQ(group.children.size(), 1u);
    const abcr::Object& mesh = group.children[0];
    EXPECT_TRUE(hasSchema(mesh, "AbcGeom_PolyMesh_v1"));
    // `rfind` with position 0 looks only at the start of the string, so this is a prefix test. The
    // rest of the name is left open, since a suffix may follow to make it unique.
    ASSERT_EQ(mesh.name.rfind("mesh_", 0), 0u) << mesh.name;
    ASSERT_EQ(mesh.children.size(), 1u);
    const abcr::Object& material = mesh.children[0];
    EXPECT_TRUE(hasSchema(material, "AbcMaterial_Material_v1"));
    // The material's name made unique in the materials namespace, which the preparator shares.
    EXPECT_EQ(mesh.name.rfind("mesh_" + material.name, 0), 0u) << mesh.name;
    EXPECT_NE(propertyAt(mesh, ".geom/.userProperties/material/shader"), nullptr);
    EXPECT_NE(propertyAt(material, ".material/abcPreview.surface.params/baseColor"), nullptr);

    // Three copies of the asset: three matrix transforms, each with its own mesh named after the
    // group and the material; the rest of the mass in a common group.
    const abcr::Object* inserted = objectAt(archive.top, "/QuarnelRoot/c_0_0/copies");
    ASSERT_NE(inserted, nullptr);
    // Transforms with a sample are counted instead of comparing the number of children, because
    // the common group is a child of the same shape.
    std::size_t matrices = 0;
    for (const abcr::Object& child : inserted->children) {
        const abcr::Property* ops = propertyAt(child, ".xform/.ops");
        if (ops == nullptr)
            continue;
        ++matrices;
        EXPECT_EQ(valuesOf<std::uint8_t>(*ops), std::vector<std::uint8_t>{0x30});
        EXPECT_EQ(valuesOf<double>(*propertyAt(child, ".xform/.vals")).size(), 16u);
        ASSERT_EQ(child.children.size(), 1u);
        const abcr::Object& instanceMesh = child.children[0];
        ASSERT_EQ(instanceMesh.children.size(), 1u);
        // The expected prefix is built from the names read back. For a group `g` and a material
        // `m` the mesh has to start with `mesh_g_m`.
        EXPECT_EQ(instanceMesh.name.rfind("mesh_" + child.name + "_" + instanceMesh.children[0].name, 0), 0u)
            << instanceMesh.name;
    }
    EXPECT_EQ(matrices, 3u);
}

TEST_F(AlembicExportTest, FacesAndTheWorldBoxEqualThoseOfTheOBJExport) {
    Lot mass = objtest::quad(L"mass", 10, 0);
    mass.startRule = L"Default$Coloured";
    // The three lots lie apart along x, at 0, 20 and -30, so a misplaced one would be likely to
    // change the world box.
    const std::vector<Lot> lots{mass, objtest::ruleLot(L"copies", L"Default$AssetCopies", objAsset(), 20),
                                objtest::ruleLot(L"cubes", L"Default$CubeCopies", nullptr, -30)};
    objtest::ShapeSet shapes;
    for (const Lot& lot : lots)
        shapes.add(lot);
    const auto obj = objtest::validatedOptions(objtest::OBJ_ID);
    const auto abc = objtest::validatedOptions(ALEMBIC_ID);
    // The two arrays run in parallel: entry i holds the options of encoder i, and the count 2
    // passed to `generate` covers both. They hold plain pointers, so `obj` and `abc` must outlive
    // the call. One call for both encoders means that both get the same generation.
    const gnr::AttributeMap* options[] = {obj.get(), abc.get()};
    const wchar_t* encoders[] = {objtest::OBJ_ID, ALEMBIC_ID};
    ASSERT_EQ(gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 2, options, &out,
                            cache.get(), nullptr),
              gnr::STATUS_OK);
    // The OBJ side is measured from a file, so the recorded outputs have to be on disk first.
    objtest::dumpEntities(out, dir.path());
    fs::path objFile;
    for (const auto& e : out.entities)
        if (e.name.size() > 4 && e.name.substr(e.name.size() - 4) == L".obj")
            objFile = dir.path() / util::toUTF8FromUTF16(e.name);
    ASSERT_FALSE(objFile.empty());
    const objtest::Measures m = objtest::measure(objFile);
    const WorldGeometry world = worldGeometry(out.archive());
    // Without a lower bound, two empty exports would agree with each other and the comparison
    // below would prove nothing.
    EXPECT_GT(world.faces, 12u);
    EXPECT_EQ(world.faces, m.assimpFaces);
    // The box is six numbers, compared one by one. The tolerance allows for coordinates that went
    // through the decimal text of the OBJ file.
    for (int a = 0; a < 6; ++a)
        EXPECT_NEAR(world.box[a], m.assimpBox[a], 1e-3) << a;
}

TEST_F(AlembicExportTest, CellsOfThePlacedCentres) {
    // A 10 x 10 lot centred at (-50, 0, 250).
    Lot placed = objtest::quad(L"placed", 10, -55);
    // The vertices are x, y, z triples, so starting at 2 in steps of 3 touches only z. It moves
    // the centre from z = 5 to 250.
    for (std::size_t z = 2; z < placed.vertices.size(); z += 3)
        placed.vertices[z] += 245;
    const Lot far = objtest::quad(L"far", 10, 5000);
    struct Case {
        int cellSize;
        std::vector<std::string> cells;
    };
    // A cell index is the centre divided by the cell size, rounded down. With 100, the placed lot
    // gives -0.5 and 2.5, hence `c_-1_2`, and the far one, centred at (5005, 0, 5), gives
    // `c_50_0`. Rounding towards zero would give 0 instead of -1. A size of 0 puts everything into
    // `c_0_0`.
    for (const Case& c : {Case{100, {"c_-1_2", "c_50_0"}}, Case{0, {"c_0_0"}}, Case{1000, {"c_-1_0", "c_5_0"}}}) {
        SCOPED_TRACE(c.cellSize);
        ArchiveCallbacks callbacks;
        const abcr::Archive archive = generate(
            {placed, far}, [&](gnr::AttributeMapBuilder& b) { b.setInt(L"cellSize", c.cellSize); }, &callbacks);
        ASSERT_EQ(archive.top.children.size(), 1u);
        EXPECT_EQ(childNames(archive.top.children[0]), c.cells);
    }
}

TEST_F(AlembicExportTest, InitialShapesOfOneNameGetDistinctTransforms) {
    const abcr::Archive archive = generate({objtest::quad(L"lot", 10, 0), objtest::quad(L"lot", 10, 20)});
    const abcr::Object* cell = objectAt(archive.top, "/QuarnelRoot/c_0_0");
    ASSERT_NE(cell, nullptr);
    const std::vector<std::string> names = childNames(*cell);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "lot");
    EXPECT_NE(names[1], names[0]);
    // Only the start of the second name is fixed; what follows the underscore is free as long as
    // the names differ.
    EXPECT_EQ(names[1].rfind("lot_", 0), 0u) << names[1];
    // Each placed at its own offset: the translations are 0 and the boxes differ.
    EXPECT_NE(valuesOf<double>(*propertyAt(cell->children[0], ".xform/.childBnds")),
              valuesOf<double>(*propertyAt(cell->children[1], ".xform/.childBnds")));
}

TEST_F(AlembicExportTest, ATexturedMaterialWritesItsPNGOnceAndNamesIt) {
    const gnr::ResolveMap* wall = pngTexture(L"wall.png");
    Lot a = objtest::ruleLot(L"a", L"Default$TexturedPNG", wall, 0);
    Lot b = objtest::ruleLot(L"b", L"Default$TexturedPNG", wall, 20);
    const abcr::Archive archive = generate({a, b});
    std::vector<const objtest::RecordingCallbacks::Entity*> pngs;
    // Textures are recognised by their bytes, so the test does not depend on the names the encoder
    // chooses.
    for (const auto& e : out.entities)
        if (objtest::isPNG(e.bytes))
            pngs.push_back(&e);
    ASSERT_EQ(pngs.size(), 1u) << "one texture, written once";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // libpng's simplified reader needs the version set beforehand. This call reads just the
    // header, which is enough for the size; the image is then freed because no finishing read
    // follows.
    ASSERT_NE(png_image_begin_read_from_memory(&image, pngs[0]->bytes.data(), pngs[0]->bytes.size()), 0);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 4u);
    png_image_free(&image);

    std::size_t named = 0;
    forEachObject(archive.top, [&](const abcr::Object& o) {
        if (const abcr::Property* map = propertyAt(o, ".material/abcPreview.surface.params/baseColorMap")) {
            EXPECT_EQ(stringsOf(*map), std::vector<std::string>{util::toUTF8FromUTF16(pngs[0]->name)});
            EXPECT_EQ(stringsOf(*propertyAt(o, ".material/abcPreview.surface.params/baseColorMapUVSource")),
                      std::vector<std::string>{"uv"});
            ++named;
        }
    });
    // This is a lower bound because the number of materials per shape is not fixed here. Two
    // shapes give at least two.
    EXPECT_GE(named, 2u) << "every mesh of both shapes names the file";
}

TEST_F(AlembicExportTest, InitialShapeAttributesAsProperties) {
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    // The prefix decides the target: `/enc/metaData/` keys become object attributes and bare keys
    // become rule attributes. `height` is set in both with different values, 12.5 and 3, so a
    // mix-up would show.
    b->setFloat(L"/enc/metaData/height", 12.5);
    b->setString(L"/enc/objectID", L"oid-7");
    b->setString(L"/enc/layerName", L"layer");
    b->setFloat(L"height", 3);
    // A dot becomes an underscore in the property name, so this key and the next one both ask for
    // `a_b`.
    b->setString(L"a.b", L"first");
    b->setString(L"a_b", L"second");
    const Owned<const gnr::AttributeMap> attributes(b->createAttributeMap());
    Lot lot = objtest::quad(L"lot");
    // The lot holds a plain pointer, so `attributes` has to live until `generate` has returned.
    lot.attributes = attributes.get();
    objtest::LogRecorder log;
    const abcr::Archive archive = generate({lot});
    const abcr::Object* shape = objectAt(archive.top, "/QuarnelRoot/c_0_0/lot");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(valuesOf<double>(*propertyAt(*shape, "qnObjectAttributes/height")), std::vector<double>{12.5});
    EXPECT_EQ(stringsOf(*propertyAt(*shape, "qnObjectAttributes/qnOID")), std::vector<std::string>{"oid-7"});
    EXPECT_EQ(valuesOf<double>(*propertyAt(*shape, "qnRuleAttributes/height")), std::vector<double>{3});
    EXPECT_EQ(valuesOf<std::int32_t>(*propertyAt(*shape, "qnRuleAttributes/qnRandomSeed")),
              std::vector<std::int32_t>{1});
    EXPECT_EQ(stringsOf(*propertyAt(*shape, "qnRuleAttributes/qnStartRule")), std::vector<std::string>{"Default$Lot"});
    EXPECT_NE(propertyAt(*shape, "qnRuleAttributes/qnRuleFile"), nullptr);
    // The first of the two keys in the map's order is written, the second skipped.
    const std::vector<std::string> ab = stringsOf(*propertyAt(*shape, "qnRuleAttributes/a_b"));
    EXPECT_TRUE(ab == std::vector<std::string>{"first"} || ab == std::vector<std::string>{"second"});
    // The search runs over the text of the whole archive and so finds the key as well as its
    // value, wherever they might have gone.
    std::string dumped = abcr::dump(archive);
    EXPECT_EQ(dumped.find("layer"), std::string::npos) << "/enc/layerName is written nowhere";
    const auto warnings = log.at(gnr::LOG_WARNING);
    // The middle of the line is the exception's own text, so only the part before it and the
    // closing remark are compared.
    EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                           [](const std::wstring& w) {
                               return w.find(L"catched exception while writing property a_b: ") == 0 &&
                                      w.find(L"(prop will be ignored)") != std::wstring::npos;
                           }),
              warnings.end());
}

} // namespace
