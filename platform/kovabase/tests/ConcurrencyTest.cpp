#include "StandInSupport.h"

#include <kovabase/KovabaseAPI.h>

#include <gnrtest/TempDir.h>

#include <gtest/gtest.h>

#include <thread>

using namespace KovabaseAPI;
using kovabasetest::u16;

TEST(KovabaseConcurrency, TwoTablesOfOneGeodatabaseFromTwoThreads) {
    gnrtest::TempDir dir;
    Geodatabase geodatabase;
    ASSERT_EQ(CreateGeodatabase(u16((dir / "threads.gdb").string()), geodatabase), S_OK);
    Table tables[2];
    ASSERT_EQ(geodatabase.CreateTable(kovabasetest::tableDefinition("left", false), u"", tables[0]), S_OK);
    ASSERT_EQ(geodatabase.CreateTable(kovabasetest::tableDefinition("right", false), u"", tables[1]), S_OK);
    constexpr int ROWS = 300;
    int torn[2] = {0, 0};
    int seen[2] = {0, 0};
    auto work = [&](int t) {
        Table& table = tables[t];
        for (int i = 0; i < ROWS; ++i) {
            Row row;
            if (table.CreateRowObject(row) != S_OK || row.SetInteger(u"whole", i) != S_OK ||
                row.SetShort(u"small", static_cast<int16_t>(i % 100)) != S_OK || table.Insert(row) != S_OK) {
                ++torn[t];
            }
            if (i % 50 == 49) {
                EnumRows rows;
                if (table.Search(u"*", u"", true, rows) != S_OK) {
                    ++torn[t];
                    continue;
                }
                int n = 0;
                while (rows.Next(row) == S_OK) {
                    int32_t whole = 0;
                    int16_t small = 0;
                    row.GetInteger(u"whole", whole);
                    row.GetShort(u"small", small);
                    torn[t] += small != whole % 100;
                    ++n;
                }
                seen[t] = n;
            }
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(torn[t], 0);
        EXPECT_EQ(seen[t], ROWS);
        int32_t count = 0;
        ASSERT_EQ(tables[t].GetRowCount(count), S_OK);
        EXPECT_EQ(count, ROWS);
    }
}
