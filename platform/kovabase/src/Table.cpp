/*
 * Implements tables, row scans, rows and buffers on top of OGR layers and features, answering with
 * status codes. Table calls run through withTable, which checks the handle, takes the store's lock
 * and clears any cursor's filter from the layer. Search only prepares and registers a cursor;
 * EnumRows::Next then claims the layer for it, fetches a feature and hands it to a Row. Row
 * getters and setters work on that feature in memory, and Insert or Update writes it back. Field
 * kinds that OGR cannot express come from the stored definition and are cached per layer until a
 * field is added, altered or deleted.
 */
#include "Definitions.h"
#include "Geometry.h"
#include "Impl.h"

#include <cpl_string.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

namespace KovabaseAPI {

using detail::GdalCall;
using detail::Store;
using detail::toUtf8;
using detail::toWide;

namespace {

// Maps by storage type and subtype alone, so GUID, XML and global id fields held as OGR strings
// come out as fieldTypeString; describeFields corrects them from the stored definition. Types
// without a case, such as times and lists, are treated as strings too.
FieldType fieldTypeOf(const OGRFieldDefn& field) {
    switch (field.GetType()) {
    case OFTInteger:
        return field.GetSubType() == OFSTInt16 ? fieldTypeSmallInteger : fieldTypeInteger;
    case OFTInteger64:
        return fieldTypeInteger;
    case OFTReal:
        return field.GetSubType() == OFSTFloat32 ? fieldTypeSingle : fieldTypeDouble;
    case OFTDate:
    case OFTDateTime:
        return fieldTypeDate;
    case OFTBinary:
        return fieldTypeBlob;
    default:
        return fieldTypeString;
    }
}

FieldDef toFieldDef(const detail::FieldSpec& spec) {
    FieldDef field;
    field.SetName(toWide(spec.name));
    field.SetAlias(toWide(spec.alias));
    field.SetType(spec.type);
    field.SetLength(spec.length);
    field.SetIsNullable(spec.nullable);
    return field;
}

// The fields in the store's order: the stored definition, else what OGR knows of the layer.
std::vector<FieldDef> layerFields(GDALDataset& dataset, OGRLayer& layer) {
    std::vector<FieldDef> out;
    for (const detail::FieldSpec& spec : detail::definitionFields(detail::layerDefinition(dataset, layer))) {
        out.push_back(toFieldDef(spec));
    }
    // An empty list means that no stored definition could be used, and the fields are then rebuilt
    // from OGR: first the id column, then geometry, then attributes.
    if (!out.empty()) {
        return out;
    }
    // OGR gives an empty name when the layer has no named id column, and the list then has no OID
    // entry.
    if (layer.GetFIDColumn() != nullptr && *layer.GetFIDColumn() != '\0') {
        out.push_back(toFieldDef({layer.GetFIDColumn(), "", fieldTypeOID, 4, false}));
    }
    OGRFeatureDefn* definition = layer.GetLayerDefn();
    for (int i = 0; i < definition->GetGeomFieldCount(); ++i) {
        out.push_back(toFieldDef({definition->GetGeomFieldDefn(i)->GetNameRef(), "", fieldTypeGeometry, 0, true}));
    }
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
        const OGRFieldDefn* field = definition->GetFieldDefn(i);
        out.push_back(toFieldDef({field->GetNameRef(), field->GetAlternativeNameRef(), fieldTypeOf(*field),
                                  field->GetWidth(), field->IsNullable() != 0}));
    }
    return out;
}

// The attribute fields of `definition` by OGR index, with the kinds the stored definition names.
std::shared_ptr<const std::vector<FieldDef>> describeFields(OGRFeatureDefn& definition,
                                                            const std::vector<detail::FieldSpec>& stored) {
    // The position in this list equals the OGR field index, which kindAt relies on. Hence no field
    // may be skipped, and the id and geometry fields, which OGR does not count among the
    // attributes, stay out.
    auto out = std::make_shared<std::vector<FieldDef>>();
    for (int i = 0; i < definition.GetFieldCount(); ++i) {
        const OGRFieldDefn* field = definition.GetFieldDefn(i);
        detail::FieldSpec spec{field->GetNameRef(), field->GetAlternativeNameRef(), fieldTypeOf(*field),
                               field->GetWidth(), field->IsNullable() != 0};
        // Only the kind is taken from the stored definition. An OGR string whose stored type is
        // fieldTypeGUID becomes a GUID field, while its name, width and nullability stay as OGR
        // gives them. Names are compared without regard to case.
        for (const detail::FieldSpec& named : stored) {
            if (EQUAL(named.name.c_str(), spec.name.c_str())) {
                spec.type = named.type;
            }
        }
        out->push_back(toFieldDef(spec));
    }
    return out;
}

// A table layer's row fields, kept in the store until its fields change.
std::shared_ptr<const std::vector<FieldDef>> tableRowFields(Store& store, GDALDataset& dataset, OGRLayer& layer) {
    // Indexing creates an empty slot on first use, which is then filled. Code that changes the
    // fields must erase the slot, or later rows would get a stale list; rows that exist already
    // keep the shared list they were given.
    auto& slot = store.rowFields[&layer];
    if (slot == nullptr) {
        slot = describeFields(*layer.GetLayerDefn(), detail::definitionFields(detail::layerDefinition(dataset, layer)));
    }
    return slot;
}

// Runs body on the table under its store's lock. A call that reads the whole table
// (TableAccess::ReadsTable) reads the table's definition first, and a failure GDAL reports
// meanwhile (a damaged table or index) fails the call.
enum class TableAccess { Plain, ReadsTable };

// Bodies run with the store's mutex held and must not do anything that takes it again, such as
// destroying a registered cursor. A closed dataset or a forgotten layer shows as a null pointer
// and ends in E_INVALID_HANDLE.
template <class F> int withTable(const Table::Impl* impl, F&& body, TableAccess access = TableAccess::Plain) {
    if (impl == nullptr || impl->store == nullptr) {
        return E_INVALID_HANDLE;
    }
    std::lock_guard lock(impl->store->mutex);
    if (impl->store->dataset == nullptr || impl->layer == nullptr) {
        return E_INVALID_HANDLE;
    }
    GdalCall call;
    // Takes the layer away from any scan, so that the body sees all rows. The interrupted cursor
    // claims the layer again at its next read and goes on after its last id.
    impl->store->claimLayer(impl->layer, nullptr);
    // Here the body's own status is final; errors that GDAL merely reported are not looked at.
    if (access == TableAccess::Plain) {
        return body(*impl->store->dataset, *impl->layer);
    }
    impl->layer->GetLayerDefn();
    if (call.failed()) {
        return E_GDAL_FAILURE;
    }
    const int status = body(*impl->store->dataset, *impl->layer);
    // A failure status from the body wins. S_OK turns into E_GDAL_FAILURE if GDAL reported an
    // error on the way, and by then the body may already have written its outputs.
    return status == S_OK && call.failed() ? E_GDAL_FAILURE : status;
}

// True for an empty or blank list and for one whose first name starts with a star, such as "  *".
// In "NAME, *" the star comes second, so it is looked up as a field name and the search fails with
// E_NOT_FOUND.
bool wantsEveryField(const std::string& subfields) {
    const size_t first = subfields.find_first_not_of(" \t");
    return first == std::string::npos || subfields.compare(first, 1, "*") == 0;
}

// Builds a cursor without reading a row: the text and envelope are taken over first, then names
// and clause are checked against the layer under the lock. The filters are set on the layer only
// when the first Next claims it. On failure `out` is left as it was.
int search(Table::Impl* impl, const WString& subfields, const WString& whereClause, const Envelope* envelope,
           std::shared_ptr<detail::Cursor>& out) {
    auto cursor = std::make_shared<detail::Cursor>();
    cursor->where = toUtf8(whereClause);
    if (envelope != nullptr) {
        if (envelope->IsEmpty()) {
            return E_INVALID_ARGUMENT;
        }
        cursor->hasEnvelope = true;
        cursor->envelope = *envelope;
    }
    const std::string fields = toUtf8(subfields);
    return withTable(
        impl,
        [&](GDALDataset&, OGRLayer& layer) {
            if (!wantsEveryField(fields)) {
                // Commas and blanks both separate and empty tokens are dropped, so "A, B" gives
                // "A" and "B".
                const CPLStringList wanted(CSLTokenizeString2(fields.c_str(), ", ", 0));
                OGRFeatureDefn* definition = layer.GetLayerDefn();
                for (int i = 0; i < wanted.size(); ++i) {
                    // A name may be an attribute, a geometry field or the id column. One unknown
                    // name fails the whole search before the cursor is registered.
                    if (definition->GetFieldIndex(wanted[i]) < 0 && definition->GetGeomFieldIndex(wanted[i]) < 0 &&
                        !EQUAL(wanted[i], layer.GetFIDColumn())) {
                        return E_NOT_FOUND;
                    }
                }
                // OGR is told what to leave out, not what to read, so the list is turned round:
                // with fields A, B and C and "A, C" wanted, only B is ignored.
                for (int i = 0; i < definition->GetFieldCount(); ++i) {
                    if (wanted.FindString(definition->GetFieldDefn(i)->GetNameRef()) < 0) {
                        cursor->ignored.emplace_back(definition->GetFieldDefn(i)->GetNameRef());
                    }
                }
                // With an envelope the geometry is never ignored, even if it was not asked for,
                // because the spatial filter has to test it.
                for (int i = 0; i < definition->GetGeomFieldCount() && envelope == nullptr; ++i) {
                    if (wanted.FindString(definition->GetGeomFieldDefn(i)->GetNameRef()) < 0) {
                        cursor->ignored.emplace_back(definition->GetGeomFieldDefn(i)->GetNameRef());
                    }
                }
            }
            // Checks the clause now, so that a bad one fails the search.
            if (!cursor->where.empty() && layer.SetAttributeFilter(cursor->where.c_str()) != OGRERR_NONE) {
                layer.SetAttributeFilter(nullptr);
                return E_INVALID_ARGUMENT;
            }
            // The trial filter must be removed by hand. The layer counts as unowned at this point,
            // so a later claimLayer with a null owner would return early and leave the filter in
            // place, and a row count would then miss rows.
            layer.SetAttributeFilter(nullptr);
            // The store is set only now, which also tells the cursor's destructor that there is
            // something to unregister. A cursor dropped by an earlier return has a null store and
            // its destructor does nothing.
            cursor->store = impl->store;
            cursor->layer = &layer;
            // The store keeps a plain pointer, used to null the cursor's layer when the dataset
            // closes; the destructor takes it out again.
            impl->store->cursors.insert(cursor.get());
            out = std::move(cursor);
            return S_OK;
        },
        TableAccess::ReadsTable);
}

int fieldIndex(const Row::Impl* impl, const WString& field, int& index) {
    if (impl == nullptr || impl->feature == nullptr) {
        return E_INVALID_HANDLE;
    }
    // OGR compares names without regard to case and looks at attribute fields only, so the name of
    // the geometry field or the id column ends in E_NOT_FOUND.
    index = impl->feature->GetFieldIndex(toUtf8(field).c_str());
    return index < 0 ? E_NOT_FOUND : S_OK;
}

} // namespace

Table::Impl::~Impl() {
    close();
}

void Table::Impl::close() {
    if (store != nullptr) {
        std::lock_guard lock(store->mutex);
        // The store holds the address of this very member and writes null through it when the
        // dataset closes, so the address must be gone before the object is. A second call does no
        // harm, since erasing an absent address changes nothing.
        store->tableLayers.erase(&layer);
        layer = nullptr;
    }
}

Table::Table() = default;
Table::~Table() = default;

int Table::CreateRowObject(Row& row) {
    // Emptied first, so that a failed call leaves a row without a value instead of its former one.
    row.impl_.reset();
    return withTable(impl_.get(), [&](GDALDataset& dataset, OGRLayer& layer) {
        auto impl = std::make_unique<Row::Impl>();
        impl->store = impl_->store;
        // Ties the row to this layer; checkRow compares the pointer before the row is written or
        // deleted.
        impl->layer = &layer;
        impl->fields = tableRowFields(*impl_->store, dataset, layer);
        impl->feature = new OGRFeature(layer.GetLayerDefn());
        row.impl_ = std::move(impl);
        return S_OK;
    });
}

namespace {

// Accepts a row only if it came from the same layer. Rows of an SQL result carry a null layer,
// which never equals the table's layer inside withTable, so they can be read but not written and
// give E_INVALID_ARGUMENT.
int checkRow(const Table::Impl* table, const Row& row, const std::unique_ptr<Row::Impl>& impl) {
    (void)row;
    if (impl == nullptr || impl->feature == nullptr) {
        return E_INVALID_HANDLE;
    }
    return impl->layer == table->layer ? S_OK : E_INVALID_ARGUMENT;
}

} // namespace

int Table::Insert(Row& row) {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer& layer) {
        if (const int status = checkRow(impl_.get(), row, row.impl_); status != S_OK) {
            return status;
        }
        // Without an id OGR assigns a new one, so inserting a row that was read from the table
        // adds a copy and does not collide with the original. After success the feature carries
        // the new id, which Row::GetOID then returns.
        row.impl_->feature->SetFID(OGRNullFID);
        return layer.CreateFeature(row.impl_->feature) == OGRERR_NONE ? S_OK : E_GDAL_FAILURE;
    });
}

int Table::Update(Row& row) {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer& layer) {
        if (const int status = checkRow(impl_.get(), row, row.impl_); status != S_OK) {
            return status;
        }
        // The feature's id selects the record to rewrite. If that record has been deleted
        // meanwhile, OGR reports a non-existing feature and the caller gets E_NOT_FOUND.
        const OGRErr error = layer.SetFeature(row.impl_->feature);
        return error == OGRERR_NONE ? S_OK : error == OGRERR_NON_EXISTING_FEATURE ? E_NOT_FOUND : E_GDAL_FAILURE;
    });
}

int Table::Delete(Row& row) {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer& layer) {
        if (const int status = checkRow(impl_.get(), row, row.impl_); status != S_OK) {
            return status;
        }
        // Only the id of the row is used. The row object keeps its values afterwards, and a second
        // Delete with it finds no record.
        const OGRErr error = layer.DeleteFeature(row.impl_->feature->GetFID());
        return error == OGRERR_NONE ? S_OK : error == OGRERR_NON_EXISTING_FEATURE ? E_NOT_FOUND : E_GDAL_FAILURE;
    });
}

int Table::Search(const WString& subfields, const WString& whereClause, bool recycling, EnumRows& rows) {
    (void)recycling;
    // The old cursor has to go before search takes the lock: its destructor locks the same mutex,
    // and assigning the new cursor inside search would otherwise destroy it while the lock is
    // held.
    rows.cursor_.reset();
    return search(impl_.get(), subfields, whereClause, nullptr, rows.cursor_);
}

int Table::Search(const WString& subfields, const WString& whereClause, const Envelope& envelope, bool recycling,
                  EnumRows& rows) {
    (void)recycling;
    // Released ahead of the lock for the same reason as in the other overload.
    rows.cursor_.reset();
    return search(impl_.get(), subfields, whereClause, &envelope, rows.cursor_);
}

int Table::GetFields(std::vector<FieldDef>& fields) const {
    return withTable(impl_.get(), [&](GDALDataset& dataset, OGRLayer& layer) {
        // The new entries are appended to what the caller's vector already holds;
        // GetFieldInformation replaces its list instead.
        std::vector<FieldDef> read = layerFields(dataset, layer);
        fields.insert(fields.end(), read.begin(), read.end());
        return S_OK;
    });
}

int Table::GetFieldInformation(FieldInfo& info) const {
    return withTable(impl_.get(), [&](GDALDataset& dataset, OGRLayer& layer) {
        info.fields_ = layerFields(dataset, layer);
        return S_OK;
    });
}

namespace {

// Serves both adding and altering, so that the two share their type checks and the conversion to
// an OGR field. The whole work is done under the lock, from the lookup of the name to the change
// itself.
int addField(Table::Impl* impl, const detail::FieldSpec& field, bool alter) {
    return withTable(impl, [&](GDALDataset&, OGRLayer& layer) {
        if (field.type == fieldTypeOID || field.type == fieldTypeGeometry || field.type == fieldTypeRaster ||
            field.type == fieldTypeGlobalID) {
            return E_NOT_SUPPORTED;
        }
        // The string type is only a starting value; describeOgrField fills the definition in from
        // the spec.
        OGRFieldDefn definition(field.name.c_str(), OFTString);
        detail::describeOgrField(field, definition);
        const int index = layer.GetLayerDefn()->GetFieldIndex(field.name.c_str());
        if (!alter) {
            if (field.type == fieldTypeGUID || field.type == fieldTypeXML) {
                return E_NOT_SUPPORTED;
            }
            // The lookup ignores case, so adding "Name" beside an existing "NAME" is refused.
            if (index >= 0) {
                return E_INVALID_ARGUMENT;
            }
            // The cached kinds are dropped before the change is tried. If it fails, the next row
            // simply has them read again.
            impl->store->rowFields.erase(&layer);
            return layer.CreateField(&definition) == OGRERR_NONE ? S_OK : E_GDAL_FAILURE;
        }
        if (index < 0) {
            return E_NOT_FOUND;
        }
        const OGRFieldDefn* current = layer.GetLayerDefn()->GetFieldDefn(index);
        // The type itself cannot be altered: asking for a double on an integer field gives
        // E_NOT_SUPPORTED. GUID and XML fields are OGR strings and fieldTypeOf calls them strings,
        // so those two kinds are let through on a string field.
        if (fieldTypeOf(*current) != field.type &&
            !(current->GetType() == OFTString && (field.type == fieldTypeGUID || field.type == fieldTypeXML))) {
            return E_NOT_SUPPORTED;
        }
        // Type and subtype are copied from the existing field, so that the definition handed over
        // differs from it in no storage type.
        definition.SetType(current->GetType());
        definition.SetSubType(current->GetSubType());
        if (!layer.TestCapability(OLCAlterFieldDefn)) {
            return E_NOT_SUPPORTED;
        }
        impl->store->rowFields.erase(&layer);
        // The flags limit the change to width and nullability. A different alias, or a name
        // written in another case, is not applied.
        const OGRErr error = layer.AlterFieldDefn(index, &definition, ALTER_WIDTH_PRECISION_FLAG | ALTER_NULLABLE_FLAG);
        return error == OGRERR_NONE ? S_OK : E_NOT_SUPPORTED;
    });
}

} // namespace

int Table::AddField(const FieldDef& field) {
    detail::FieldSpec spec;
    WString name, alias;
    field.GetName(name);
    field.GetAlias(alias);
    field.GetType(spec.type);
    field.GetLength(spec.length);
    field.GetIsNullable(spec.nullable);
    spec.name = toUtf8(name);
    spec.alias = toUtf8(alias);
    // The parsed overloads leave their checks to the parser; a FieldDef may have no name, so it is
    // checked here before the table is touched.
    if (spec.name.empty()) {
        return E_INVALID_ARGUMENT;
    }
    return addField(impl_.get(), spec, false);
}

int Table::AddField(const std::string& fieldDefinition) {
    detail::FieldSpec spec;
    // Parsing happens before withTable, so a malformed definition is reported even if the table is
    // closed, and the lock is not held meanwhile.
    if (const int parsed = detail::parseFieldDefinition(fieldDefinition, spec); parsed != S_OK) {
        return parsed;
    }
    return addField(impl_.get(), spec, false);
}

int Table::AlterField(const std::string& fieldDefinition) {
    detail::FieldSpec spec;
    if (const int parsed = detail::parseFieldDefinition(fieldDefinition, spec); parsed != S_OK) {
        return parsed;
    }
    // The name in the definition picks the field to alter; an unknown one gives E_NOT_FOUND.
    return addField(impl_.get(), spec, true);
}

int Table::DeleteField(const WString& name) {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer& layer) {
        // Only attribute fields can be found here, so the id column and the geometry field cannot
        // be deleted this way.
        const int index = layer.GetLayerDefn()->GetFieldIndex(toUtf8(name).c_str());
        if (index < 0) {
            return E_NOT_FOUND;
        }
        // The later fields move down by one. After deleting index 1 of four fields, the old index
        // 2 becomes 1, and a kept list would give it the kind of the deleted field.
        impl_->store->rowFields.erase(&layer);
        return layer.DeleteField(index) == OGRERR_NONE ? S_OK : E_GDAL_FAILURE;
    });
}

int Table::AddIndex(const std::string& indexDefinition) {
    detail::IndexSpec spec;
    if (const int parsed = detail::parseIndexDefinition(indexDefinition, spec); parsed != S_OK) {
        return parsed;
    }
    return withTable(impl_.get(), [&](GDALDataset& dataset, OGRLayer& layer) {
        if (layer.GetLayerDefn()->GetFieldIndex(spec.field.c_str()) < 0) {
            return E_NOT_FOUND;
        }
        // Names are letters, digits and underscores only (checked by the parser).
        const std::string sql = "CREATE INDEX " + spec.name + " ON " + layer.GetName() + "(" + spec.field + ")";
        // A null result is normal for a statement that returns no rows, so it says nothing about
        // success; that is read from GDAL's error state below. A result set that does come back
        // must be released.
        OGRLayer* result = dataset.ExecuteSQL(sql.c_str(), nullptr, nullptr);
        if (result != nullptr) {
            dataset.ReleaseResultSet(result);
        }
        return CPLGetLastErrorType() >= CE_Failure ? E_GDAL_FAILURE : S_OK;
    });
}

int Table::DeleteIndex(const WString&) {
    return E_NOT_SUPPORTED;
}

namespace {

// The table's number in the system catalogue, which names its files.
GIntBig tableNumber(GDALDataset& dataset, const char* name) {
    // The catalogue is read through a separate dataset, and the layer belongs to it, so `catalog`
    // is valid only as long as `reader` lives.
    std::unique_ptr<GDALDataset> reader = detail::openReader(dataset);
    OGRLayer* catalog = reader != nullptr ? reader->GetLayerByName("GDB_SystemCatalog") : nullptr;
    if (catalog == nullptr) {
        return -1;
    }
    GIntBig number = -1;
    while (OGRFeature* feature = catalog->GetNextFeature()) {
        const int field = feature->GetFieldIndex("Name");
        // The first match is kept, ignoring case. The loop still runs to the end, where each
        // feature is deleted because GetNextFeature hands it over to the caller.
        if (number < 0 && field >= 0 && EQUAL(feature->GetFieldAsString(field), name)) {
            number = feature->GetFID();
        }
        delete feature;
    }
    return number;
}

// Escapes text for use between XML tags; quotes stay as they are, so the result is not meant for
// attribute values. Each input character is looked at once, and the ampersands of the entities
// written here are not escaped again.
std::string xmlText(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace

int Table::GetIndexes(std::vector<std::string>& indexDefinitions) const {
    return withTable(impl_.get(), [&](GDALDataset& dataset, OGRLayer& layer) {
        const GIntBig number = tableNumber(dataset, layer.GetName());
        if (number < 0) {
            return E_NOT_FOUND;
        }
        // The table's number is written with at least eight hex digits: 10 gives
        // "a0000000a.gdbindexes". Even sixteen digits need only 29 bytes with the terminating
        // null.
        char file[32];
        std::snprintf(file, sizeof file, "a%08llx.gdbindexes", static_cast<unsigned long long>(number));
        const std::string path = std::string(dataset.GetDescription()) + "/" + file;
        // Read into a local list first, so that a failed read adds nothing to the caller's vector.
        std::vector<std::string> read;
        if (detail::readIndexFile(path, read) != S_OK) {
            return E_GDAL_FAILURE;
        }
        for (const std::string& entry : read) {
            // An entry is the index name, a tab and the field expression. Without a tab, find
            // gives npos and npos + 1 wraps to 0, so the whole entry then serves as both name and
            // field.
            const size_t tab = entry.find('\t');
            indexDefinitions.push_back("<Index><Name>" + xmlText(entry.substr(0, tab)) +
                                       "</Name><Fields><FieldArray><Field><Name>" + xmlText(entry.substr(tab + 1)) +
                                       "</Name></Field></FieldArray></Fields></Index>");
        }
        return S_OK;
    });
}

// This and the other subtype calls answer at once, without checking that the table is open, and
// leave output arguments untouched.
int Table::EnableSubtypes(const WString&, const std::string&) {
    return E_NOT_SUPPORTED;
}
int Table::DisableSubtypes() {
    return E_NOT_SUPPORTED;
}
int Table::GetDefaultSubtypeCode(int32_t&) const {
    return E_NOT_SUPPORTED;
}
int Table::SetDefaultSubtypeCode(int32_t) {
    return E_NOT_SUPPORTED;
}
int Table::CreateSubtype(const std::string&) {
    return E_NOT_SUPPORTED;
}
int Table::AlterSubtype(const std::string&) {
    return E_NOT_SUPPORTED;
}
int Table::DeleteSubtype(const WString&) {
    return E_NOT_SUPPORTED;
}

// Counts calls and makes no GDAL call, so only an invalid handle can make it fail. The counter is
// changed under the store's lock.
int Table::SetWriteLock() {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer&) {
        ++writeLocks_;
        return S_OK;
    });
}

int Table::FreeWriteLock() {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer&) {
        // Calls must balance: after two SetWriteLock calls two frees succeed, and a third gives
        // E_INVALID_ARGUMENT and leaves the count at 0.
        if (writeLocks_ == 0) {
            return E_INVALID_ARGUMENT;
        }
        --writeLocks_;
        return S_OK;
    });
}

// Records the mode under the lock and makes no call on the layer.
int Table::LoadOnlyMode(bool loadOnly) {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer&) {
        loadOnly_ = loadOnly;
        return S_OK;
    });
}

int Table::IsEditable(bool& editable) const {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer& layer) {
        // Both conditions must hold: the store was opened for update, and the layer itself accepts
        // rewriting of features.
        editable = impl_->store->update && layer.TestCapability(OLCSequentialWrite) != 0;
        return S_OK;
    });
}

int Table::GetRowCount(int32_t& count) const {
    return withTable(
        impl_.get(),
        [&](GDALDataset&, OGRLayer& layer) {
            // TRUE has OGR count the rows if no ready number exists. The filters were cleared by
            // withTable, so the result covers the whole table and not a running search.
            const GIntBig rows = layer.GetFeatureCount(TRUE);
            // A count above 2147483647 fails and is not cut to 32 bits; `count` keeps its former
            // value then.
            if (rows < 0 || rows > std::numeric_limits<int32_t>::max()) {
                return E_GDAL_FAILURE;
            }
            count = static_cast<int32_t>(rows);
            return S_OK;
        },
        TableAccess::ReadsTable);
}

int Table::GetExtent(Envelope& extent) const {
    return withTable(impl_.get(), [&](GDALDataset&, OGRLayer& layer) {
        if (layer.GetGeomType() == wkbNone) {
            return E_NOT_SUPPORTED;
        }
        OGREnvelope envelope;
        // OGR gives no extent for a layer without any shape. That is no error here: the caller
        // gets S_OK and a box turned inside out, with minimum 1 above maximum 0.
        if (layer.GetExtent(&envelope, TRUE) != OGRERR_NONE) {
            extent = Envelope{};
            extent.xMin = extent.yMin = 1.0;
            extent.xMax = extent.yMax = 0.0;
            return S_OK;
        }
        extent.xMin = envelope.MinX;
        extent.yMin = envelope.MinY;
        extent.xMax = envelope.MaxX;
        extent.yMax = envelope.MaxY;
        // OGREnvelope has only x and y, so the z range is set to 0 and does not describe the data.
        extent.zMin = extent.zMax = 0.0;
        return S_OK;
    });
}

namespace {

// Passes one named request on to detail::specialRequest under the lock; a false answer becomes
// E_GDAL_FAILURE.
int specialRequest(const Table::Impl* impl, const char* request, std::string& out) {
    return withTable(impl, [&](GDALDataset& dataset, OGRLayer& layer) {
        return detail::specialRequest(dataset, layer, request, out) ? S_OK : E_GDAL_FAILURE;
    });
}

} // namespace

int Table::GetDefinition(std::string& definition) const {
    return specialRequest(impl_.get(), "GetLayerDefinition", definition);
}

int Table::GetDocumentation(std::string& documentation) const {
    return specialRequest(impl_.get(), "GetLayerMetadata", documentation);
}

int Table::SetDocumentation(const std::string&) {
    return E_NOT_SUPPORTED;
}

// ---- EnumRows

EnumRows::EnumRows() = default;
EnumRows::~EnumRows() = default;

// Moves the caller's row to the next record. On any result other than S_OK the row holds no
// feature, so its getters answer E_INVALID_HANDLE and no old values can be mistaken for new ones.
int EnumRows::Next(Row& row) {
    detail::Cursor* cursor = cursor_.get();
    if (cursor == nullptr || cursor->store == nullptr) {
        row.impl_.reset();
        return E_INVALID_HANDLE;
    }
    // The row's former value goes; its inside is reused for the next one.
    if (row.impl_ != nullptr) {
        delete row.impl_->feature;
        row.impl_->feature = nullptr;
    }
    std::lock_guard lock(cursor->store->mutex);
    // Set at the end of the rows and also after a failed read. A failure is thus reported once,
    // and later calls give E_END_OF_ROWS without touching the layer.
    if (cursor->done) {
        return E_END_OF_ROWS;
    }
    if (cursor->store->dataset == nullptr || cursor->layer == nullptr) {
        return E_INVALID_HANDLE;
    }
    GdalCall call;
    // Puts this cursor's filters back if another cursor or a table call used the layer since. For
    // two scans in turn, the first resumes with "FID > 2" after having read ids 1 and 2. SQL
    // results have a layer of their own and need no claim.
    if (!cursor->sqlResult) {
        cursor->store->claimLayer(cursor->layer, cursor);
    }
    OGRFeature* feature = cursor->layer->GetNextFeature();
    if (feature == nullptr) {
        cursor->done = true;
        // OGR returns null both at the end and on an error; the error state tells them apart.
        return CPLGetLastErrorType() >= CE_Failure ? E_GDAL_FAILURE : E_END_OF_ROWS;
    }
    // Must be noted for each row, as apply builds the resume condition from it.
    cursor->lastFid = feature->GetFID();
    // Described once, at the first row, and shared by all later rows of the scan. For an SQL
    // result there is no stored definition to consult, so its kinds follow from the OGR types
    // alone.
    if (cursor->fields == nullptr) {
        cursor->fields = cursor->sqlResult ? describeFields(*cursor->layer->GetLayerDefn(), {})
                                           : tableRowFields(*cursor->store, *cursor->store->dataset, *cursor->layer);
    }
    if (row.impl_ == nullptr) {
        row.impl_ = std::make_unique<Row::Impl>();
    }
    if (row.impl_->store != cursor->store) {
        row.impl_->store = cursor->store;
    }
    // A null layer marks the row as not writable through a table, see checkRow.
    row.impl_->layer = cursor->sqlResult ? nullptr : cursor->layer;
    row.impl_->feature = feature;
    row.impl_->fields = cursor->fields;
    return S_OK;
}

// Lets go of the cursor, whose destructor unregisters it and frees the layer. Further calls give
// E_INVALID_HANDLE until a new search fills the object.
void EnumRows::Close() {
    cursor_.reset();
}

int EnumRows::GetFields(std::vector<FieldDef>& fields) const {
    detail::Cursor* cursor = cursor_.get();
    if (cursor == nullptr || cursor->store == nullptr) {
        return E_INVALID_HANDLE;
    }
    std::lock_guard lock(cursor->store->mutex);
    if (cursor->store->dataset == nullptr || cursor->layer == nullptr) {
        return E_INVALID_HANDLE;
    }
    GdalCall call;
    // The layer's definition does not depend on filters or position, so the layer is not claimed
    // here, and the call works before the first Next without disturbing another scan.
    OGRFeatureDefn* definition = cursor->layer->GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
        const OGRFieldDefn* field = definition->GetFieldDefn(i);
        // An exact comparison is enough: the ignored names were copied from the layer's own
        // definition, in its spelling.
        if (std::find(cursor->ignored.begin(), cursor->ignored.end(), std::string(field->GetNameRef())) ==
            cursor->ignored.end()) {
            fields.push_back(toFieldDef({field->GetNameRef(), field->GetAlternativeNameRef(), fieldTypeOf(*field),
                                         field->GetWidth(), field->IsNullable() != 0}));
        }
    }
    return S_OK;
}

int EnumRows::GetFieldInformation(FieldInfo& info) const {
    // Cleared first, because GetFields appends. After a failure the list is therefore empty.
    info.fields_.clear();
    return GetFields(info.fields_);
}

// ---- Row

Row::Row() = default;
// Defaulted here and not in the class, since destroying the unique_ptr needs the complete
// Row::Impl.
Row::~Row() = default;

namespace {

// Prefers the kinds recorded when the row was made, which know GUID, XML and global id fields, and
// falls back on the OGR type. The index must be a valid attribute index of the feature.
FieldType kindAt(const Row::Impl& impl, int index) {
    if (impl.fields != nullptr && static_cast<size_t>(index) < impl.fields->size()) {
        FieldType type = fieldTypeString;
        (*impl.fields)[static_cast<size_t>(index)].GetType(type);
        return type;
    }
    return fieldTypeOf(*impl.feature->GetFieldDefnRef(index));
}

// The index of the row's field of that name when its kind is one of `kinds`.
int typedField(const Row::Impl* impl, const WString& field, std::initializer_list<FieldType> kinds, int& index) {
    if (const int status = fieldIndex(impl, field, index); status != S_OK) {
        return status;
    }
    const FieldType kind = kindAt(*impl, index);
    // There is no conversion between kinds: GetInteger on a small integer field gives
    // E_WRONG_FIELD_TYPE, though the value would fit.
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end() ? S_OK : E_WRONG_FIELD_TYPE;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", braces optional on reading.
std::string guidText(const Guid& guid) {
    // 32 digits, 4 hyphens and 2 braces make 38 characters, plus the terminating null.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return text;
}

// Accepts 38 characters with both braces or 36 without; a single brace makes 37 and is refused.
// Upper and lower case digits are both taken. `guid` is written only on success.
bool parseGuid(std::string text, Guid& guid) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    // The length is tested first, which keeps the four hyphen positions inside the string.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return false;
    }
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            continue;
        }
        // The cast matters: passing a negative char to isxdigit is undefined behaviour.
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) {
            return false;
        }
        digits += text[i];
    }
    // `digits` now holds exactly 32 checked hex digits, so stoul finds a number in every slice and
    // cannot throw.
    const auto hex = [&](size_t at, size_t count) {
        return static_cast<uint32_t>(std::stoul(digits.substr(at, count), nullptr, 16));
    };
    Guid out;
    out.data1 = hex(0, 8);
    out.data2 = static_cast<uint16_t>(hex(8, 4));
    out.data3 = static_cast<uint16_t>(hex(12, 4));
    for (size_t i = 0; i < 8; ++i) {
        // The last eight bytes start at digit 16, two digits each: i = 0 reads digits 16 and 17, i
        // = 7 reads 30 and 31.
        out.data4[i] = static_cast<uint8_t>(hex(16 + 2 * i, 2));
    }
    guid = out;
    return true;
}

// Separates a field without a value (E_NOT_FOUND) from text that is not a GUID (E_GDAL_FAILURE).
int readGuid(const Row::Impl& impl, int index, Guid& value) {
    if (!impl.feature->IsFieldSetAndNotNull(index)) {
        return E_NOT_FOUND;
    }
    return parseGuid(impl.feature->GetFieldAsString(index), value) ? S_OK : E_GDAL_FAILURE;
}

// A typed getter or setter: runs body(feature, index) on the field when it is of one of the kinds.
template <class Impl, class F>
int onTypedField(Impl* impl, const WString& field, std::initializer_list<FieldType> kinds, F&& body) {
    // The body runs only after the handle, the name and the kind have passed, so it need not check
    // them. It returns nothing: once it has run, the status is S_OK.
    int index = -1;
    if (const int status = typedField(impl, field, kinds, index); status != S_OK) {
        return status;
    }
    body(*impl->feature, index);
    return S_OK;
}

} // namespace

int Row::GetOID(int32_t& oid) const {
    if (impl_ == nullptr || impl_->feature == nullptr) {
        return E_INVALID_HANDLE;
    }
    const GIntBig fid = impl_->feature->GetFID();
    // A row from CreateRowObject has no id until it is inserted. Ids above 2147483647 do not fit
    // the result and are reported in the same way, with `oid` unchanged.
    if (fid == OGRNullFID || fid > std::numeric_limits<int32_t>::max()) {
        return E_NOT_FOUND;
    }
    oid = static_cast<int32_t>(fid);
    return S_OK;
}

int Row::IsNull(const WString& field, bool& isNull) const {
    int index = -1;
    if (const int status = fieldIndex(impl_.get(), field, index); status != S_OK) {
        return status;
    }
    // A field never set counts as null as well, so the fields of a freshly created row are null.
    // The kind of the field does not matter here.
    isNull = !impl_->feature->IsFieldSetAndNotNull(index);
    return S_OK;
}

int Row::SetNull(const WString& field) {
    int index = -1;
    if (const int status = fieldIndex(impl_.get(), field, index); status != S_OK) {
        return status;
    }
    // Like the setters below, this changes only the feature in memory; the table sees it after
    // Insert or Update.
    impl_->feature->SetFieldNull(index);
    return S_OK;
}

// A null field gives S_OK with OGR's default, 0 for numbers and an empty text for strings, in this
// and the other plain getters. Callers that must tell null from 0 ask IsNull.
int Row::GetShort(const WString& field, int16_t& value) const {
    return onTypedField(impl_.get(), field, {fieldTypeSmallInteger},
                        [&](OGRFeature& f, int i) { value = static_cast<int16_t>(f.GetFieldAsInteger(i)); });
}

int Row::SetShort(const WString& field, int16_t value) {
    return onTypedField(impl_.get(), field, {fieldTypeSmallInteger},
                        [&](OGRFeature& f, int i) { f.SetField(i, static_cast<int>(value)); });
}

// fieldTypeOf counts 64-bit OGR fields as integers too; for those, OGR limits a value outside the
// 32-bit range to the nearest bound.
int Row::GetInteger(const WString& field, int32_t& value) const {
    return onTypedField(impl_.get(), field, {fieldTypeInteger},
                        [&](OGRFeature& f, int i) { value = f.GetFieldAsInteger(i); });
}

int Row::SetInteger(const WString& field, int32_t value) {
    return onTypedField(impl_.get(), field, {fieldTypeInteger}, [&](OGRFeature& f, int i) { f.SetField(i, value); });
}

int Row::GetFloat(const WString& field, float& value) const {
    return onTypedField(impl_.get(), field, {fieldTypeSingle},
                        [&](OGRFeature& f, int i) { value = static_cast<float>(f.GetFieldAsDouble(i)); });
}

int Row::SetFloat(const WString& field, float value) {
    return onTypedField(impl_.get(), field, {fieldTypeSingle},
                        [&](OGRFeature& f, int i) { f.SetField(i, static_cast<double>(value)); });
}

int Row::GetDouble(const WString& field, double& value) const {
    return onTypedField(impl_.get(), field, {fieldTypeDouble},
                        [&](OGRFeature& f, int i) { value = f.GetFieldAsDouble(i); });
}

int Row::SetDouble(const WString& field, double value) {
    return onTypedField(impl_.get(), field, {fieldTypeDouble}, [&](OGRFeature& f, int i) { f.SetField(i, value); });
}

// Takes only fields of the string kind. GUID and XML fields are refused, even where OGR holds them
// as strings, and have their own getters.
int Row::GetString(const WString& field, WString& value) const {
    return onTypedField(impl_.get(), field, {fieldTypeString},
                        [&](OGRFeature& f, int i) { value = toWide(f.GetFieldAsString(i)); });
}

int Row::SetString(const WString& field, const WString& value) {
    return onTypedField(impl_.get(), field, {fieldTypeString},
                        [&](OGRFeature& f, int i) { f.SetField(i, toUtf8(value).c_str()); });
}

// XML passes as a byte string in OGR's encoding, without the conversion to wide characters that
// GetString makes.
int Row::GetXML(const WString& field, std::string& value) const {
    return onTypedField(impl_.get(), field, {fieldTypeXML},
                        [&](OGRFeature& f, int i) { value = f.GetFieldAsString(i); });
}

int Row::SetXML(const WString& field, const std::string& value) {
    return onTypedField(impl_.get(), field, {fieldTypeXML},
                        [&](OGRFeature& f, int i) { f.SetField(i, value.c_str()); });
}

int Row::GetDate(const WString& field, std::tm& value) const {
    int index = -1;
    if (const int status = typedField(impl_.get(), field, {fieldTypeDate}, index); status != S_OK) {
        return status;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
    float second = 0.0F;
    // A null date is E_NOT_FOUND, unlike the numeric getters, because there is no neutral date to
    // return.
    if (!impl_->feature->IsFieldSetAndNotNull(index) ||
        impl_->feature->GetFieldAsDateTime(index, &year, &month, &day, &hour, &minute, &second, &zone) == FALSE) {
        return E_NOT_FOUND;
    }
    std::tm date{};
    // std::tm counts years from 1900 and months from 0, so 5 March 2024 becomes tm_year 124,
    // tm_mon 2 and tm_mday 5. The zone that OGR returns is not applied.
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    date.tm_min = minute;
    // Fractions are cut off, not rounded: 59.9 gives 59, so rounding cannot produce a 60.
    date.tm_sec = static_cast<int>(second);
    // timegm fills the day of week and of year (in UTC: no zone shift, no daylight saving).
    std::tm normalised = date;
    // Works on a copy because timegm may also rewrite the other fields, for instance turning
    // second 60 into the next minute. Only the two derived days are taken over.
    timegm(&normalised);
    date.tm_wday = normalised.tm_wday;
    date.tm_yday = normalised.tm_yday;
    date.tm_isdst = 0;
    value = date;
    return S_OK;
}

int Row::SetDate(const WString& field, const std::tm& value) {
    // OGR keeps the year in 16 bits; out-of-range fields are refused rather than stored as given.
    const bool valid = value.tm_year >= -1900 && value.tm_year <= 32767 - 1900 && value.tm_mon >= 0 &&
                       value.tm_mon <= 11 && value.tm_mday >= 1 && value.tm_mday <= 31 && value.tm_hour >= 0 &&
                       value.tm_hour <= 23 && value.tm_min >= 0 && value.tm_min <= 59 && value.tm_sec >= 0 &&
                       value.tm_sec <= 60;
    // The field is still checked for a bad date, so an unknown name or wrong kind is reported
    // first, as with the other setters.
    if (!valid) {
        int index = -1;
        const int status = typedField(impl_.get(), field, {fieldTypeDate}, index);
        return status != S_OK ? status : E_INVALID_ARGUMENT;
    }
    return onTypedField(impl_.get(), field, {fieldTypeDate}, [&](OGRFeature& f, int i) {
        // Undoes the offsets of std::tm: tm_year 124 and tm_mon 2 are stored as year 2024 and
        // month 3. The final 0 marks the time zone as unknown.
        f.SetField(i, value.tm_year + 1900, value.tm_mon + 1, value.tm_mday, value.tm_hour, value.tm_min,
                   static_cast<float>(value.tm_sec), 0);
    });
}

int Row::GetGUID(const WString& field, Guid& value) const {
    int index = -1;
    // Global ids have the same text form, so both kinds can be read by name.
    if (const int status = typedField(impl_.get(), field, {fieldTypeGUID, fieldTypeGlobalID}, index); status != S_OK) {
        return status;
    }
    return readGuid(*impl_, index, value);
}

int Row::SetGUID(const WString& field, const Guid& value) {
    return onTypedField(impl_.get(), field, {fieldTypeGUID, fieldTypeGlobalID},
                        [&](OGRFeature& f, int i) { f.SetField(i, guidText(value).c_str()); });
}

int Row::GetGlobalID(Guid& value) const {
    if (impl_ == nullptr || impl_->feature == nullptr) {
        return E_INVALID_HANDLE;
    }
    // Needs no field name: the first field of the global id kind is used. A table without one
    // gives E_NOT_FOUND, and so does a null value.
    for (int i = 0; i < impl_->feature->GetFieldCount(); ++i) {
        if (kindAt(*impl_, i) == fieldTypeGlobalID) {
            return readGuid(*impl_, i, value);
        }
    }
    return E_NOT_FOUND;
}

int Row::GetBinary(const WString& field, ByteArray& value) const {
    int index = -1;
    if (const int status = typedField(impl_.get(), field, {fieldTypeBlob}, index); status != S_OK) {
        return status;
    }
    int size = 0;
    const GByte* bytes =
        impl_->feature->IsFieldSetAndNotNull(index) ? impl_->feature->GetFieldAsBinary(index, &size) : nullptr;
    // Null and empty blobs both come back as length 0 with S_OK; IsNull tells them apart. The
    // buffer keeps its capacity for the next read.
    if (bytes == nullptr || size <= 0) {
        value.length = 0;
        return S_OK;
    }
    if (!value.Allocate(static_cast<uint64_t>(size))) {
        return E_OUT_OF_MEMORY;
    }
    // The bytes belong to the feature, which the next EnumRows::Next deletes, so they are copied.
    // The length is set last, after the allocation has succeeded.
    std::memcpy(value.bytes, bytes, static_cast<size_t>(size));
    value.length = static_cast<uint64_t>(size);
    return S_OK;
}

int Row::SetBinary(const WString& field, const ByteArray& value) {
    // OGR takes the size as an int, and a length beyond the capacity would make it read past the
    // end of the buffer.
    if (value.length > static_cast<uint64_t>(std::numeric_limits<int>::max()) || value.length > value.capacity) {
        return E_INVALID_ARGUMENT;
    }
    return onTypedField(impl_.get(), field, {fieldTypeBlob},
                        [&](OGRFeature& f, int i) { f.SetField(i, static_cast<int>(value.length), value.bytes); });
}

int Row::GetFields(std::vector<FieldDef>& fields) const {
    if (impl_ == nullptr || impl_->feature == nullptr) {
        return E_INVALID_HANDLE;
    }
    OGRFeatureDefn* definition = impl_->feature->GetDefnRef();
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
        const OGRFieldDefn* field = definition->GetFieldDefn(i);
        FieldDef out = toFieldDef({field->GetNameRef(), field->GetAlternativeNameRef(), fieldTypeOf(*field),
                                   field->GetWidth(), field->IsNullable() != 0});
        // Replaces the kind guessed from the OGR type by the recorded one, so a GUID field is
        // listed as such and matches what the typed getters accept.
        out.SetType(kindAt(*impl_, i));
        fields.push_back(std::move(out));
    }
    return S_OK;
}

int Row::GetFieldInformation(FieldInfo& info) const {
    info.fields_.clear();
    return GetFields(info.fields_);
}

namespace {

// The families of geometry a table's shape field takes.
int familyOf(OGRwkbGeometryType type) {
    // Flattening drops Z and M, so a 3D point counts as a point. Single and multi forms share a
    // number: a MultiLineString layer and a LineString are both 3 and fit together. 0 stands for
    // types not listed, such as wkbUnknown.
    switch (wkbFlatten(type)) {
    case wkbPoint:
        return 1;
    case wkbMultiPoint:
        return 2;
    case wkbLineString:
    case wkbMultiLineString:
    case wkbCircularString:
    case wkbCompoundCurve:
    case wkbMultiCurve:
        return 3;
    case wkbPolygon:
    case wkbMultiPolygon:
    case wkbCurvePolygon:
    case wkbMultiSurface:
        return 4;
    case wkbGeometryCollection:
    case wkbTIN:
    case wkbPolyhedralSurface:
    case wkbTriangle:
        return 5;
    default:
        return 0;
    }
}

} // namespace

int Row::GetGeometry(ShapeBuffer& shape) const {
    // Emptied before the checks, so a caller never finds the previous shape after a failure.
    shape.SetEmpty();
    if (impl_ == nullptr || impl_->feature == nullptr) {
        return E_INVALID_HANDLE;
    }
    if (impl_->feature->GetGeomFieldCount() == 0) {
        return E_NOT_FOUND;
    }
    return detail::ogrToShape(impl_->feature->GetGeometryRef(), shape);
}

int Row::SetGeometry(const ShapeBuffer& shape) {
    if (impl_ == nullptr || impl_->feature == nullptr) {
        return E_INVALID_HANDLE;
    }
    if (impl_->feature->GetGeomFieldCount() == 0) {
        return E_NOT_FOUND;
    }
    std::unique_ptr<OGRGeometry> geometry;
    // Converted before the row is touched; on a bad shape the row keeps its old geometry.
    if (const int status = detail::shapeToOgr(shape, geometry); status != S_OK) {
        return status;
    }
    const OGRwkbGeometryType layerType = impl_->feature->GetDefnRef()->GetGeomFieldDefn(0)->GetType();
    // A null geometry passes for any layer type and clears the shape. A layer of family 0 takes
    // every geometry; otherwise the families must match, so a polygon (4) is refused for a line
    // layer (3).
    if (geometry != nullptr && familyOf(layerType) != 0 &&
        familyOf(layerType) != familyOf(geometry->getGeometryType())) {
        return E_WRONG_FIELD_TYPE;
    }
    // The feature takes ownership of the geometry, hence release(); keeping it in the unique_ptr
    // would free it twice.
    impl_->feature->SetGeometryDirectly(geometry.release());
    return S_OK;
}

// ---- FieldInfo

int FieldInfo::GetFieldCount(int32_t& count) const {
    count = static_cast<int32_t>(fields_.size());
    return S_OK;
}

// Not an expression but statements: it may return from the calling method and otherwise declares
// `field` for the lines after it, so it stands once, at the start. With three fields, index 2
// passes, while 3 and -1 give E_INVALID_ARGUMENT.
#define KOVABASE_FIELD_AT(index)                                                                                       \
    if (index < 0 || static_cast<size_t>(index) >= fields_.size()) {                                                   \
        return E_INVALID_ARGUMENT;                                                                                     \
    }                                                                                                                  \
    const FieldDef& field = fields_[static_cast<size_t>(index)]

int FieldInfo::GetFieldName(int32_t index, WString& name) const {
    KOVABASE_FIELD_AT(index);
    return field.GetName(name);
}

int FieldInfo::GetFieldType(int32_t index, FieldType& type) const {
    KOVABASE_FIELD_AT(index);
    return field.GetType(type);
}

int FieldInfo::GetFieldLength(int32_t index, int32_t& length) const {
    KOVABASE_FIELD_AT(index);
    return field.GetLength(length);
}

int FieldInfo::GetFieldIsNullable(int32_t index, bool& nullable) const {
    KOVABASE_FIELD_AT(index);
    return field.GetIsNullable(nullable);
}

#undef KOVABASE_FIELD_AT

// ---- Buffers

namespace {

// Only ever grows: with capacity 100 a request for 40 keeps the buffer, and one for 200
// reallocates and keeps the old bytes. `length` is left alone, so the caller must set it after
// filling the buffer.
bool allocate(uint8_t*& bytes, uint64_t& capacity, uint64_t& length, uint64_t size) {
    if (size <= capacity) {
        return true;
    }
    // Matters where size_t is narrower than 64 bits; the cast below would otherwise cut the size
    // and allocate too little.
    if (size > std::numeric_limits<size_t>::max()) {
        return false;
    }
    // The result goes to a separate variable because on failure realloc returns null and leaves
    // the old block valid. The buffer and its capacity then stay as they were. A null `bytes`
    // makes this a first allocation.
    auto* grown = static_cast<uint8_t*>(std::realloc(bytes, static_cast<size_t>(size)));
    if (grown == nullptr) {
        return false;
    }
    bytes = grown;
    capacity = size;
    (void)length;
    return true;
}

} // namespace

ByteArray::ByteArray(uint64_t size) {
    // A constructor has no status to return, so failure is thrown here, while Allocate reports it
    // as false. Size 0 allocates nothing.
    if (size > 0 && !Allocate(size)) {
        throw std::bad_alloc();
    }
}

ByteArray::~ByteArray() {
    // The counterpart of realloc in allocate, so memory from new[] must not be put into `bytes`.
    // Freeing null does nothing.
    std::free(bytes);
}

bool ByteArray::Allocate(uint64_t size) {
    return allocate(bytes, capacity, length, size);
}

} // namespace KovabaseAPI
