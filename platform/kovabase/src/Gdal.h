#pragma once

// What the stand-in's sources share: the one OpenFileGDB driver, the guard around GDAL calls and
// the per-geodatabase store.

#include <kovabase/KovabaseAPI.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace KovabaseAPI::detail {

// Registers OpenFileGDB alone (once) and answers it.
GDALDriver* openFileGDBDriver();

// Collects the messages GDAL reports while it lives (CPLPushErrorHandlerEx; the process's own
// handler stays in place).
class GdalCall {
public:
    GdalCall();
    ~GdalCall();
    // Whether GDAL reported a failure (CE_Failure or worse) on this thread since the call began.
    bool failed() const;
    GdalCall(const GdalCall&) = delete;
    GdalCall& operator=(const GdalCall&) = delete;

private:
    unsigned long failuresBefore_;
};

std::string toUtf8(const WString& text);
WString toWide(const std::string& text);

struct Cursor;

// One open geodatabase: the dataset, its one mutex and what the stand-in records beside GDAL.
struct Store {
    std::mutex mutex;
    GDALDataset* dataset = nullptr;
    bool update = false;
    std::string path;
    // Feature datasets recorded by CreateFeatureDataset that no table was created in yet.
    std::set<std::string> pendingFeatureDatasets;
    // Which cursor's filters a table layer carries (none: no filters).
    std::unordered_map<OGRLayer*, const Cursor*> layerOwners;
    // Live cursors (SQL result sets are released when the dataset closes) and open tables'
    // layer slots (emptied when their layer goes).
    std::set<Cursor*> cursors;
    std::set<OGRLayer**> tableLayers;
    // The attribute fields of a table layer, by OGR index, with the kinds its definition names
    // (GUID, GlobalID and XML are OGR strings); dropped when the layer's fields change.
    std::unordered_map<OGRLayer*, std::shared_ptr<const std::vector<FieldDef>>> rowFields;

    // Gives the layer the filters of `owner` (none for null) unless it carries them already.
    void claimLayer(OGRLayer* layer, const Cursor* owner);
    void closeDataset();
    // Forgets every reference to a layer that is about to go.
    void forgetLayer(OGRLayer* layer);
};

struct Cursor {
    std::shared_ptr<Store> store;
    OGRLayer* layer = nullptr; // a table's layer (search) or a result set (SQL)
    bool sqlResult = false;
    std::string where;
    bool hasEnvelope = false;
    Envelope envelope;
    std::vector<std::string> ignored;
    GIntBig lastFid = OGRNullFID;
    bool done = false;
    std::shared_ptr<const std::vector<FieldDef>> fields; // of its rows, found at the first one

    void apply() const;
    ~Cursor();
};

} // namespace KovabaseAPI::detail
