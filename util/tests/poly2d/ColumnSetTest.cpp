// Column sets, the multipolygon record and its list functions.
#include "util/poly2d/ColumnSet.h"
#include "gnrtest/AddressSpaceLimit.h"
#include "util/Vector2.h"
#include "util/Vector3.h"
#include "util/poly2d/MultiPolygon.h"
#include "util/poly2d/PropertyDataBitVector.h"
#include "util/poly2d/PropertyDataVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace p2 = util::poly2d;
using UintColumn = p2::PropertyDataVector<unsigned int>;
using Values = std::vector<unsigned int>;

// The cast is unchecked, so the column must exist and really hold unsigned ints; a missing id or a
// column of another class must not be passed here.
Values contents(const p2::PropertyData* column) {
    const auto& c = static_cast<const UintColumn&>(*column);
    return Values(c.data(), c.data() + c.size());
}

// A set of `count` elements with owned uint columns under the ids, element k of column id
// holding id * 100 + k.
std::unique_ptr<p2::ColumnSet> setWith(std::vector<std::uint32_t> ids, std::uint64_t count) {
    // The count is set before any column is added, because addColumn brings a new column to the
    // set's count. The loop below writes through operator[] and relies on that size.
    auto set = std::make_unique<p2::ColumnSet>();
    set->resize(count);
    for (std::uint32_t id : ids) {
        // The column is created with new because the set takes ownership of it. Its default
        // 0xFFFFFFFF lies far from the id * 100 + k values used in these tests, so default-filled
        // elements stand out.
        auto* column = new UintColumn(0xFFFFFFFFu);
        EXPECT_TRUE(set->addColumn(column, id, "", true));
        for (std::uint64_t k = 0; k < count; ++k)
            (*column)[k] = unsigned(id * 100 + k);
    }
    return set;
}

TEST(ColumnSet, AnIdIsRegisteredOnce) {
    p2::ColumnSet set;
    set.resize(4);
    auto first = std::make_unique<p2::PropertyDataVector<util::Vector3<float>>>(util::Vector3<float>{});
    ASSERT_TRUE(set.addColumn(first.get(), 30000, "", false));
    EXPECT_EQ(first->size(), 4u); // brought to the set's count
    // This stack object can be passed as owned only because the duplicate id is refused; an
    // accepted column would belong to the set.
    UintColumn second(0);
    EXPECT_FALSE(set.addColumn(&second, 30000, "other", true));
    EXPECT_EQ(set.entries().size(), 1u);
    EXPECT_EQ(set.column(30000), first.get());
    EXPECT_EQ(second.size(), 0u); // refused: untouched and still the caller's
}

TEST(ColumnSet, RangesFromASetLackingAColumnGiveDefaults) {
    // Appending 3 elements from a set without column 2.
    auto set = setWith({1, 2}, 3);
    const auto other = setWith({1}, 5);
    // The range is half-open: elements 1, 2 and 3 of the other set are appended, which gives 101,
    // 102 and 103 in column 1.
    set->appendRange(*other, 1, 4);
    EXPECT_EQ(set->count(), 6u);
    EXPECT_EQ(contents(set->column(1)), (Values{100, 101, 102, 101, 102, 103}));
    constexpr unsigned D = 0xFFFFFFFFu;
    EXPECT_EQ(contents(set->column(2)), (Values{200, 201, 202, D, D, D}));

    // Inserting 2 at position 1 into (a, b, c) from a set without that column.
    auto abc = setWith({2, 7}, 3);
    const auto source = setWith({7}, 4);
    // The arguments are first, last and the insert position. Source elements 2 and 3 (702, 703)
    // land between 700 and 701, and column 2 gets two defaults at the same place so that the rows
    // stay aligned.
    abc->insertRange(*source, 2, 4, 1);
    EXPECT_EQ(abc->count(), 5u);
    EXPECT_EQ(contents(abc->column(2)), (Values{200, D, D, 201, 202}));
    EXPECT_EQ(contents(abc->column(7)), (Values{700, 702, 703, 701, 702}));

    // Erasing or appending with first = last changes nothing.
    abc->eraseRange(2, 2);
    abc->appendRange(*source, 3, 3);
    abc->insertRange(*source, 1, 1, 0);
    EXPECT_EQ(abc->count(), 5u);
    EXPECT_EQ(contents(abc->column(2)).size(), 5u);
    // This removes just the two rows inserted above, so column 7 is back to its original values.
    abc->eraseRange(1, 3);
    EXPECT_EQ(abc->count(), 3u);
    EXPECT_EQ(contents(abc->column(7)), (Values{700, 701, 702}));
}

TEST(ColumnSet, AdoptColumnsAddsEmptyColumnsOfTheSameClassAndReportsMismatches) {
    p2::ColumnSet set;
    set.resize(2);
    UintColumn mine(5);
    ASSERT_TRUE(set.addColumn(&mine, 10, "mine", false));
    p2::PropertyDataBitVector clash(false);
    ASSERT_TRUE(set.addColumn(&clash, 11, "", false));

    p2::ColumnSet other;
    other.resize(9);
    ASSERT_TRUE(other.addColumn(new UintColumn(1), 10, "", true));
    ASSERT_TRUE(other.addColumn(new UintColumn(2), 11, "", true)); // another class than ours
    ASSERT_TRUE(other.addColumn(new p2::PropertyDataBitVector(true), 12, "flags", true));
    p2::PropertyDataVector<double> notOwned(3.5);
    ASSERT_TRUE(other.addColumn(&notOwned, 13, "", false));
    ASSERT_TRUE(other.addColumn(new UintColumn(4), 14, "", true));

    const std::uint32_t excluded[] = {14};
    // Id 10 exists on both sides with the same class, so nothing is added for it. The mismatch at
    // 11 makes the result false but does not stop the walk. The last argument, true, limits
    // adoption to columns the other set owns.
    EXPECT_FALSE(set.adoptColumns(other, excluded, true));
    ASSERT_EQ(set.entries().size(), 3u); // 12 adopted after the mismatch at 11; 13 not owned, 14 excluded
    const p2::ColumnEntry& adopted = set.entries()[2];
    EXPECT_EQ(adopted.id, 12u);
    EXPECT_EQ(adopted.name, "flags");
    EXPECT_TRUE(adopted.owned);
    auto* flags = dynamic_cast<p2::PropertyDataBitVector*>(adopted.column);
    ASSERT_NE(flags, nullptr);
    // The adopted column follows the count of the receiving set, 2, and not the 9 elements of the
    // other set; no values are carried over, just the default.
    EXPECT_EQ(flags->size(), 2u);
    EXPECT_TRUE(flags->get(0) && flags->get(1)); // the other's default value
    EXPECT_EQ(set.column(10), &mine);

    // With no exclusions and the ownership limit off, 13 and 14 are now added too. Column 12 is
    // already present with a matching class, so 11 alone causes the false result.
    EXPECT_FALSE(set.adoptColumns(other, {}, false)); // 11 still mismatches
    EXPECT_NE(set.find(13), nullptr);
    EXPECT_NE(set.find(14), nullptr);
}

TEST(ColumnSet, AFailedResizeLeavesEveryColumnAtTheOldCount) {
    // Sanitizers such as AddressSanitizer reserve a huge address range for themselves, which does
    // not go together with a 1 GiB limit.
    if (gnrtest::SANITIZED)
        GTEST_SKIP() << gnrtest::SANITIZED_SKIP_REASON;
    EXPECT_TRUE(gnrtest::passesWithAddressSpaceLimit(std::uint64_t(1) << 30, [&] {
        p2::ColumnSet set;
        set.resize(3);
        set.addColumn(new p2::PropertyDataBitVector(false), 1, "", true);                  // 16 MB: fits
        set.addColumn(new p2::PropertyDataVector<util::Vector2<double>>({}), 2, "", true); // 2 GiB: fails
        bool held = false;
        try {
            // For 2^27 elements the bit column needs 2^27 / 8 bytes = 16 MiB, while the 16-byte
            // vectors need 2 GiB and exceed the limit. One column can thus grow before the other
            // one throws.
            set.resize(std::uint64_t(1) << 27);
        } catch (const std::bad_alloc&) {
            held = true;
        }
        // Column 1 is the telling check: its own allocation fits, so it would be left at the
        // larger size if a failed resize did not restore it.
        held = held && set.count() == 3 && set.column(1)->size() == 3 && set.column(2)->size() == 3;
        return held;
    }));
}

// A record with one square ring (0,0), (2,0), (2,2), (0,2), counter-clockwise.
std::unique_ptr<p2::MultiPolygon> square() {
    auto record = std::make_unique<p2::MultiPolygon>();
    // The vertex count comes first, so that the column getPositions creates already has room for
    // the four corners.
    record->vertices.resize(4);
    p2::MultiPolygon::Positions* positions = record->getPositions();
    const util::Vector2<double> corners[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (std::uint64_t k = 0; k < 4; ++k)
        (*positions)[k] = corners[k];
    record->rings.push_back({0, 4});
    return record;
}

TEST(MultiPolygon, PositionsAreCreatedOnDemandAndRefusedOfAnotherType) {
    p2::MultiPolygon record;
    record.vertices.resize(3);
    p2::MultiPolygon::Positions* positions = record.getPositions();
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(record.positions, positions);
    const p2::ColumnEntry& entry = record.vertices.entries().at(0);
    EXPECT_EQ(entry.id, 1u);
    EXPECT_EQ(entry.name, "position 2D");
    EXPECT_TRUE(entry.owned);
    ASSERT_EQ(positions->size(), 3u);
    for (std::uint64_t k = 0; k < 3; ++k)
        EXPECT_EQ((*positions)[k], (util::Vector2<double>{0, 0}));
    // A repeated call returns the existing column instead of creating another.
    EXPECT_EQ(record.getPositions(), positions);

    p2::MultiPolygon floats;
    ASSERT_TRUE(floats.vertices.addColumn(new p2::PropertyDataVector<util::Vector2<float>>({}), 1, "", true));
    // Id 1 is taken by a float column, so the call yields null and leaves that column in place
    // rather than replacing or converting it.
    EXPECT_EQ(floats.getPositions(), nullptr);
    EXPECT_EQ(floats.vertices.entries().size(), 1u);
}

TEST(MultiPolygon, RingAreaIsSignedByOrientation) {
    auto record = square();
    EXPECT_EQ(record->getRingArea(0), 4.0);
    p2::MultiPolygon::Positions& p = *record->positions;
    // Swapping corners 1 and 3 gives the order (0,0), (0,2), (2,2), (2,0): the same square run
    // clockwise, hence -4.
    std::swap(p[1], p[3]);
    EXPECT_EQ(record->getRingArea(0), -4.0);
    // Rings of zero, one and two vertices enclose nothing. With two, the edge out and the edge
    // back cancel.
    record->rings = {{0, 0}, {0, 1}, {0, 2}};
    for (std::uint32_t r = 0; r < 3; ++r)
        EXPECT_EQ(record->getRingArea(r), 0.0) << r;
}

TEST(MultiPolygon, ACopyOwnsItsColumnsAndPointsIntoThem) {
    auto source = square();
    source->sourceMesh = 7;
    source->sourceFace = -3;
    p2::PropertyDataVector<util::Vector3<float>> normals(util::Vector3<float>{0, 0, 1}); // not owned
    ASSERT_TRUE(source->vertices.addColumn(&normals, 30001, "", false));

    // The list merely borrows the record, which the unique_ptr still owns, so this list must not
    // go to deleteMultiPolygonList.
    p2::MultiPolygonList list{source.get()};
    p2::MultiPolygonList* copies = p2::copyMultiPolygons(list);
    ASSERT_EQ(copies->size(), 1u);
    p2::MultiPolygon& copy = *copies->front();
    EXPECT_EQ(copy.sourceMesh, 7u);
    EXPECT_EQ(copy.sourceFace, -3);
    ASSERT_EQ(copy.rings.size(), 1u);
    EXPECT_EQ(copy.vertices.count(), 4u);
    ASSERT_EQ(copy.vertices.entries().size(), 2u);
    for (const p2::ColumnEntry& entry : copy.vertices.entries()) {
        // Ownership is not copied from the source: the normals are borrowed there, yet the copy
        // owns its own duplicate.
        EXPECT_TRUE(entry.owned) << entry.id;
        EXPECT_NE(entry.column, source->vertices.column(entry.id)) << entry.id;
    }
    EXPECT_EQ(copy.vertices.entries()[0].name, "position 2D");
    ASSERT_NE(copy.positions, nullptr);
    EXPECT_EQ(static_cast<p2::PropertyData*>(copy.positions), copy.vertices.column(1));
    (*copy.positions)[0] = {5, 5};
    EXPECT_EQ((*source->positions)[0], (util::Vector2<double>{0, 0}));
    // The cross products of successive corners are -10, 4, 4 and -10; half of their sum, -12, is
    // -6.
    EXPECT_EQ(copy.getRingArea(0), -6.0); // (5, 5), (2, 0), (2, 2), (0, 2)
    EXPECT_EQ(source->getRingArea(0), 4.0);

    // The copy constructor alone leaves the positions pointer null, whereas copyMultiPolygons
    // returns records with it already set.
    const p2::MultiPolygon direct(*source);
    EXPECT_EQ(direct.positions, nullptr); // set again by getPositions
    p2::deleteMultiPolygonList(copies);

    const p2::MultiPolygonList empty;
    // An empty input still yields a real list, which the caller has to release like any other.
    p2::MultiPolygonList* none = p2::copyMultiPolygons(empty);
    EXPECT_TRUE(none->empty());
    p2::deleteMultiPolygonList(none);
}

} // namespace
