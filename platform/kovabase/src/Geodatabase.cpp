/*
 * Opens, creates, closes and deletes file geodatabases, and carries out the operations on their
 * tables, domains and catalogue. A Geodatabase shares its Store with the tables and cursors it
 * hands out; nearly every operation goes through withDataset, which takes the store's lock, checks
 * that the dataset is open and collects GDAL's errors. Questions about items are answered from a
 * catalogue read afresh through a second, read-only opening, while changes go to the open dataset.
 * Paths on disk are first cleaned of links and checked, so that creating and deleting act on the
 * folder that was named.
 */
#include "Definitions.h"
#include "Impl.h"

#include <cpl_string.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace KovabaseAPI {

using detail::GdalCall;
using detail::Store;
using detail::toUtf8;
using detail::toWide;

namespace {

// Works on A to Z alone, whatever the locale; the bytes of other UTF-8 characters pass unchanged,
// so "ROADS" equals "roads" but accented letters must match exactly.
std::string lowerASCII(std::string s) {
    for (char& ch : s) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return s;
}

bool sameName(const std::string& a, const std::string& b) {
    return lowerASCII(a) == lowerASCII(b);
}

// A missing column, an unset field and a null all read as empty text, so catalogue readers need no
// separate tests.
std::string fieldText(OGRFeature& feature, const char* name) {
    const int index = feature.GetFieldIndex(name);
    return index >= 0 && feature.IsFieldSetAndNotNull(index) ? feature.GetFieldAsString(index) : "";
}

// The last part of a catalogue path ("\dataset\name" gives "name").
std::string baseName(const std::string& path) {
    // The root path "\" gives an empty name, which layerByPath refuses.
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "\ds\roads" gives "\ds", "\roads" gives "\", and a path without a backslash gives nothing. The
// root is its own parent, which children has to allow for.
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("\\") : path.substr(0, slash);
}

// lstat looks at the link itself; a path that cannot be read counts as no link.
bool isLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The path a folder is removed or created at, spelled so that no call follows a link in its last
// component: empty and "." components and trailing slashes go ("gdb/" and "gdb/." name "gdb"
// itself, not what a link "gdb" points to), and ".." takes the previous component off unless that
// component is a link (the kernel would leave through the link's target). An empty answer refuses
// the path.
std::string withoutFollowedLinks(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> parts;
    // Spells the parts gathered so far: "data" and "x.gdb" give "/data/x.gdb" for an absolute path
    // and "data/x.gdb" for a relative one.
    auto joined = [&] {
        std::string out = absolute ? "/" : "";
        for (size_t i = 0; i < parts.size(); ++i) {
            out += (i == 0 ? "" : "/") + parts[i];
        }
        return out;
    };
    size_t start = 0;
    // Each round takes the text up to the next slash. For "/data/./x.gdb/" the parts kept are
    // "data" and "x.gdb"; the last, empty part moves start past the size and ends the loop.
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            // For "/data/tmp/../x.gdb" this tests "/data/tmp" before dropping "tmp"; taking the
            // name off is only right if it is a real folder.
            if (isLink(joined())) {
                return {};
            }
            parts.pop_back();
        } else if (part != ".." || !absolute || !parts.empty()) {
            // Ordinary names land here, and so does a leading ".." of a relative path, as in
            // "../x.gdb". A ".." at the root of an absolute path is dropped, because the root is
            // its own parent.
            parts.push_back(std::move(part));
        }
    }
    // "/", "." and "a/.." leave no part, and ".." or "../.." names no folder of its own, so none
    // of them can be created or removed.
    if (parts.empty() || parts.back() == "..") {
        return {};
    }
    return joined();
}

// A path names a geodatabase when it is a real folder (no link) holding the system catalogue.
// `path` is spelled by withoutFollowedLinks, so lstat sees its last component itself.
int checkGeodatabaseFolder(const std::string& path) {
    struct stat info {};
    if (path.empty() || lstat(path.c_str(), &info) != 0) {
        return E_NOT_FOUND;
    }
    // A link is told apart from a missing folder by its status, even if its target is a
    // geodatabase.
    if (S_ISLNK(info.st_mode)) {
        return E_INVALID_ARGUMENT;
    }
    if (!S_ISDIR(info.st_mode)) {
        return E_NOT_FOUND;
    }
    struct stat catalogue {};
    // This test keeps DeleteGeodatabase from emptying an ordinary folder. A link in place of the
    // table file fails it too, since lstat does not report a regular file.
    const std::string system = path + "/a00000001.gdbtable";
    if (lstat(system.c_str(), &catalogue) != 0 || !S_ISREG(catalogue.st_mode)) {
        return E_NOT_FOUND;
    }
    return S_OK;
}

// Shared by OpenGeodatabase and CreateGeodatabase. The slot is replaced only after the new dataset
// is open, so a failure on the way leaves the geodatabase that was open before as it is.
int openInto(const WString& path, Geodatabase& geodatabase, std::shared_ptr<Store>& slot, bool create) {
    // A C string ends at the first NUL, so GDAL and lstat would see a shorter path than the one
    // asked for.
    if (path.empty() || path.find(u'\0') != WString::npos) {
        return E_INVALID_ARGUMENT;
    }
    GDALDriver* driver = detail::openFileGDBDriver();
    if (driver == nullptr) {
        return E_GDAL_FAILURE;
    }
    (void)geodatabase;
    const std::string narrow = withoutFollowedLinks(toUtf8(path));
    if (narrow.empty()) {
        return E_INVALID_ARGUMENT;
    }
    GdalCall call;
    GDALDataset* dataset = nullptr;
    if (create) {
        std::error_code error;
        // symlink_status does not follow links, so even a link whose target is missing counts as
        // existing and creation is refused.
        if (std::filesystem::exists(std::filesystem::symlink_status(narrow, error))) {
            return E_INVALID_ARGUMENT;
        }
        // Zero sizes and bands with GDT_Unknown are GDAL's form for a dataset that holds only
        // vector layers.
        dataset = driver->Create(narrow.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (dataset == nullptr) {
            return E_GDAL_FAILURE;
        }
        // Reopened as every geodatabase is, so that the catalogue tables are listed.
        GDALClose(dataset);
        dataset = nullptr;
    }
    {
        // Runs for a geodatabase just created as well, so both ways in meet the same conditions
        // before the open.
        const int folder = checkGeodatabaseFolder(narrow);
        if (folder != S_OK) {
            return folder;
        }
        // Naming the driver keeps GDAL from trying any other registered one on the folder.
        const char* const drivers[] = {"OpenFileGDB", nullptr};
        const char* const options[] = {"LIST_ALL_TABLES=YES", nullptr};
        dataset = GDALDataset::Open(narrow.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, options, nullptr);
    }
    if (dataset == nullptr) {
        return E_GDAL_FAILURE;
    }
    auto store = std::make_shared<Store>();
    store->dataset = dataset;
    store->update = true;
    store->path = narrow;
    // Tables and cursors may still share the old store, so it is closed, not just let go. The lock
    // ends with this block because the assignment after it can destroy the old store together with
    // its mutex.
    if (slot != nullptr) {
        std::lock_guard lock(slot->mutex);
        slot->closeDataset();
    }
    slot = std::move(store);
    return S_OK;
}

// Runs `body(dataset)` under the geodatabase's lock, inside a GDAL call.
template <class F> int withDataset(const std::shared_ptr<Store>& store, F&& body) {
    // No store means the geodatabase was never opened.
    if (store == nullptr) {
        return E_INVALID_HANDLE;
    }
    // The mutex is not recursive: a body must not call anything that locks the same store again,
    // such as another Geodatabase method. The dataset is tested under the lock because another
    // thread may close it.
    std::lock_guard lock(store->mutex);
    if (store->dataset == nullptr) {
        return E_INVALID_HANDLE;
    }
    // Made after the lock and gone before it is released. Its constructor clears GDAL's last
    // error, so a body that reads CPLGetLastErrorType sees only its own errors.
    GdalCall call;
    return body(*store->dataset);
}

// Answers a pointer into catalog.items, valid only as long as that catalogue lives. Names compare
// without ASCII case.
const detail::CatalogItem* findItem(const detail::Catalog& catalog, const std::string& path, const std::string& type) {
    for (const detail::CatalogItem& item : catalog.items) {
        if (!sameName(item.path, path)) {
            continue;
        }
        if (type.empty()) {
            return &item;
        }
        // Items hold the UUID of their type, so the name asked for is matched through the type
        // table. If the path fits but the type does not, the search goes on, since another item
        // may have the same path.
        for (const auto& [uuid, name] : catalog.itemTypes) {
            if (uuid == item.type && sameName(name, type)) {
                return &item;
            }
        }
    }
    return nullptr;
}

bool hasType(const detail::Catalog& catalog, const detail::CatalogItem& item, const std::string& type) {
    if (type.empty()) {
        return true;
    }
    for (const auto& [uuid, name] : catalog.itemTypes) {
        if (uuid == item.type && sameName(name, type)) {
            return true;
        }
    }
    return false;
}

// Lets children tell a type the geodatabase does not know, which is an error, from one that simply
// has no items.
bool knownType(const detail::Catalog& catalog, const std::string& type) {
    return type.empty() || std::any_of(catalog.itemTypes.begin(), catalog.itemTypes.end(),
                                       [&](const auto& entry) { return sameName(entry.second, type); });
}

// The items related to `path` through a relationship of type `relType`, either way round.
std::vector<const detail::CatalogItem*> related(const detail::Catalog& catalog, const detail::CatalogItem& item,
                                                const std::string& relType, const std::string& type) {
    std::vector<const detail::CatalogItem*> out;
    std::string relUuid;
    // Relationships hold the UUID of their type, so the name is translated once before they are
    // walked.
    for (const auto& [uuid, name] : catalog.relationshipTypes) {
        if (sameName(name, relType)) {
            relUuid = uuid;
        }
    }
    for (const auto& relationship : catalog.relationships) {
        if (relationship.type != relUuid) {
            continue;
        }
        const std::string* other = nullptr;
        // An item may stand at either end; the UUID at the opposite end is the one to look up.
        if (relationship.origin == item.uuid) {
            other = &relationship.destination;
        } else if (relationship.destination == item.uuid) {
            other = &relationship.origin;
        }
        if (other == nullptr) {
            continue;
        }
        // The pointers collected refer to catalog.items, so the caller must keep the catalogue
        // while it uses them.
        for (const detail::CatalogItem& candidate : catalog.items) {
            if (candidate.uuid == *other && hasType(catalog, candidate, type)) {
                out.push_back(&candidate);
            }
        }
    }
    return out;
}

OGRLayer* layerByPath(GDALDataset& dataset, const std::string& path) {
    // A name with a NUL names no table (GDAL would read it cut at the NUL).
    const std::string name = baseName(path);
    // Only the last part of the path takes part, because GDAL finds layers by name: "\ds\roads"
    // and "\roads" lead to the same layer. Delete and Rename look the whole path up in the
    // catalogue first.
    return name.empty() || name.find('\0') != std::string::npos ? nullptr : dataset.GetLayerByName(name.c_str());
}

// DeleteLayer wants a position, not a pointer. The answer is -1 if the layer is not listed.
int layerIndex(GDALDataset& dataset, OGRLayer* layer) {
    for (int i = 0; i < dataset.GetLayerCount(); ++i) {
        if (dataset.GetLayer(i) == layer) {
            return i;
        }
    }
    return -1;
}

} // namespace

namespace detail {

std::unique_ptr<GDALDataset> openReader(GDALDataset& updated) {
    // Puts pending changes on disk first; without it the second opening would show an older state.
    updated.FlushCache(false);
    const char* const drivers[] = {"OpenFileGDB", nullptr};
    const char* const options[] = {"LIST_ALL_TABLES=YES", nullptr};
    return std::unique_ptr<GDALDataset>(
        GDALDataset::Open(updated.GetDescription(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options, nullptr));
}

Catalog readCatalog(GDALDataset& updated) {
    Catalog catalog;
    // The catalogue layers of the open dataset do not see what it wrote since it opened: it is
    // flushed and the catalogue read through a second, read-only opening.
    std::unique_ptr<GDALDataset> reader = openReader(updated);
    // If the second opening fails the catalogue is empty, so searches by path answer E_NOT_FOUND
    // as for a missing item.
    if (reader == nullptr) {
        return catalog;
    }
    GDALDataset& dataset = *reader;
    if (OGRLayer* items = dataset.GetLayerByName("GDB_Items")) {
        items->ResetReading();
        while (OGRFeature* feature = items->GetNextFeature()) {
            // The values are placed by position, so their order must follow the declaration of
            // CatalogItem. They are copied as strings, which lets the catalogue outlive the
            // reader.
            catalog.items.push_back({fieldText(*feature, "UUID"), fieldText(*feature, "Type"),
                                     fieldText(*feature, "Name"), fieldText(*feature, "Path"),
                                     fieldText(*feature, "Definition"), fieldText(*feature, "Documentation")});
            // GetNextFeature hands over ownership, so each feature is freed here.
            delete feature;
        }
    }
    auto readTypes = [&](const char* table, std::vector<std::pair<std::string, std::string>>& out) {
        // A table that is not there adds nothing and raises no error.
        if (OGRLayer* types = dataset.GetLayerByName(table)) {
            types->ResetReading();
            while (OGRFeature* feature = types->GetNextFeature()) {
                out.emplace_back(fieldText(*feature, "UUID"), fieldText(*feature, "Name"));
                delete feature;
            }
        }
    };
    readTypes("GDB_ItemTypes", catalog.itemTypes);
    readTypes("GDB_ItemRelationshipTypes", catalog.relationshipTypes);
    if (OGRLayer* relationships = dataset.GetLayerByName("GDB_ItemRelationships")) {
        relationships->ResetReading();
        while (OGRFeature* feature = relationships->GetNextFeature()) {
            catalog.relationships.push_back(
                {fieldText(*feature, "OriginID"), fieldText(*feature, "DestID"), fieldText(*feature, "Type")});
            delete feature;
        }
    }
    return catalog;
}

bool specialRequest(GDALDataset& dataset, OGRLayer& layer, const char* request, std::string& out) {
    // Builds a request such as "GetLayerDefinition roads", which the driver answers itself with a
    // one-row result.
    const std::string sql = std::string(request) + " " + layer.GetName();
    OGRLayer* result = dataset.ExecuteSQL(sql.c_str(), nullptr, nullptr);
    if (result == nullptr) {
        return false;
    }
    if (OGRFeature* feature = result->GetNextFeature()) {
        // With no row, or a null in it, out keeps its former value and the answer is still true;
        // false means there was no result at all.
        if (feature->IsFieldSetAndNotNull(0)) {
            out = feature->GetFieldAsString(0);
        }
        delete feature;
    }
    // Result sets belong to the dataset and must go back to it, after the features read from them
    // are freed.
    dataset.ReleaseResultSet(result);
    return true;
}

// Gives empty text when the request brings no result.
std::string layerDefinition(GDALDataset& dataset, OGRLayer& layer) {
    std::string out;
    specialRequest(dataset, layer, "GetLayerDefinition", out);
    return out;
}

} // namespace detail

Geodatabase::Geodatabase() = default;

// Closes the dataset even if tables or cursors still share the store. The lock is let go before
// store_ itself is destroyed, since the mutex lives in the store.
Geodatabase::~Geodatabase() {
    if (store_ != nullptr) {
        std::lock_guard lock(store_->mutex);
        GdalCall call;
        store_->closeDataset();
    }
}

int OpenGeodatabase(const WString& path, Geodatabase& geodatabase) {
    return openInto(path, geodatabase, geodatabase.store_, false);
}

int CreateGeodatabase(const WString& path, Geodatabase& geodatabase) {
    return openInto(path, geodatabase, geodatabase.store_, true);
}

int CloseGeodatabase(Geodatabase& geodatabase) {
    if (geodatabase.store_ == nullptr) {
        return E_INVALID_HANDLE;
    }
    // Waits for an operation running on another thread to end. store_ is not reset here, so the
    // tables and cursors and this object go on sharing the same store.
    std::lock_guard lock(geodatabase.store_->mutex);
    GdalCall call;
    geodatabase.store_->closeDataset();
    return S_OK;
}

int DeleteGeodatabase(const WString& path) {
    if (path.empty() || path.find(u'\0') != WString::npos) {
        return E_INVALID_ARGUMENT;
    }
    const std::string narrow = withoutFollowedLinks(toUtf8(path));
    if (narrow.empty()) {
        return E_INVALID_ARGUMENT;
    }
    // Must come before anything is removed: only a real folder holding the catalogue table is
    // passed to the driver.
    if (const int folder = checkGeodatabaseFolder(narrow); folder != S_OK) {
        return folder;
    }
    GDALDriver* driver = detail::openFileGDBDriver();
    if (driver == nullptr) {
        return E_GDAL_FAILURE;
    }
    GdalCall call;
    if (driver->Delete(narrow.c_str()) != CE_None) {
        return E_GDAL_FAILURE;
    }
    // The driver removes the tables' files; the folder's own files (and the folder) go here.
    // Anything but a plain file is left where it is.
    std::error_code error;
    namespace fs = std::filesystem;
    // Skipped when the driver has already taken the folder away, which then counts as success.
    if (fs::exists(fs::symlink_status(narrow, error))) {
        // Goes through this folder only and does not enter subfolders.
        for (const fs::directory_entry& entry : fs::directory_iterator(narrow, error)) {
            // is_regular_file follows links, so a link to a plain file would pass it; the second
            // test keeps links in place.
            if (entry.is_regular_file(error) && !entry.is_symlink(error)) {
                fs::remove(entry.path(), error);
            }
        }
        // Removes the folder only if it is empty. A subfolder or link left inside makes this fail,
        // and the caller gets E_GDAL_FAILURE although the tables are gone.
        fs::remove(narrow, error);
        if (error) {
            return E_GDAL_FAILURE;
        }
    }
    return S_OK;
}

int Geodatabase::ExecuteSQL(const WString& sql, bool recycling, EnumRows& rows) {
    (void)recycling;
    // The former rows are dropped at once, so rows is empty after any failure.
    rows.cursor_.reset();
    if (sql.empty()) {
        return E_INVALID_ARGUMENT;
    }
    // The store keeps the cursor's plain address in its cursors set; handing the shared pointer
    // over to rows later does not move the object.
    auto cursor = std::make_shared<detail::Cursor>();
    const int status = withDataset(store_, [&](GDALDataset& dataset) {
        OGRLayer* result = dataset.ExecuteSQL(toUtf8(sql).c_str(), nullptr, "OGRSQL");
        // A statement that gives no rows returns null without an error. That is a success, and the
        // cursor is then marked done from the start.
        if (result == nullptr && CPLGetLastErrorType() >= CE_Failure) {
            return E_GDAL_FAILURE;
        }
        cursor->store = store_;
        cursor->layer = result;
        cursor->sqlResult = true;
        cursor->done = result == nullptr;
        store_->cursors.insert(cursor.get());
        return S_OK;
    });
    if (status == S_OK) {
        rows.cursor_ = std::move(cursor);
    }
    return status;
}

int Geodatabase::OpenTable(const WString& path, Table& table) {
    // Emptied first, so a failed call never leaves the caller with the table opened before.
    table.impl_.reset();
    if (path.empty()) {
        return E_INVALID_ARGUMENT;
    }
    auto impl = std::make_unique<Table::Impl>();
    const int status = withDataset(store_, [&](GDALDataset& dataset) {
        OGRLayer* layer = layerByPath(dataset, toUtf8(path));
        if (layer == nullptr) {
            return E_NOT_FOUND;
        }
        // The table's files are read now: one GDAL cannot read fails here, not as an empty table.
        const detail::GdalCall reading;
        // The results of both calls are unused; what counts is whether they made GDAL report a
        // failure.
        layer->GetLayerDefn();
        layer->GetFeatureCount(TRUE);
        // The nested call counts only failures since it was made, so earlier ones in this
        // operation do not matter.
        if (reading.failed()) {
            return E_GDAL_FAILURE;
        }
        impl->store = store_;
        impl->layer = layer;
        // The address of the impl's own layer slot is registered so that the store can empty it
        // when the layer goes. The impl is on the heap, so the address still holds after the move
        // into table.
        store_->tableLayers.insert(&impl->layer);
        return S_OK;
    });
    if (status == S_OK) {
        table.impl_ = std::move(impl);
    }
    return status;
}

int Geodatabase::CreateTable(const std::string& tableDefinition, const WString& parent, Table& table) {
    table.impl_.reset();
    detail::TableSpec spec;
    if (const int parsed = detail::parseTableDefinition(tableDefinition, spec); parsed != S_OK) {
        return parsed;
    }
    std::string dataset = toUtf8(parent);
    // "" and "\" both mean the root, and "\ds" means the feature dataset ds. "ds" without a
    // backslash and the deeper "\ds\sub" are refused.
    if (dataset == "\\") {
        dataset.clear();
    } else if (!dataset.empty()) {
        if (dataset[0] != '\\' || dataset.find('\\', 1) != std::string::npos || dataset.size() < 2) {
            return E_INVALID_ARGUMENT;
        }
        dataset = dataset.substr(1);
    }
    auto impl = std::make_unique<Table::Impl>();
    const int status = withDataset(store_, [&](GDALDataset& gdal) {
        // Table names are unique in the whole geodatabase, so a table of this name in another
        // feature dataset also blocks the new one.
        if (gdal.GetLayerByName(spec.name.c_str()) != nullptr) {
            return E_INVALID_ARGUMENT;
        }
        CPLStringList options;
        if (!dataset.empty()) {
            // The driver puts the layer in this feature dataset and creates the dataset if it does
            // not exist yet, which is how a pending one comes into being.
            options.SetNameValue("FEATURE_DATASET", dataset.c_str());
        }
        std::string columnTypes;
        for (const detail::FieldSpec& field : spec.fields) {
            // OGR sees these three kinds as strings, so the real type reaches the driver only by
            // this option, for example "uid=esriFieldTypeGUID,doc=esriFieldTypeXML".
            if (field.type == fieldTypeGUID || field.type == fieldTypeGlobalID || field.type == fieldTypeXML) {
                columnTypes += (columnTypes.empty() ? "" : ",") + field.name + "=" + detail::fieldTypeName(field.type);
            }
        }
        if (!columnTypes.empty()) {
            options.SetNameValue("COLUMN_TYPES", columnTypes.c_str());
        }
        OGRSpatialReference srs;
        OGRSpatialReference* srsArg = nullptr;
        if (spec.wkid > 0) {
            // EPSG defines some systems with latitude first, 4326 among them; this keeps x as
            // longitude and y as latitude.
            srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            if (srs.importFromEPSG(spec.wkid) != OGRERR_NONE) {
                return E_INVALID_ARGUMENT;
            }
            srsArg = &srs;
        }
        OGRLayer* layer = gdal.CreateLayer(spec.name.c_str(), srsArg, spec.geometryType, options.List());
        if (layer == nullptr) {
            return E_GDAL_FAILURE;
        }
        // The fields are added one by one in the order of the definition. Each starts as a string,
        // which describeOgrField relies on for the kinds it does not convert.
        for (const detail::FieldSpec& field : spec.fields) {
            OGRFieldDefn definition(field.name.c_str(), OFTString);
            detail::describeOgrField(field, definition);
            if (layer->CreateField(&definition) != OGRERR_NONE) {
                return E_GDAL_FAILURE;
            }
        }
        // The feature dataset now has a table, so it need not be remembered apart from the
        // catalogue. For a table at the root the name is empty and nothing is erased.
        store_->pendingFeatureDatasets.erase(dataset);
        impl->store = store_;
        impl->layer = layer;
        store_->tableLayers.insert(&impl->layer);
        return S_OK;
    });
    if (status == S_OK) {
        table.impl_ = std::move(impl);
    }
    return status;
}

int Geodatabase::CloseTable(Table& table) {
    // A table belongs to the store it was opened from; one from another geodatabase, or from
    // before this object was opened anew, is refused.
    if (table.impl_ == nullptr || table.impl_->store != store_) {
        return E_INVALID_HANDLE;
    }
    table.impl_->close();
    return S_OK;
}

int Geodatabase::CreateFeatureDataset(const std::string& featureDatasetDefinition) {
    std::string name;
    if (const int parsed = detail::parseFeatureDatasetName(featureDatasetDefinition, name); parsed != S_OK) {
        return parsed;
    }
    return withDataset(store_, [&](GDALDataset& dataset) {
        const detail::Catalog catalog = detail::readCatalog(dataset);
        // Looks in both places, since a dataset without tables is known only to the store.
        if (findItem(catalog, "\\" + name, "") != nullptr || store_->pendingFeatureDatasets.count(name) != 0) {
            return E_INVALID_ARGUMENT;
        }
        // Nothing is written to disk: the name lives in the store until CreateTable puts a first
        // table into the dataset, and is gone with the store otherwise.
        store_->pendingFeatureDatasets.insert(name);
        return S_OK;
    });
}

int Geodatabase::GetQueryName(const WString& path, WString& queryName) {
    return withDataset(store_, [&](GDALDataset& dataset) {
        OGRLayer* layer = layerByPath(dataset, toUtf8(path));
        if (layer == nullptr) {
            return E_NOT_FOUND;
        }
        // The name to use in SQL is the layer's own, so "\ds\roads" gives "roads".
        queryName = toWide(layer->GetName());
        return S_OK;
    });
}

int Geodatabase::GetDomains(std::vector<WString>& domainNames) {
    return withDataset(store_, [&](GDALDataset& dataset) {
        for (const std::string& name : dataset.GetFieldDomainNames()) {
            // Adds to what the caller's list already holds, as the other list-filling methods here
            // do.
            domainNames.push_back(toWide(name));
        }
        return S_OK;
    });
}

int Geodatabase::GetDomainDefinition(const WString& domainName, std::string& domainDefinition) {
    return withDataset(store_, [&](GDALDataset& dataset) {
        const std::string name = toUtf8(domainName);
        const detail::Catalog catalog = detail::readCatalog(dataset);
        for (const detail::CatalogItem& item : catalog.items) {
            // The type is tested as well because a table may have the same name as a domain. The
            // name must match exactly, case included.
            if (item.name == name &&
                (hasType(catalog, item, "Coded Value Domain") || hasType(catalog, item, "Range Domain"))) {
                domainDefinition = item.definition;
                return S_OK;
            }
        }
        return E_NOT_FOUND;
    });
}

int Geodatabase::CreateDomain(const std::string& domainDefinition) {
    std::unique_ptr<OGRFieldDomain> domain;
    // Parsed before the lock is taken, so a bad definition is refused without holding up other
    // threads.
    if (const int parsed = detail::parseDomainDefinition(domainDefinition, domain); parsed != S_OK) {
        return parsed;
    }
    return withDataset(store_, [&](GDALDataset& dataset) {
        std::string reason;
        // The dataset takes the domain over. The reason is not passed on; the caller gets the
        // status alone.
        return dataset.AddFieldDomain(std::move(domain), reason) ? S_OK : E_GDAL_FAILURE;
    });
}

int Geodatabase::AlterDomain(const std::string& domainDefinition) {
    std::unique_ptr<OGRFieldDomain> domain;
    if (const int parsed = detail::parseDomainDefinition(domainDefinition, domain); parsed != S_OK) {
        return parsed;
    }
    return withDataset(store_, [&](GDALDataset& dataset) {
        // Tested first so that a missing domain answers E_NOT_FOUND, not a general GDAL failure.
        // The new definition then replaces the whole domain of that name.
        if (dataset.GetFieldDomain(domain->GetName()) == nullptr) {
            return E_NOT_FOUND;
        }
        if (!dataset.TestCapability(ODsCUpdateFieldDomain)) {
            return E_NOT_SUPPORTED;
        }
        std::string reason;
        return dataset.UpdateFieldDomain(std::move(domain), reason) ? S_OK : E_GDAL_FAILURE;
    });
}

int Geodatabase::DeleteDomain(const WString& domainName) {
    return withDataset(store_, [&](GDALDataset& dataset) {
        const std::string name = toUtf8(domainName);
        if (dataset.GetFieldDomain(name) == nullptr) {
            return E_NOT_FOUND;
        }
        std::string reason;
        return dataset.DeleteFieldDomain(name, reason) ? S_OK : E_GDAL_FAILURE;
    });
}

int Geodatabase::Delete(const WString& path, const WString& datasetType) {
    return withDataset(store_, [&](GDALDataset& dataset) {
        const detail::Catalog catalog = detail::readCatalog(dataset);
        const std::string narrow = toUtf8(path);
        const detail::CatalogItem* item = findItem(catalog, narrow, toUtf8(datasetType));
        if (item == nullptr) {
            return E_NOT_FOUND;
        }
        OGRLayer* layer = layerByPath(dataset, narrow);
        const int index = layer != nullptr ? layerIndex(dataset, layer) : -1;
        // An item in the catalogue without a layer of its own, such as a domain or a feature
        // dataset, is found above but cannot be deleted here.
        if (index < 0 || !dataset.TestCapability(ODsCDeleteLayer)) {
            return E_NOT_SUPPORTED;
        }
        // Must come before DeleteLayer, which destroys the layer object: open tables and the
        // store's maps would otherwise keep a dangling pointer.
        store_->forgetLayer(layer);
        return dataset.DeleteLayer(index) == OGRERR_NONE ? S_OK : E_GDAL_FAILURE;
    });
}

int Geodatabase::Move(const WString&, const WString&) {
    return E_NOT_SUPPORTED;
}

int Geodatabase::Rename(const WString& path, const WString& datasetType, const WString& newName) {
    if (newName.empty()) {
        return E_INVALID_ARGUMENT;
    }
    return withDataset(store_, [&](GDALDataset& dataset) {
        const detail::Catalog catalog = detail::readCatalog(dataset);
        const std::string narrow = toUtf8(path);
        // The catalogue confirms the full path and type, which the lookup by layer name below
        // cannot do.
        if (findItem(catalog, narrow, toUtf8(datasetType)) == nullptr) {
            return E_NOT_FOUND;
        }
        OGRLayer* layer = layerByPath(dataset, narrow);
        if (layer == nullptr || !layer->TestCapability(OLCRename)) {
            return E_NOT_SUPPORTED;
        }
        // newName is the bare name, not a path. The layer object stays the same, so open tables
        // keep their pointer and nothing is forgotten.
        return layer->Rename(toUtf8(newName).c_str()) == OGRERR_NONE ? S_OK : E_GDAL_FAILURE;
    });
}

namespace {

// One text of the item at `path`: its definition or its documentation.
int itemText(const std::shared_ptr<Store>& store, const WString& path, const WString& datasetType,
             std::string detail::CatalogItem::*member, std::string& out) {
    return withDataset(store, [&](GDALDataset& dataset) {
        const detail::Catalog catalog = detail::readCatalog(dataset);
        const detail::CatalogItem* item = findItem(catalog, toUtf8(path), toUtf8(datasetType));
        if (item == nullptr) {
            return E_NOT_FOUND;
        }
        // The member pointer picks the text. It is copied out because the item belongs to the
        // catalogue, which ends with this body.
        out = item->*member;
        return S_OK;
    });
}

} // namespace

int Geodatabase::GetDatasetDefinition(const WString& path, const WString& datasetType, std::string& definition) {
    return itemText(store_, path, datasetType, &detail::CatalogItem::definition, definition);
}

int Geodatabase::GetDatasetDocumentation(const WString& path, const WString& datasetType, std::string& documentation) {
    return itemText(store_, path, datasetType, &detail::CatalogItem::documentation, documentation);
}

namespace {

// Hands out the items directly below a parent. out runs while the store is locked, so it may
// collect values but not call the geodatabase.
template <class Out>
int children(const std::shared_ptr<Store>& store, const WString& parentPath, const WString& datasetType, Out&& out) {
    return withDataset(store, [&](GDALDataset& dataset) {
        const detail::Catalog catalog = detail::readCatalog(dataset);
        const std::string parent = toUtf8(parentPath).empty() ? std::string("\\") : toUtf8(parentPath);
        const std::string type = toUtf8(datasetType);
        // A parent that does not exist and a type name the geodatabase does not know both answer
        // E_NOT_FOUND; a known type without items gives S_OK and adds nothing.
        if (findItem(catalog, parent, "") == nullptr || !knownType(catalog, type)) {
            return E_NOT_FOUND;
        }
        for (const detail::CatalogItem& item : catalog.items) {
            // The size test leaves out the root "\", whose parent is itself. For parent "\" the
            // item "\roads" is taken, and "\ds\rivers" is not, as its parent is "\ds".
            if (item.path.size() > 1 && sameName(parentOf(item.path), parent) && hasType(catalog, item, type)) {
                out(item);
            }
        }
        return S_OK;
    });
}

template <class Out>
int relatedItems(const std::shared_ptr<Store>& store, const WString& path, const WString& relType,
                 const WString& datasetType, Out&& out) {
    return withDataset(store, [&](GDALDataset& dataset) {
        const detail::Catalog catalog = detail::readCatalog(dataset);
        const detail::CatalogItem* item = findItem(catalog, toUtf8(path), "");
        if (item == nullptr) {
            return E_NOT_FOUND;
        }
        // The dataset type is not checked against the type table here, so an unknown one gives
        // S_OK with no items, unlike in children.
        for (const detail::CatalogItem* other : related(catalog, *item, toUtf8(relType), toUtf8(datasetType))) {
            out(*other);
        }
        return S_OK;
    });
}

} // namespace

int Geodatabase::GetChildDatasetDefinitions(const WString& parentPath, const WString& datasetType,
                                            std::vector<std::string>& childDatasetDefinitions) {
    return children(store_, parentPath, datasetType,
                    [&](const detail::CatalogItem& item) { childDatasetDefinitions.push_back(item.definition); });
}

int Geodatabase::GetRelatedDatasetDefinitions(const WString& path, const WString& relType, const WString& datasetType,
                                              std::vector<std::string>& relatedDatasetDefinitions) {
    return relatedItems(store_, path, relType, datasetType,
                        [&](const detail::CatalogItem& item) { relatedDatasetDefinitions.push_back(item.definition); });
}

int Geodatabase::GetChildDatasets(const WString& parentPath, const WString& datasetType,
                                  std::vector<WString>& childDatasets) {
    // Gives whole catalogue paths, which can be passed back to the methods that take a path.
    return children(store_, parentPath, datasetType,
                    [&](const detail::CatalogItem& item) { childDatasets.push_back(toWide(item.path)); });
}

int Geodatabase::GetRelatedDatasets(const WString& path, const WString& relType, const WString& datasetType,
                                    std::vector<WString>& relatedDatasets) {
    return relatedItems(store_, path, relType, datasetType,
                        [&](const detail::CatalogItem& item) { relatedDatasets.push_back(toWide(item.path)); });
}

int Geodatabase::GetDatasetTypes(std::vector<WString>& datasetTypes) {
    return withDataset(store_, [&](GDALDataset& dataset) {
        // Binding to a member of the returned catalogue keeps the whole temporary alive until the
        // loop ends.
        for (const auto& entry : detail::readCatalog(dataset).itemTypes) {
            datasetTypes.push_back(toWide(entry.second));
        }
        return S_OK;
    });
}

int Geodatabase::GetDatasetRelationshipTypes(std::vector<WString>& relationshipTypes) {
    return withDataset(store_, [&](GDALDataset& dataset) {
        for (const auto& entry : detail::readCatalog(dataset).relationshipTypes) {
            relationshipTypes.push_back(toWide(entry.second));
        }
        return S_OK;
    });
}

} // namespace KovabaseAPI
