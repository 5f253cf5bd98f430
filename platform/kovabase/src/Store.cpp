/*
 * Lets several row scans and direct table calls share one OGR layer, which has room for only one
 * filter and one read position. claimLayer records who uses the layer now and, on a change of
 * user, either clears the layer's state or has the cursor put its own back through apply. Cursors
 * and table slots are registered in the store, so that closing the dataset or dropping a layer can
 * null their pointers. Only the cursor destructor takes the store's mutex here; the Store methods
 * leave locking to their caller.
 */
#include "Gdal.h"

#include <mutex>

namespace KovabaseAPI::detail {

GDALDriver* openFileGDBDriver() {
    static std::once_flag once;
    std::call_once(once, [] {
        GdalCall call;
        // Idempotent: another library of the process may have registered it already.
        RegisterOGROpenFileGDB();
    });
    return GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
}

void Cursor::apply() const {
    // A cursor that read rows already goes on after the last one it gave (scans are in id order).
    std::string filter = where;
    // With "A = 1 OR B = 2" and last id 7 this gives "(A = 1 OR B = 2) AND FID > 7"; without the
    // parentheses the id test would bind to B alone.
    if (lastFid != OGRNullFID) {
        const std::string after = "FID > " + std::to_string(lastFid);
        filter = filter.empty() ? after : "(" + filter + ") AND " + after;
    }
    layer->SetAttributeFilter(filter.empty() ? nullptr : filter.c_str());
    if (hasEnvelope) {
        layer->SetSpatialFilterRect(envelope.xMin, envelope.yMin, envelope.xMax, envelope.yMax);
    } else {
        layer->SetSpatialFilter(nullptr);
    }
    CPLStringList names;
    for (const std::string& name : ignored) {
        names.AddString(name.c_str());
    }
    layer->SetIgnoredFields(ignored.empty() ? nullptr : const_cast<const char**>(names.List()));
    layer->ResetReading();
}

Cursor::~Cursor() {
    if (store == nullptr) {
        return;
    }
    std::lock_guard lock(store->mutex);
    GdalCall call;
    store->cursors.erase(this);
    if (sqlResult) {
        if (layer != nullptr && store->dataset != nullptr) {
            store->dataset->ReleaseResultSet(layer);
        }
        return;
    }
    if (layer != nullptr) {
        // Only the present owner resets the layer; another cursor may be in mid-scan on it.
        auto owner = store->layerOwners.find(layer);
        if (owner != store->layerOwners.end() && owner->second == this) {
            store->claimLayer(layer, nullptr);
        }
    }
}

void Store::claimLayer(OGRLayer* layer, const Cursor* owner) {
    const Cursor*& current = layerOwners[layer];
    if (current == owner) {
        return;
    }
    current = owner;
    if (owner == nullptr) {
        layer->SetAttributeFilter(nullptr);
        layer->SetSpatialFilter(nullptr);
        layer->SetIgnoredFields(nullptr);
        layer->ResetReading();
    } else {
        owner->apply();
    }
}

void Store::closeDataset() {
    if (dataset == nullptr) {
        return;
    }
    // Result sets belong to the dataset, so they are released before GDALClose.
    for (Cursor* cursor : cursors) {
        if (cursor->sqlResult && cursor->layer != nullptr) {
            dataset->ReleaseResultSet(cursor->layer);
        }
        cursor->layer = nullptr;
    }
    for (OGRLayer** slot : tableLayers) {
        *slot = nullptr;
    }
    layerOwners.clear();
    rowFields.clear();
    GDALClose(dataset);
    dataset = nullptr;
}

void Store::forgetLayer(OGRLayer* layer) {
    for (Cursor* cursor : cursors) {
        if (!cursor->sqlResult && cursor->layer == layer) {
            cursor->layer = nullptr;
        }
    }
    for (OGRLayer** slot : tableLayers) {
        if (*slot == layer) {
            *slot = nullptr;
        }
    }
    layerOwners.erase(layer);
    rowFields.erase(layer);
}

} // namespace KovabaseAPI::detail
