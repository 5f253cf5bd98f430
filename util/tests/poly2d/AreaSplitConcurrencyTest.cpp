// The area split keeps no shared state: records are bitwise the same across runs and threads.
#include "Poly2dShapes.h"

#include "util/poly2d/AreaSplit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace poly2dtest;

// The column must hold exactly T, since the dynamic_cast gives null otherwise. The ASSERT then
// leaves this helper alone, which is why it returns void, and splitBytes carries on.
template <class T>
void appendColumn(std::vector<unsigned char>& bytes, const p2::MultiPolygon& record, std::uint32_t id) {
    const auto* column = dynamic_cast<const p2::PropertyDataVector<T>*>(record.vertices.column(id));
    ASSERT_NE(column, nullptr);
    const auto* data = reinterpret_cast<const unsigned char*>(column->data());
    bytes.insert(bytes.end(), data, data + column->size() * sizeof(T));
}

// Rings, sources and the position, 3D position and UV columns of every record of every part.
std::vector<unsigned char> splitBytes(const p2::MultiPolygonList& input, const std::vector<p2::AreaCut>& cuts) {
    Parts parts;
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(p2::AreaSplit(input, {1, 0}, cuts, parts.lists));
    for (const p2::MultiPolygonList* part : parts.lists) {
        // The marker byte opens each part, so a record that moves from one part to the next
        // changes the bytes even when the records' order stays the same.
        bytes.push_back(0xFF);
        for (const p2::MultiPolygon* record : *part) {
            for (const p2::MultiPolygon::Ring& ring : record->rings) {
                const auto* raw = reinterpret_cast<const unsigned char*>(&ring);
                bytes.insert(bytes.end(), raw, raw + sizeof ring);
            }
            const auto* source = reinterpret_cast<const unsigned char*>(&record->sourceMesh);
            bytes.insert(bytes.end(), source, source + sizeof record->sourceMesh);
            appendColumn<util::Vector2<double>>(bytes, *record, 1);
            appendColumn<util::Vector3<float>>(bytes, *record, position3dColumnId);
            appendColumn<util::Vector2<float>>(bytes, *record, uvColumnId);
        }
    }
    return bytes;
}

TEST(AreaSplitConcurrency, RecordsAreBitwiseIdenticalAcrossRunsAndThreads) {
    Rng rng(11);
    Records input;
    input.add(makeRecord(starWithHoles(rng, 200, 5), true));
    // Thirty cuts of a fortieth each ask for three quarters of the first ring's area.
    std::vector<p2::AreaCut> cuts(30, p2::AreaCut{input.list[0]->getRingArea(0) / 40, false});
    const std::vector<unsigned char> reference = splitBytes(input.list, cuts);
    // A split without parts would give no bytes, and the comparisons below would then hold for
    // nothing.
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(splitBytes(input.list, cuts), reference);

    // One counter per thread: no two threads write the same element, so no lock is needed.
    std::vector<int> same(4, 0);
    std::vector<std::thread> threads;
    // Input, cuts and reference are shared by reference and only read. The index t is captured by
    // value because the loop goes on changing it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int run = 0; run < 5; ++run)
                same[t] += splitBytes(input.list, cuts) == reference ? 1 : 0;
        });
    // The joins must come before the counters are read and before the captured locals go out of
    // scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(same, std::vector<int>(4, 5));
}

} // namespace
