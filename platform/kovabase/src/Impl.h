#pragma once

// The inside of the stand-in's objects, shared by its sources.

#include "Gdal.h"

namespace KovabaseAPI {

struct Table::Impl {
    std::shared_ptr<detail::Store> store;
    OGRLayer* layer = nullptr;
    ~Impl();
    void close();
};

struct Row::Impl {
    std::shared_ptr<detail::Store> store;
    OGRFeature* feature = nullptr;
    OGRLayer* layer = nullptr;
    // The feature's attribute fields by OGR index (null: the kinds OGR's types give).
    std::shared_ptr<const std::vector<FieldDef>> fields;
    ~Impl() { delete feature; }
};

namespace detail {

// The GDB_Items, GDB_ItemTypes and GDB_ItemRelationships rows the catalogue calls read.
struct CatalogItem {
    std::string uuid;
    std::string type;
    std::string name;
    std::string path;
    std::string definition;
    std::string documentation;
};

struct Catalog {
    std::vector<CatalogItem> items;
    std::vector<std::pair<std::string, std::string>> itemTypes;         // uuid, name
    std::vector<std::pair<std::string, std::string>> relationshipTypes; // uuid, name
    struct Relationship {
        std::string origin, destination, type;
    };
    std::vector<Relationship> relationships;
};

Catalog readCatalog(GDALDataset& dataset);
// A read-only opening of the same geodatabase, after a flush of the open one.
std::unique_ptr<GDALDataset> openReader(GDALDataset& updated);
// One of the driver's special requests on a table ("GetLayerDefinition", "GetLayerMetadata"):
// the text of its one row; false when the driver refused it.
bool specialRequest(GDALDataset& dataset, OGRLayer& layer, const char* request, std::string& out);
// The table's current definition (the driver's "GetLayerDefinition").
std::string layerDefinition(GDALDataset& dataset, OGRLayer& layer);

} // namespace detail

} // namespace KovabaseAPI

namespace KovabaseAPI::detail {

// The indexes a table's .gdbindexes file lists, as "name\texpression", in the file's order; no
// file is no index. E_GDAL_FAILURE for a file that does not hold what its counts say.
int readIndexFile(const std::string& path, std::vector<std::string>& indexes);

} // namespace KovabaseAPI::detail
