// Generations on worker threads: the archive is the one the run without workers writes, byte for
// byte, and failures are those of that run, for the same initial shapes.
#include "AlembicExportSupport.h"

#include <algorithm>

namespace {

using namespace abctest;

class AlembicConcurrency : public AlembicExportTest {
protected:
    void SetUp() override { ASSERT_TRUE(objtest::World::get().running()) << objtest::World::get().whyNotRunning(); }

    // The shapes through the Alembic encoder on that many worker threads into the callbacks.
    gnr::Status run(const objtest::ShapeSet& shapes, std::int32_t workers, ArchiveCallbacks& callbacks) {
        const auto options = objtest::validatedOptions(ALEMBIC_ID);
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        builder->setInt(L"numberWorkerThreads", workers);
        const Owned<const gnr::AttributeMap> generateOptions(builder->createAttributeMap());
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {ALEMBIC_ID};
        return gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1, optionPointers,
                             &callbacks, cache.get(), nullptr, generateOptions.get());
    }
    static objtest::ShapeSet shapesOf(const std::vector<Lot>& lots) {
        objtest::ShapeSet shapes;
        for (const Lot& lot : lots)
            shapes.add(lot);
        return shapes;
    }
    static std::vector<std::size_t> failedIndices(const ArchiveCallbacks& callbacks) {
        std::vector<std::size_t> indices;
        for (const auto& e : callbacks.errors)
            indices.push_back(e.index);
        return indices;
    }
};

// The 200 lots of several rules (a quarter of them failing into their own geometry, three grids
// of 10,000 quads) and a block of 3 x 3 houses of the city rules.
TEST_F(AlembicConcurrency, TheArchiveIsTheOneWithoutWorkersOnAnyNumberOfThem) {
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE("set " + std::to_string(s));
        const objtest::ShapeSet shapes = s == 0 ? objtest::manyLots() : objtest::cityLots(3);
        ArchiveCallbacks reference;
        ASSERT_EQ(run(shapes, 0, reference), gnr::STATUS_OK);
        const auto* expected = reference.find(L"base_name.abc");
        ASSERT_NE(expected, nullptr);
        const abcr::Archive archive = reference.archive();
        ASSERT_NE(objectAt(archive.top, "/QuarnelRoot"), nullptr);
        for (const std::int32_t workers : {1, 4, 16}) {
            SCOPED_TRACE("workers " + std::to_string(workers));
            ArchiveCallbacks callbacks;
            EXPECT_EQ(run(shapes, workers, callbacks), gnr::STATUS_OK);
            const auto* e = callbacks.find(L"base_name.abc");
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(e->bytes == expected->bytes)
                << e->bytes.size() << " bytes, " << expected->bytes.size() << " without workers";
            EXPECT_EQ(e->byteWriteSizes, expected->byteWriteSizes);
            EXPECT_EQ(failedIndices(callbacks), failedIndices(reference));
            EXPECT_EQ(e->closedIndices, expected->closedIndices);
        }
    }
}

// Shapes the archive refuses fail alone, each under its own index, with the exception logged;
// the shapes around them are written.
TEST_F(AlembicConcurrency, RefusedShapesFailUnderTheirOwnIndex) {
    const objtest::ShapeSet shapes =
        shapesOf({objtest::quad(L"first"), objtest::quad(L"a/b", 10, 20), objtest::quad(L"third", 10, 40),
                  objtest::quad(L"c/d", 10, 60), objtest::quad(L"last", 10, 80)});
    for (const std::int32_t workers : {0, 4}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        objtest::LogRecorder log;
        ArchiveCallbacks callbacks;
        EXPECT_EQ(run(shapes, workers, callbacks), gnr::STATUS_NOT_ALL_IS_GENERATED);
        EXPECT_EQ(failedIndices(callbacks), (std::vector<std::size_t>{1, 3}));
        for (const auto& e : callbacks.errors)
            EXPECT_EQ(e.status, gnr::STATUS_ENCODE_FAILED);
        const std::vector<std::wstring> errors = log.at(gnr::LOG_ERROR);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), L"got alembic exception: Object has illegal name: a/b"), 1);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), L"got alembic exception: Object has illegal name: c/d"), 1);
        const abcr::Archive archive = callbacks.archive();
        std::vector<std::string> written;
        for (const auto& cell : objectAt(archive.top, "/QuarnelRoot")->children)
            for (const auto& child : cell.children)
                written.push_back(child.name);
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{"first", "last", "third"}));
    }
}

// Every failing byte write ends the generation with 43 naming the file, as without workers.
TEST_F(AlembicConcurrency, AFailedWriteGives43AndNamesTheFile) {
    const objtest::ShapeSet shapes = objtest::cityLots(2);
    FailingCallbacks good;
    ASSERT_EQ(run(shapes, 4, good), gnr::STATUS_OK);
    ASSERT_GE(good.writesSeen, 3u);
    for (std::size_t n = 1; n <= good.writesSeen; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        objtest::LogRecorder log;
        FailingCallbacks callbacks;
        callbacks.failWriteAt = n;
        EXPECT_EQ(run(shapes, 4, callbacks), gnr::STATUS_ENCODE_FAILED);
        const std::vector<std::wstring> errors = log.at(gnr::LOG_ERROR);
        EXPECT_NE(std::find(errors.begin(), errors.end(), WRITE_FAILED), errors.end());
        const auto* e = callbacks.find(L"base_name.abc");
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->closed);
    }
}

} // namespace
