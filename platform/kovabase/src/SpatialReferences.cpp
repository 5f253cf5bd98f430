// The finders over PROJ's database.

#include "Gdal.h"

#include <proj.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace KovabaseAPI {

namespace {

struct ContextDeleter {
    void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
// Both finders declare their Context before their Object, so the object is destroyed first, while
// its context still exists.
struct ObjectDeleter {
    void operator()(PJ* object) const { proj_destroy(object); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Object = std::unique_ptr<PJ, ObjectDeleter>;

// PROJ returns null for a name, identifier or WKT it cannot supply; that becomes an empty string
// here.
WString text(const char* value) {
    return value == nullptr ? WString() : detail::toWide(value);
}

// Fills the record from a CRS; false for anything else.
bool describe(PJ_CONTEXT* context, PJ* crs, SpatialReferenceInfo& info) {
    // Accepts null, so the finders can pass a failed lookup straight in.
    if (crs == nullptr || proj_is_crs(crs) == 0) {
        return false;
    }
    const char* const options[] = {"MULTILINE=NO", nullptr};
    // PROJ owns this string and ties it to the CRS object, so it is converted below before the
    // caller releases that object.
    const char* wkt = proj_as_wkt(context, crs, PJ_WKT1_ESRI, options);
    const char* authority = proj_get_id_auth_name(crs, 0);
    const char* code = proj_get_id_code(crs, 0);
    SpatialReferenceInfo out;
    out.authName = text(authority);
    // A CRS without a code gets 0, as does a code with no leading digits; "4326" gives 4326.
    out.authSRID = code == nullptr ? 0 : static_cast<int32_t>(std::strtol(code, nullptr, 10));
    out.srText = text(wkt);
    out.srName = text(proj_get_name(crs));
    // Assigned only on success, so a failed lookup leaves the caller's record as it was.
    info = std::move(out);
    return true;
}

} // namespace

namespace SpatialReferences {

bool FindSpatialReferenceBySRID(int32_t srid, SpatialReferenceInfo& info) {
    const Context context(proj_context_create());
    if (context == nullptr || srid <= 0) {
        return false;
    }
    // A missing code is no error of the caller's: keep PROJ's message out of the log.
    proj_log_level(context.get(), PJ_LOG_NONE);
    const std::string code = std::to_string(srid);
    const Object crs(proj_create_from_database(context.get(), "EPSG", code.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    return describe(context.get(), crs.get(), info);
}

bool FindSpatialReferenceByName(const WString& name, SpatialReferenceInfo& info) {
    const Context context(proj_context_create());
    const std::string wanted = detail::toUtf8(name);
    // An embedded NUL would cut the name short at c_str(), and the search would run on the part
    // before it.
    if (context == nullptr || wanted.empty() || wanted.find('\0') != std::string::npos) {
        return false;
    }
    proj_log_level(context.get(), PJ_LOG_NONE);
    const PJ_TYPE types[] = {PJ_TYPE_GEOGRAPHIC_2D_CRS, PJ_TYPE_GEOGRAPHIC_3D_CRS, PJ_TYPE_PROJECTED_CRS,
                             PJ_TYPE_GEOCENTRIC_CRS,    PJ_TYPE_COMPOUND_CRS,      PJ_TYPE_VERTICAL_CRS};
    // The 0 asks for exact rather than approximate matching, and the 1 caps the list at one
    // result.
    PJ_OBJ_LIST* found = proj_create_from_name(context.get(), "EPSG", wanted.c_str(), types,
                                               sizeof types / sizeof types[0], 0, 1, nullptr);
    if (found == nullptr) {
        return false;
    }
    // The object fetched is separate from the list, so the list can go before it is described; an
    // empty list gives null and so false.
    const Object crs(proj_list_get_count(found) > 0 ? proj_list_get(context.get(), found, 0) : nullptr);
    proj_list_destroy(found);
    return describe(context.get(), crs.get(), info);
}

} // namespace SpatialReferences

} // namespace KovabaseAPI
