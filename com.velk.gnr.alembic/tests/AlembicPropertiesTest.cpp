// Attribute maps, reports and merged reports as properties, and the cells of the grid.
#include "AlembicProperties.h"
#include "AbcGrid.h"
#include "AlembicArchiveSupport.h"

#include "abcw/Archive.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/GNRUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <functional>
#include <limits>
#include <sstream>

namespace {

using namespace abctest;

// An archive whose top compound `write` fills; read back.
abcr::Archive writeTop(const std::function<void(abcw::Compound&)>& write) {
    // Kept outside the inner block because the bytes are read from it after the archive object has
    // been closed and destroyed.
    std::stringstream stream;
    {
        abcw::Archive archive(stream);
        write(archive.top().properties());
        EXPECT_TRUE(archive.close());
    }
    const std::string text = stream.str();
    // Each char converts modulo 256, so a byte held as -1 in a signed char arrives as 255.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    keep(bytes);
    return abcr::read(bytes);
}

// Builds a report set with a single string entry; bools and floats stay empty, so the written
// compound holds just the property under test.
std::shared_ptr<gnrx::Reports> stringReport(const std::wstring& name, const std::wstring& value) {
    auto reports = std::make_shared<gnrx::Reports>();
    reports->strings.emplace_back(std::make_shared<const std::wstring>(name),
                                  std::make_shared<const std::wstring>(value));
    return reports;
}

// The semicolon at the end is what makes a value a list. The element type is the narrowest that
// fits all elements: numbers become doubles, true and false become bools, anything else stays
// text.
TEST(AlembicReportProperties, StringListsByTheirElements) {
    struct Case {
        const wchar_t* value;
        char kind; // 'S' scalar, 'A' array
        const char* pod;
        std::string values; // the sample as the reader's strings (for strings) or numbers, joined by ","
    };
    // "7 m;8x;" gives 7 and 8, since a leading number is enough. "1;1e999;" stays text because
    // 1e999 overflows a double, and then the 1 stays text too. "a;;b;" keeps its empty middle
    // element, while ";" alone and "plain" remain scalar strings.
    const std::vector<Case> cases{
        {L"1;2.5;3;", 'A', "float64_t", "1,2.5,3"},
        {L"true;false;", 'A', "bool_t", "1,0"},
        {L"a;;b;", 'A', "string", "a,,b"},
        {L"x;", 'A', "string", "x"},
        {L";", 'S', "string", ";"},
        {L"7 m;8x;", 'A', "float64_t", "7,8"},
        {L"1;1e999;", 'A', "string", "1,1e999"},
        {L"plain", 'S', "string", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value, c.value + std::wcslen(c.value)));
        const abcr::Archive archive =
            writeTop([&](abcw::Compound& top) { alembic::writeReportProperties(top, stringReport(L"r.1", c.value)); });
        // The report key was "r.1"; the dot is not legal in a property name and comes back as an
        // underscore.
        const abcr::Property* p = propertyAt(archive.top, "reports/r_1");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_EQ(abcr::podName(p->pod), c.pod);
        std::string joined;
        std::vector<std::string> items;
        if (std::string(c.pod) == "string") {
            items = stringsOf(*p);
        } else if (std::string(c.pod) == "bool_t") {
            // Bools are stored one byte each, so true and false read back as 1 and 0.
            for (const auto b : valuesOf<std::uint8_t>(*p))
                items.push_back(std::to_string(b));
        } else {
            for (const double d : valuesOf<double>(*p)) {
                // Stream output prints 1 as "1" and 2.5 as "2.5"; std::to_string would give
                // "1.000000" and miss the expected text.
                std::ostringstream out;
                out << d;
                items.push_back(out.str());
            }
        }
        // An empty element still gets its comma, so the items "a", "" and "b" join to "a,,b".
        for (std::size_t i = 0; i < items.size(); ++i)
            joined += (i == 0 ? "" : ",") + items[i];
        EXPECT_EQ(joined, c.values);
    }
}

// The set is filled as bool, float, string but must be written as strings, then doubles, then
// bools. Changing the order in the writer changes the archive's layout and fails the index checks
// below.
TEST(AlembicReportProperties, KindsInOrderAndNothingWithoutReports) {
    auto reports = std::make_shared<gnrx::Reports>();
    const auto key = [](const wchar_t* k) { return std::make_shared<const std::wstring>(k); };
    reports->bools.emplace_back(key(L"flat"), true);
    reports->floats.emplace_back(key(L"height"), 10.5);
    reports->strings.emplace_back(key(L"kind"), std::make_shared<const std::wstring>(L"a&b"));
    const abcr::Archive archive = writeTop([&](abcw::Compound& top) {
        alembic::writeReportProperties(top, reports);
        // A null report set must add nothing, not even an empty "reports" compound; the last check
        // looks for that.
        alembic::writeReportProperties(top.addCompound("none"), nullptr);
    });
    const abcr::Property* compound = propertyAt(archive.top, "reports");
    ASSERT_NE(compound, nullptr);
    ASSERT_EQ(compound->children.size(), 3u);
    EXPECT_EQ(compound->children[0].name, "kind");
    EXPECT_EQ(compound->children[1].name, "height");
    EXPECT_EQ(valuesOf<double>(compound->children[1]), std::vector<double>{10.5});
    EXPECT_EQ(compound->children[2].name, "flat");
    EXPECT_TRUE(propertyAt(archive.top, "none")->children.empty());
}

// Merging makes one array per key with one element for each input, in input order. An input that
// is null or lacks the key still takes up its slot, so element i always belongs to input i.
TEST(AlembicReportProperties, MergedReportsFillAbsentEntries) {
    const auto key = [](const wchar_t* k) { return std::make_shared<const std::wstring>(k); };
    auto first = std::make_shared<gnrx::Reports>();
    first->floats.emplace_back(key(L"h"), 2.5);
    first->strings.emplace_back(key(L"s"), std::make_shared<const std::wstring>(L"x"));
    auto third = std::make_shared<gnrx::Reports>();
    third->bools.emplace_back(key(L"b"), true);
    third->floats.emplace_back(key(L"h"), 4);
    const abcr::Archive archive = writeTop([&](abcw::Compound& top) {
        // The null in the middle is input 1, which is why index 1 holds the default value in all
        // three arrays.
        alembic::writeMergedReportProperties(top, {first, nullptr, third});
    });
    // The first input gives 2.5, the null gives 0 and the third gives 4. For "b" only the third
    // has a value, hence 0, 0, 1; for "s" only the first, hence "x" and two empty strings.
    EXPECT_EQ(valuesOf<double>(*propertyAt(archive.top, "h")), (std::vector<double>{2.5, 0, 4}));
    EXPECT_EQ(valuesOf<std::uint8_t>(*propertyAt(archive.top, "b")), (std::vector<std::uint8_t>{0, 0, 1}));
    EXPECT_EQ(stringsOf(*propertyAt(archive.top, "s")), (std::vector<std::string>{"x", "", ""}));
    // The order differs from that of a single report set, where strings come first and bools last.
    ASSERT_EQ(archive.top.properties.size(), 3u);
    EXPECT_EQ(archive.top.properties[0].name, "h") << "doubles, then bools, then strings";
    EXPECT_EQ(archive.top.properties[1].name, "b");
}

// Mode 0 keeps the keys that start with the prefix and strips it from their names; mode 1 keeps
// the keys that do not start with it. Nine attributes are set, two of them under a leading slash.
TEST(AlembicAttributeMapProperties, PrefixModesAndValueTypes) {
    const gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setFloat(L"/enc/metaData/height", 12.5);
    b->setString(L"/enc/layerName", L"layer");
    b->setInt(L"floors", 3);
    b->setBool(L"flag", true);
    const wchar_t* names[] = {L"a", L"b"};
    b->setStringArray(L"names", names, 2);
    const double doubles[] = {1.5, -2};
    b->setFloatArray(L"doubles", doubles, 2);
    const bool bools[] = {true, false, true};
    b->setBoolArray(L"bools", bools, 3);
    const std::int32_t ints[] = {4, 5};
    b->setIntArray(L"ints", ints, 2);
    // The space is not legal in a property name, so this key is found below as "with_space".
    b->setString(L"with space", L"v");
    const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> map(b->createAttributeMap());
    const abcr::Archive archive = writeTop([&](abcw::Compound& top) {
        alembic::writeAttributeMapProperties(top.addCompound("meta"), *map, L"/enc/metaData/", 0);
        alembic::writeAttributeMapProperties(top.addCompound("rule"), *map, L"/", 1);
        alembic::writeAttributeMapProperties(top.addCompound("all"), *map, L"", 0);
    });
    const abcr::Property* meta = propertyAt(archive.top, "meta");
    // Only "/enc/metaData/height" starts with the prefix, and with the prefix stripped it is named
    // "height".
    ASSERT_EQ(meta->children.size(), 1u);
    EXPECT_EQ(meta->children[0].name, "height");
    const abcr::Property* rule = propertyAt(archive.top, "rule");
    // Nine keys less the two that start with a slash leave seven.
    EXPECT_EQ(rule->children.size(), 7u);
    EXPECT_EQ(propertyAt(archive.top, "rule/height"), nullptr);
    EXPECT_EQ(valuesOf<std::int32_t>(*propertyAt(archive.top, "rule/floors")), std::vector<std::int32_t>{3});
    EXPECT_EQ(stringsOf(*propertyAt(archive.top, "rule/names")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(valuesOf<double>(*propertyAt(archive.top, "rule/doubles")), (std::vector<double>{1.5, -2}));
    EXPECT_EQ(valuesOf<std::uint8_t>(*propertyAt(archive.top, "rule/bools")), (std::vector<std::uint8_t>{1, 0, 1}));
    EXPECT_EQ(valuesOf<std::int32_t>(*propertyAt(archive.top, "rule/ints")), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(propertyAt(archive.top, "rule/flag")->kind, 'S');
    EXPECT_NE(propertyAt(archive.top, "rule/with_space"), nullptr);
    // No prefix is stripped here, so the slashes stay in the name and each turns into an
    // underscore.
    EXPECT_NE(propertyAt(archive.top, "all/_enc_layerName"), nullptr);
    EXPECT_EQ(propertyAt(archive.top, "all")->children.size(), 9u);
}

// Prepared once and written into several compounds, a map gives what writing it directly gives,
// refused properties (two keys of one legal name, a NUL in a string) skipped alike.
TEST(AlembicAttributeMapProperties, PreparedPropertiesWriteWhatTheMapWrites) {
    const gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setFloat(L"/enc/metaData/height", 12.5);
    b->setString(L"/enc/metaData/kind", L"t\u00fcr");
    // This key and the next both become "a_b" as property names, which provokes the name clash
    // that both ways of writing must treat alike.
    b->setInt(L"a b", 3);
    b->setBool(L"a_b", true);
    const wchar_t* names[] = {L"x", L"", L"\u00e9"};
    b->setStringArray(L"names", names, 3);
    const double doubles[] = {1.5, -2};
    b->setFloatArray(L"doubles", doubles, 2);
    const bool bools[] = {true, false, true};
    b->setBoolArray(L"bools", bools, 3);
    // A count of zero makes an empty array, a case the prepared copy has to reproduce as well.
    b->setBoolArray(L"no bools", bools, 0);
    const std::int32_t ints[] = {4, 5};
    b->setIntArray(L"ints", ints, 2);
    const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> map(b->createAttributeMap());
    struct Case {
        const wchar_t* prefix;
        int mode;
    };
    // The prefix "a" in mode 0 selects "a b" and "a_b"; stripped, both turn into "_b", so they
    // clash under the shorter name too. Mode 1 with the same prefix selects all the other keys.
    const Case cases[] = {{L"/enc/metaData/", 0}, {L"/", 1}, {L"", 0}, {L"a", 0}, {L"a", 1}};
    for (const Case& c : cases) {
        const abcr::Archive direct = writeTop([&](abcw::Compound& top) {
            for (const char* name : {"first", "second"})
                alembic::writeAttributeMapProperties(top.addCompound(name), *map, c.prefix, c.mode);
        });
        // Built once from the map before any compound exists, then written into two, so writing
        // must not use up or alter what was prepared.
        const alembic::PreparedProperties prepared(*map, c.prefix, c.mode);
        const abcr::Archive twice = writeTop([&](abcw::Compound& top) {
            for (const char* name : {"first", "second"})
                prepared.write(top.addCompound(name));
        });
        // The dumps compare the whole archives, so names, order, types and values all have to
        // match.
        EXPECT_EQ(abcr::dump(twice), abcr::dump(direct)) << "prefix " << c.mode;
        // Two empty archives would also dump alike; this makes sure the comparison was about
        // something.
        EXPECT_FALSE(direct.top.properties.empty());
    }
}

TEST(AlembicPropertyNames, EveryOtherCharacterBecomesAnUnderscore) {
    // Runs of illegal characters are not merged: each one gives its own underscore, so the length
    // is kept.
    EXPECT_EQ(alembic::legalizePropertyName(L"a.b-c d/e"), "a_b_c_d_e");
    EXPECT_EQ(alembic::legalizePropertyName(L"Az_09"), "Az_09");
    // The accented letter gives one underscore, not one for each of its two UTF-8 bytes.
    EXPECT_EQ(alembic::legalizePropertyName(L"h\u00f6he"), "h_he");
}

// The cells of placed centres; a centre whose cell index is no 64-bit integer goes to c_0_0.
TEST(AlembicGrid, CellKeysAndNames) {
    struct Case {
        double cellSize;
        double x, z;
        const char* cell;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An index is the centre divided by the cell size, rounded down: -50 / 100 = -0.5 gives -1,
    // and 250 / 100 = 2.5 gives 2. Size 0.5 is not divided by, or 3 would give 6. One unusable
    // index resets both, so NaN with 3 gives c_0_0 and not c_0_3. The 64-bit limit lies near
    // -9.22e18, between the last two rows.
    for (const Case& c : {Case{100, -50, 250, "c_-1_2"}, Case{100, 0, 0, "c_0_0"}, Case{100, 99.9, -0.1, "c_0_-1"},
                          Case{0, 5000, -5000, "c_0_0"}, Case{0.5, 3, 3, "c_0_0"}, Case{1, nan, 3, "c_0_0"},
                          Case{1, 1e300, 1e300, "c_0_0"}, Case{1, 3, -inf, "c_0_0"}, Case{1, -9.3e18, 5, "c_0_0"},
                          Case{1, -9.2e18, 5, "c_-9200000000000000000_5"}}) {
        SCOPED_TRACE(std::to_string(c.cellSize) + " " + std::to_string(c.x) + " " + std::to_string(c.z));
        std::stringstream stream;
        abcw::Archive archive(stream);
        AbcGrid grid(c.cellSize);
        // Minimum and maximum agree in x and z, so the centre is exactly the case's point; the
        // height plays no part in the cell's name.
        const double min[3] = {c.x, 0, c.z};
        const double max[3] = {c.x, 1, c.z};
        abcw::Xform cell = grid.getCell(archive.top(), gnrx::BoundingBox(min, max));
        EXPECT_EQ(cell.object().name(), c.cell);
    }
}

// Boxes are assigned to cells by their centres, and each cell's box grows to the union of those
// placed in it.
TEST(AlembicGrid, ACellGathersTheBoxesPlacedInIt) {
    std::stringstream stream;
    abcw::Archive archive(stream);
    {
        // The grid and the cells it holds are gone before the archive is closed below; the bounds
        // read back at the end show that the gathered box reached the archive.
        AbcGrid grid(100);
        // Minimum x, y, z, then maximum x, y, z. In x and z the centres are (5, 5), (25, 25) and
        // (125, 5), so with size 100 the first two share c_0_0 and the third falls into c_1_0.
        const double a[6] = {0, 0, 0, 10, 5, 10};
        const double b[6] = {20, 0, 20, 30, 8, 30};
        const double c[6] = {120, 0, 0, 130, 1, 10};
        for (const double* box : {a, b, c})
            grid.getCell(archive.top(), gnrx::BoundingBox(box, box + 3));
        ASSERT_EQ(grid.cells().size(), 2u);
        // The union of the first two boxes: the minimum stays at 0, 0, 0, and the maximum takes 30
        // in x and z and the larger height, 8.
        EXPECT_EQ(grid.cells().begin()->second.box.getMinMax(), (std::vector<double>{0, 0, 0, 30, 8, 30}));
    }
    ASSERT_TRUE(archive.close());
    const std::string text = stream.str();
    const abcr::Archive read = abcr::read(std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(read.top.children.size(), 2u);
    EXPECT_EQ(valuesOf<double>(*propertyAt(read.top.children[0], ".xform/.childBnds")),
              (std::vector<double>{0, 0, 0, 30, 8, 30}));
}

} // namespace
