// The shape iterators over trees that scripts derive: root with A (A1, A2) and B (B1), below each
// of A1, A2 and B1 the leaf its run leaves; and the walks over trees built by hand.
#include "GenerateContextSupport.h"

#include "generate/ShapeVisitor.h"
#include "gnrx/ShapeIterator.h"
#include "shapeview/ShapeImpl.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using gentest::InitialShapes;

// Globals, because the script runs inside the derivation, out of the test's reach. They outlast a
// single test, so the fixture resets them.
std::atomic<int> gRootRuns{0};
std::atomic<bool> gRootAlone{false};

// Markers in compIndex: A 1, B 2, A1 11, A2 12, B1 21 (ids 2 to 6; the leaves below A1, A2 and
// B1 keep their markers, ids 7 to 9). A prints, A2 reports a float and a string, B1 a bool, B has
// a rule error.
gentest::Script treeScript(std::int32_t lot, std::int32_t a) {
    // Shapes below the root all use rule a, so the script tells them apart by compIndex and not by
    // rule. The leaves carry the markers of their parents, yet records appear only once per
    // marker, on the shape that ran.
    return [lot, a](srb::Processor& p, const core::Shape& s) {
        const auto key = std::make_shared<const std::wstring>(L"k");
        if (s.ruleIndex == lot) {
            ++gRootRuns;
            // Returning before the successors are added makes the root's run end with a single
            // leaf below it.
            if (gRootAlone)
                return;
            // The order of these calls settles the ids: marker 1 becomes id 2 and marker 2 becomes
            // id 3.
            gentest::addSuccessor(p, a, 1);
            gentest::addSuccessor(p, a, 2);
        } else if (s.compIndex == 1) {
            gentest::addSuccessor(p, a, 11);
            gentest::addSuccessor(p, a, 12);
            p.out().record.print = L"A\n";
        } else if (s.compIndex == 2) {
            gentest::addSuccessor(p, a, 21);
            p.out().record.srlErrors.push_back(std::make_shared<gnrx::SRLError>(1, 0, -1, L"B failed"));
        } else if (s.compIndex == 12) {
            p.out().record.floatReports.emplace_back(key, 1.5);
            p.out().record.stringReports.emplace_back(key, std::make_shared<const std::wstring>(L"v"));
        } else if (s.compIndex == 21) {
            p.out().record.boolReports.emplace_back(key, true);
        }
    };
}

// What an iterator handed out, in order: the ids show which shape it was, the markers which branch
// of the script made it.
struct Walk {
    std::vector<std::uint32_t> ids;
    std::vector<double> markers;
};

// Uses the iterator up. Callers may pass the object behind a temporary pointer, since that pointer
// lives until the whole expression has been evaluated.
Walk walk(gnrx::ShapeIterator& it) {
    Walk w;
    while (const auto shape = it.getNext()) {
        w.ids.push_back(shape->getID());
        w.markers.push_back(shape->getFloat(L"comp.index"));
    }
    EXPECT_EQ(it.getNext(), nullptr); // exhausted iterators stay empty
    EXPECT_EQ(it.getNext(), nullptr);
    return w;
}

class ShapeIterators : public testing::Test {
protected:
    // The script needs the rule indexes of shapes, so shapes has to be declared before it. No tree
    // is derived yet; that waits for the first iterator that needs one.
    ShapeIterators() : shapes(1), script(treeScript(shapes.lot(), shapes.A())) {
        gRootRuns = 0;
        gRootAlone = false;
        context = gentest::makeContext(shapes, {}, shapes.cache.get());
    }
    InitialShapes shapes;
    gentest::ScopedScript script;
    std::unique_ptr<core::GenerateContextImpl> context;
};

TEST_F(ShapeIterators, BreadthFirstDepthFirstAndLeaves) {
    const Walk bf = walk(*gnrx::BreadthFirstIterator::create(*context, 0));
    EXPECT_EQ(bf.ids, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The root has the marker -1, and the last three entries repeat 11, 12 and 21 because the
    // leaves keep their parents' markers.
    EXPECT_EQ(bf.markers, (std::vector<double>{-1, 1, 2, 11, 12, 21, 11, 12, 21}));
    const Walk df = walk(*gnrx::DepthFirstIterator::create(*context, 0));
    // Each branch is finished before the next begins: A (2) with A1 (4) and its leaf 7, then A2
    // (5) and 8, and only then B (3) with 6 and 9.
    EXPECT_EQ(df.ids, (std::vector<std::uint32_t>{1, 2, 4, 7, 5, 8, 3, 6, 9}));

    const Walk leaves = walk(*gnrx::LeafIterator::create(*context, 0));
    EXPECT_EQ(leaves.markers.size(), 3u);
    // Compared as a set, so the order of the leaves is left open; the next check only asks that a
    // second iterator gives the same order again.
    EXPECT_EQ(std::set<std::uint32_t>(leaves.ids.begin(), leaves.ids.end()), (std::set<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(walk(*gnrx::LeafIterator::create(*context, 0)).ids, leaves.ids);
    EXPECT_EQ(gRootRuns, 1); // one tree for all of them
}

TEST_F(ShapeIterators, ARunWithoutSuccessors) {
    // Has to be set before the first iterator is created, because that is when the root's run
    // takes place and the later iterators share its tree.
    gRootAlone = true; // the root's run leaves one leaf
    EXPECT_EQ(walk(*gnrx::BreadthFirstIterator::create(*context, 0)).ids, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(walk(*gnrx::DepthFirstIterator::create(*context, 0)).ids, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(walk(*gnrx::LeafIterator::create(*context, 0)).ids, std::vector<std::uint32_t>{2});
    EXPECT_TRUE(walk(*gnrx::SRLPrintIterator::create(*context, 0)).ids.empty()); // no prints: empty at once
    EXPECT_TRUE(walk(*gnrx::SRLReportIterator::create(*context, 0)).ids.empty());
}

TEST_F(ShapeIterators, SelectedShapes) {
    // Id 0 selects nothing and is skipped without an error.
    EXPECT_TRUE(walk(*gnrx::SelectedShapesIterator::create(*context, 0, {0, 0})).ids.empty());
    const auto twice = gnrx::SelectedShapesIterator::create(*context, 0, {1, 1});
    const auto a = twice->getNext();
    const auto b = twice->getNext();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Naming an id twice gives two view objects for the same shape, so views cannot be compared by
    // pointer to find out whether they show one shape.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getID(), 1u);
    EXPECT_EQ(b->getID(), 1u);
    EXPECT_EQ(twice->getNext(), nullptr);
    // The selection keeps the caller's order and its duplicates: 6, 0, 2, 6 becomes 6, 2, 6.
    EXPECT_EQ(walk(*gnrx::SelectedShapesIterator::create(*context, 0, {6, 0, 2, 6})).ids,
              (std::vector<std::uint32_t>{6, 2, 6}));

    // The tree has the ids 1 to 9, so 10 is the first one past its end. The exception comes from
    // create itself, before a shape is handed out, even though the id 1 ahead of it is valid.
    for (const std::int32_t id : {10, -1}) {
        try {
            gnrx::SelectedShapesIterator::create(*context, 0, {1, id});
            ADD_FAILURE() << "no exception for " << id;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_EQ(std::string(e.what()), "ShapeTree::visitSelectedShapes : illegal id " + std::to_string(id));
        }
    }
}

TEST_F(ShapeIterators, RecordIteratorsAndAssetErrors) {
    EXPECT_EQ(walk(*gnrx::SRLPrintIterator::create(*context, 0)).markers, std::vector<double>{1});
    // A2 has both a float and a string report and still appears once. The leaves with the markers
    // 12 and 21 have no reports and stay out.
    EXPECT_EQ(walk(*gnrx::SRLReportIterator::create(*context, 0)).markers, (std::vector<double>{12, 21}));
    const auto errors = gnrx::SRLErrorIterator::create(*context, 0);
    const auto b = errors->getNext();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getFloat(L"comp.index"), 2);
    EXPECT_EQ(errors->getNext(), nullptr);

    // The errors are put straight into the derivation context after the iterator was created, so
    // getAssetErrors has to read them when it is called.
    core::DerivationContext& dc = *context->getShapeTree(0)->derivationContext;
    const auto own = std::make_shared<gnrx::AssetError>(gnrx::AssetError::LEVEL_WARNING, L"own", nullptr, L"o");
    const auto tex = std::make_shared<gnrx::AssetError>(gnrx::AssetError::LEVEL_ERROR, L"t.png", nullptr, L"t");
    const auto geo = std::make_shared<gnrx::AssetError>(gnrx::AssetError::LEVEL_ERROR, L"g.obj", nullptr, L"g");
    const auto mat = std::make_shared<gnrx::AssetError>(gnrx::AssetError::LEVEL_ERROR, L"m", nullptr, L"m");
    dc.assetErrors.push_back(own);
    // An entry has one place for an error and one for a warning, and either may be null.
    const auto entry = [](gnrx::AssetErrorPtr error, gnrx::AssetErrorPtr warning) {
        auto e = std::make_unique<core::AssetEntryOf<int>>();
        e->error = std::move(error);
        e->warning = std::move(warning);
        return e;
    };
    dc.assetCaches[core::TEXTURE_ASSETS].insert(L"p", L"t.png", entry(tex, nullptr));
    dc.assetCaches[core::TEXTURE_ASSETS].insert(L"p", L"clean.png", entry(nullptr, nullptr));
    dc.assetCaches[core::GEOMETRY_ASSETS].insert(L"p", L"g.obj", entry(nullptr, geo)); // only a warning
    // This entry's warning is the same object as the one under g.obj, so the result must not list
    // geo a second time.
    dc.assetCaches[core::MATERIAL_ASSETS].insert(L"p", L"m", entry(mat, geo));
    std::vector<gnrx::AssetErrorPtr> out;
    errors->getAssetErrors(out);
    // The context's own errors come first, then geometry, texture and material. This differs from
    // the order of insertion, where the texture came before the geometry, and clean.png adds
    // nothing.
    const std::vector<gnrx::AssetErrorPtr> expected{own, geo, tex, mat};
    EXPECT_EQ(out, expected);
    errors->getAssetErrors(out);
    EXPECT_EQ(out, expected); // replaced, not appended to
}

TEST_F(ShapeIterators, TheInitialShapeIteratorDerivesNothing) {
    const auto it = gnrx::InitialShapeIterator::create(*context, 0);
    const auto view = it->getNext();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(it->getNext(), nullptr);
    EXPECT_EQ(it->getNext(), nullptr);
    // The iterator has been read to its end, and the root rule has still not run.
    EXPECT_EQ(gRootRuns, 0);
    const auto* impl = dynamic_cast<const core::ShapeImpl*>(view.get());
    ASSERT_NE(impl, nullptr);
    // With nothing derived there is no tree behind this view, so code that takes the
    // implementation's tree has to expect null.
    EXPECT_EQ(impl->getShapeTree(), nullptr);
    // Equal addresses show that the view looks at the initial shape itself and not at a copy.
    EXPECT_EQ(&impl->getCoreShape(), impl->getDerivationContext()->initialShape.get());
    EXPECT_EQ(view->getString(L"initialShape.name"), L"shape0");
}

TEST_F(ShapeIterators, ViewsOutliveIteratorAndContext) {
    std::shared_ptr<gnrx::Shape> b1;
    {
        auto it = gnrx::BreadthFirstIterator::create(*context, 0);
        while (auto shape = it->getNext()) {
            // Id 6 is B1, which has a bool report; the test can thus check an attribute and a
            // record of the view later.
            if (shape->getID() == 6)
                b1 = shape;
        }
        // The context goes first, while the iterator still exists, and the iterator goes at the
        // end of the block. The view alone must then keep alive what it reads.
        context.reset();
    }
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->getFloat(L"comp.index"), 21);
    EXPECT_EQ(b1->getBoolReports().size(), 1u);
}

TEST_F(ShapeIterators, EveryCreateChecksTheIndexFirst) {
    // The fixture has one initial shape, so 1 is the first index out of range.
    const std::vector<std::function<void()>> creates{
        [&] { gnrx::InitialShapeIterator::create(*context, 1); },
        [&] { gnrx::BreadthFirstIterator::create(*context, 1); },
        [&] { gnrx::DepthFirstIterator::create(*context, 1); },
        [&] { gnrx::LeafIterator::create(*context, 1); },
        [&] { gnrx::SelectedShapesIterator::create(*context, 1, {1}); },
        [&] { gnrx::SRLPrintIterator::create(*context, 1); },
        [&] { gnrx::SRLErrorIterator::create(*context, 1); },
        [&] { gnrx::SRLReportIterator::create(*context, 1); },
    };
    for (const auto& create : creates)
        EXPECT_THROW(create(), std::out_of_range);
    // The bad index is refused before anything is derived, so the root rule never ran.
    EXPECT_EQ(gRootRuns, 0);

    // A generate context of another implementation is refused.
    struct Foreign final : gnrx::GenerateContext {};
    // Derives from the public context class but not from the implementation the iterators need;
    // the index 0 is therefore not what is being refused.
    Foreign foreign;
    EXPECT_THROW(gnrx::LeafIterator::create(foreign, 0), std::invalid_argument);
}

// Trees built by hand: the walks alone.
class HandBuiltTree : public testing::Test {
protected:
    // Loads a rule file with a start rule only to obtain a context for the tree. The tree begins
    // with its root, id 1, and no script or rule run adds to it.
    HandBuiltTree() {
        interptest::addLot(rf);
        l = interptest::load(rf);
        tree = std::make_unique<core::ShapeTree>(l.context);
    }
    // The new shape starts as a copy made from its parent. The tree takes ownership, so the
    // returned pointer must not be deleted and is of no use after the tree is gone.
    core::Shape* add(core::Shape* parent) {
        return tree->addShape(parent, std::make_unique<core::Shape>(*parent, true));
    }
    std::vector<std::int32_t> ids(const std::vector<core::Shape*>& shapes) const {
        std::vector<std::int32_t> out;
        for (const core::Shape* s : shapes)
            out.push_back(s->id);
        return out;
    }
    srbasm::RuleFile rf;
    interptest::Loaded l;
    // Declared last and so destroyed first, before the loaded context it was built on.
    std::unique_ptr<core::ShapeTree> tree;
};

TEST_F(HandBuiltTree, WalksOverRootAAndB) {
    std::vector<core::Shape*> collected;
    core::CollectBFShapesVisitor alone(&collected);
    tree->visitBreadthFirst(alone);
    core::CollectDFShapesVisitor aloneDF(&collected);
    tree->visitDepthFirst(aloneDF);
    // Both visitors append to the same vector, so each walk contributes one 1.
    EXPECT_EQ(ids(collected), (std::vector<std::int32_t>{1, 1})); // a root alone, both walks

    // Ids follow the order of the add calls. Adding a and b before their children gives the level
    // order 1, then 2 and 3, then 4, 5 and 6.
    core::Shape* a = add(tree->root);
    core::Shape* b = add(tree->root);
    add(a);
    add(a);
    add(b);
    ASSERT_EQ(ids({a, b}), (std::vector<std::int32_t>{2, 3}));
    // The visitors only append, so the vector has to be emptied between walks.
    collected.clear();
    core::CollectBFShapesVisitor bf(&collected);
    tree->visitBreadthFirst(bf);
    EXPECT_EQ(ids(collected), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    collected.clear();
    core::CollectDFShapesVisitor df(&collected);
    tree->visitDepthFirst(df);
    EXPECT_EQ(ids(collected), (std::vector<std::int32_t>{1, 2, 4, 5, 3, 6}));

    // Ids 1 to 6 live (entry 0 unused): 7 and -1 are refused, and so is a removed shape's id.
    core::CollectSelectedShapesVisitor selected;
    collected.clear();
    tree->visitSelectedShapes({0, 6, 0, 1, 1}, selected, collected);
    // The zeros are passed over, while the order and the repeated 1 are kept.
    EXPECT_EQ(ids(collected), (std::vector<std::int32_t>{6, 1, 1}));
    // Removal must make id 6 illegal even though it lies within the range of ids once given out,
    // so a check against the highest id alone would not do.
    tree->removeShape(tree->getShape(6));
    for (const std::int32_t id : {7, -1, 6}) {
        // A fresh vector for each attempt: the valid id 2 stands before the bad one, and what the
        // vector holds after the exception is left open.
        std::vector<core::Shape*> partial;
        try {
            tree->visitSelectedShapes({2, id}, selected, partial);
            ADD_FAILURE() << "no exception for " << id;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_EQ(std::string(e.what()), "ShapeTree::visitSelectedShapes : illegal id " + std::to_string(id));
        }
    }

    // Each shape with reports once, by id.
    const auto key = std::make_shared<const std::wstring>(L"k");
    // Shape 5 gets reports of two types but may be visited only once, and it is set before shape 2
    // so that the result shows order by id, not by time of setting.
    tree->setFloatReports(5, {{key, 1.0}});
    tree->setStringReports(5, {{key, key}});
    tree->setBoolReports(2, {{key, true}});
    collected.clear();
    core::CollectShapesVisitor reports(&collected);
    tree->visitShapesWithReports(reports);
    EXPECT_EQ(ids(collected), (std::vector<std::int32_t>{2, 5}));
}

} // namespace
