// Agreement with the archives of the format's reference library: the test reader reproduces
// their dumps, and the writer, given the same trees, writes the same dumps and sample digests.
#include "AlembicTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// An archive of the reference library, the text of its dump, and the function that builds the same
// tree with our writer.
struct Reference {
    const char* archive;
    const char* dump;
    void (*build)(abcw::Archive&);
};

const Reference REFERENCES[] = {
    {"ref.abc", "ref-dump.txt", abctest::buildReference},
    {"ref2.abc", "ref2-dump.txt", abctest::buildReference2},
};

TEST(AlembicReferenceArchives, TestReaderReproducesTheReferenceDumps) {
    for (const auto& ref : REFERENCES) {
        SCOPED_TRACE(ref.archive);
        // Our writer takes no part here, so a failure points to the reader or the dump. The tests
        // below rely on both.
        EXPECT_EQ(abctest::dumpOf(abctest::readReference(ref.archive)), abctest::referenceText(ref.dump));
    }
}

TEST(AlembicReferenceArchives, WriterWritesTheReferenceTreesAndDigests) {
    for (const auto& ref : REFERENCES) {
        SCOPED_TRACE(ref.archive);
        const auto ours = abctest::writeArchive(ref.build);
        // Drops the four characters of ".abc", so "ref.abc" is kept as "written-ref".
        abctest::keep("written-" + std::string(ref.archive).substr(0, std::string(ref.archive).size() - 4), ours);
        const abcr::Archive read = abcr::read(ours);
        EXPECT_EQ(read.fileVersion, 0);
        EXPECT_EQ(read.libraryVersion, 10808);
        // The dump includes the writer's version text, so ours is put into the reference text
        // before comparing.
        EXPECT_EQ(abcr::dump(read),
                  abctest::withVersion(abctest::referenceText(ref.dump), std::string(abcw::WRITER_VERSION)));

        const auto expected = abcr::digests(abcr::read(abctest::readReference(ref.archive)));
        const auto actual = abcr::digests(read);
        // The loop indexes both lists by the same number, so a difference in length has to end the
        // test first.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].first, expected[i].first);
            EXPECT_EQ(actual[i].second, expected[i].second) << expected[i].first;
        }
    }
}

TEST(AlembicReferenceArchives, IdenticalSamplesShareBlocksAsTheReferenceDoes) {
    // Equal child bounds of several transforms, and the mesh's uv beside the arbitrary uv1, are
    // stored once: the writer shares the same samples the reference library shares.
    for (const auto& ref : REFERENCES) {
        SCOPED_TRACE(ref.archive);
        const auto ours = abcr::samplePositions(abcr::read(abctest::writeArchive(ref.build)));
        const auto theirs = abcr::samplePositions(abcr::read(abctest::readReference(ref.archive)));
        ASSERT_EQ(ours.size(), theirs.size());
        // The two files may place their blocks differently, so only the pattern of sharing is
        // compared, pair by pair. Positions 100, 200, 100 agree with 40, 90, 40, since in both the
        // first and third samples share a block.
        for (std::size_t i = 0; i < ours.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_EQ(ours[i] == ours[j], theirs[i] == theirs[j]) << i << " " << j;
    }
}

// Compares an object's stored hash bytes, then its children in order. A different child count ends
// only this branch, and the siblings are still compared.
void expectSameHashes(const abcr::Object& ours, const abcr::Object& theirs) {
    EXPECT_EQ(ours.hashes, theirs.hashes) << theirs.fullName;
    ASSERT_EQ(ours.children.size(), theirs.children.size()) << theirs.fullName;
    for (std::size_t i = 0; i < ours.children.size(); ++i)
        expectSameHashes(ours.children[i], theirs.children[i]);
}

TEST(AlembicReferenceArchives, ObjectAndPropertyHashesMatchTheReference) {
    for (const auto& ref : REFERENCES) {
        SCOPED_TRACE(ref.archive);
        expectSameHashes(abcr::read(abctest::writeArchive(ref.build)).top,
                         abcr::read(abctest::readReference(ref.archive)).top);
    }
}

TEST(AlembicReferenceArchives, MissingReferenceFileNamesThePath) {
    try {
        abctest::readReference("no-such-archive.abc");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message must hold the full path that was tried, directory included, so that missing
        // test data can be located from the failure alone.
        EXPECT_NE(std::string(e.what()).find(std::string(GNR_ALEMBIC_TESTDATA) + "/no-such-archive.abc"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
