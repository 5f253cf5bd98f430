// Inserting point rows (one point shape buffer per row, through SetGeometry) and then searching
// them all, through the file geodatabase library and through OGR's C++ API directly, on the same
// table definition.

#include <kovabase/KovabaseAPI.h>

#include <gnrtest/TempDir.h>

#include <benchmark/benchmark.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstring>
#include <string>

namespace {

// An iteration of either benchmark makes a geodatabase in a temporary directory of its own,
// inserts ROWS points, counts them back in a search and closes the geodatabase. Nothing pauses the
// timer, so creating and closing are part of the measured time, spread over the 100 000 rows.
constexpr int ROWS = 100000;

// BM_OgrInsertAndSearch builds the same fields and point type by hand, so a change here has to be
// repeated there. The inserted rows set no field values, just the geometry.
const char* const TABLE =
    "<DEFeatureClassInfo><Name>rows</Name><GPFieldInfoExs>"
    "<GPFieldInfoEx><Name>whole</Name><FieldType>esriFieldTypeInteger</FieldType></GPFieldInfoEx>"
    "<GPFieldInfoEx><Name>real</Name><FieldType>esriFieldTypeDouble</FieldType></GPFieldInfoEx>"
    "<GPFieldInfoEx><Name>label</Name><FieldType>esriFieldTypeString</FieldType><Length>32</Length>"
    "</GPFieldInfoEx></GPFieldInfoExs><ShapeType>esriGeometryPoint</ShapeType></DEFeatureClassInfo>";

// Widens char by char without decoding, so the text has to be ASCII: a two-byte UTF-8 character
// would become two code units.
std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void BM_StandInInsertAndSearch(benchmark::State& state) {
    for (auto _ : state) {
        // Declared before the geodatabase and the table so that it is destroyed after them.
        gnrtest::TempDir dir;
        KovabaseAPI::Geodatabase geodatabase;
        KovabaseAPI::Table table;
        if (KovabaseAPI::CreateGeodatabase(wide((dir / "bench.gdb").string()), geodatabase) != 0 ||
            geodatabase.CreateTable(TABLE, u"", table) != 0) {
            state.SkipWithError("cannot create the table");
            return;
        }
        // One row object serves all inserts; SetGeometry replaces its point before the next
        // Insert.
        KovabaseAPI::Row row;
        table.CreateRowObject(row);
        for (int i = 0; i < ROWS; ++i) {
            KovabaseAPI::PointShapeBuffer point;
            KovabaseAPI::Point* xy = nullptr;
            const double coordinates[2] = {double(i), double(i % 100)};
            if (point.Setup(KovabaseAPI::shapePoint) != 0 || point.GetPoint(xy) != 0) {
                state.SkipWithError("no point");
                return;
            }
            // GetPoint hands out a pointer to the buffer's point, which is filled in place and
            // must begin with x and y as two doubles. Row 250 becomes (250, 50).
            std::memcpy(xy, coordinates, sizeof coordinates);
            if (row.SetGeometry(point) != 0 || table.Insert(row) != 0) {
                state.SkipWithError("insert failed");
                return;
            }
        }
        KovabaseAPI::EnumRows rows;
        table.Search(u"*", u"", true, rows);
        int64_t found = 0;
        KovabaseAPI::Row next;
        // A nonzero result ends the loop whether the rows ran out or the read failed; the count
        // afterwards tells the two apart.
        while (rows.Next(next) == 0) {
            ++found;
        }
        if (found != ROWS) {
            // No return here, so the rows and the geodatabase are still closed.
            state.SkipWithError("rows lost");
        }
        rows.Close();
        KovabaseAPI::CloseGeodatabase(geodatabase);
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

void BM_OgrInsertAndSearch(benchmark::State& state) {
    // The library registered the driver; both sides use the same one.
    KovabaseAPI::Geodatabase unused;
    // Called for its side effect, so the result is ignored. Without it, running this benchmark
    // alone by a filter could find no registered driver.
    KovabaseAPI::OpenGeodatabase(u"/nonexistent", unused);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    for (auto _ : state) {
        gnrtest::TempDir dir;
        const std::string path = (dir / "bench.gdb").string();
        GDALDataset* created = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        GDALClose(created);
        const char* const drivers[] = {"OpenFileGDB", nullptr};
        // The handle from Create is closed, so the dataset is opened again by path for update,
        // with the null-terminated list limiting the choice to the same driver.
        GDALDataset* dataset =
            GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr);
        OGRLayer* layer = dataset->CreateLayer("rows", nullptr, wkbPoint, nullptr);
        OGRFieldDefn whole("whole", OFTInteger), real("real", OFTReal), label("label", OFTString);
        label.SetWidth(32);
        layer->CreateField(&whole);
        layer->CreateField(&real);
        layer->CreateField(&label);
        OGRFeature feature(layer->GetLayerDefn());
        for (int i = 0; i < ROWS; ++i) {
            // The feature takes ownership of the new point and frees the one from the row before.
            feature.SetGeometryDirectly(new OGRPoint(double(i), double(i % 100)));
            // CreateFeature stores the id it assigned in the feature. Without the reset, the next
            // insert would ask for that same id again.
            feature.SetFID(OGRNullFID);
            if (layer->CreateFeature(&feature) != OGRERR_NONE) {
                state.SkipWithError("insert failed");
                return;
            }
        }
        layer->ResetReading();
        int64_t found = 0;
        while (OGRFeature* next = layer->GetNextFeature()) {
            // GetNextFeature passes ownership to the caller.
            delete next;
            ++found;
        }
        if (found != ROWS) {
            state.SkipWithError("rows lost");
        }
        // Also frees the layer, which belongs to the dataset, and writes out what is still
        // pending, within the timed part.
        GDALClose(dataset);
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

} // namespace

// One iteration covers 100 000 rows, so the default minimum time of half a second could leave very
// few iterations to average.
BENCHMARK(BM_StandInInsertAndSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OgrInsertAndSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
