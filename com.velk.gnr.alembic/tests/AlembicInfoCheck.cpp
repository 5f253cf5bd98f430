/*
 * Compares an encoder's self-description with a fixed table of expected options and collects the
 * differences as lines of text instead of stopping at the first. checkEncoderInfo starts with the
 * identity strings, the icon and the initial-shape attribute, then validates an empty option map
 * to obtain the defaults, and finally walks optionTable row by row through type, default and
 * annotations. An empty result means that everything matched. Only a failed validation ends the
 * check early, since the rows need the defaults.
 */
#include "AlembicInfoCheck.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrtest/PngIcon.h"

#include <cwchar>
#include <set>
#include <sstream>

namespace abctest {

namespace {

using P = gnr::Attributable;
// In the table each group name goes with one group order: 0 for general, 2 for geometry, 4 for
// texture and 5 for advanced settings.
const std::wstring GENERAL = L"General Settings";
const std::wstring GEOMETRY = L"Geometry Settings";
const std::wstring TEXTURE = L"Texture Settings";
const std::wstring ADVANCED = L"Advanced Settings";

// Cuts each wide character to a char, which keeps ASCII text such as the option keys intact; the
// result goes into messages and is not compared.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Collects every annotation of the key with that name, in order, so that callers can tell a
// missing one (size 0) from a doubled one (size 2). Null annotations are passed over.
std::vector<const gnr::Annotation*> annotations(const gnr::EncoderInfo& info, const std::wstring& key,
                                                const wchar_t* name) {
    std::vector<const gnr::Annotation*> result;
    for (std::size_t i = 0; i < info.getAnnotationCount(key.c_str()); ++i) {
        const gnr::Annotation* annotation = info.getAnnotation(key.c_str(), i);
        if (annotation != nullptr && std::wcscmp(annotation->getName(), name) == 0)
            result.push_back(annotation);
    }
    return result;
}

std::vector<std::wstring> annotationNames(const gnr::EncoderInfo& info, const std::wstring& key) {
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < info.getAnnotationCount(key.c_str()); ++i)
        names.emplace_back(info.getAnnotation(key.c_str(), i)->getName());
    return names;
}

// A finding when the two differ.
template <class T>
void expectEqual(std::vector<std::string>& findings, const std::string& what, const T& actual, const T& expected) {
    // Both arguments must deduce the same T, which is why callers cast enums to int and flags to
    // std::size_t.
    if (actual == expected)
        return;
    std::ostringstream text;
    text << what << " differs";
    // Numbers and wide strings are printed with both values; sets, vectors and option values only
    // say that they differ, so a wrong default reads "cellSize: default differs".
    if constexpr (std::is_arithmetic_v<T>)
        text << ": " << actual << " instead of " << expected;
    else if constexpr (std::is_same_v<T, std::wstring>)
        text << ": \"" << narrow(actual) << "\" instead of \"" << narrow(expected) << "\"";
    findings.push_back(text.str());
}

// A null pointer becomes the text "(null)", as building a std::wstring from null is undefined; a
// missing string thus shows up as a difference.
std::wstring text(const wchar_t* s) {
    return s == nullptr ? std::wstring(L"(null)") : std::wstring(s);
}

} // namespace

// The rows are built on the first call and live until the program ends, so the reference stays
// valid. They copy the group names above, which must be initialised by then: do not call this from
// the static initialisation of another file.
const std::vector<OptionRowExpectation>& optionTable() {
    // Fields are filled by position, so a value moved within a row lands in another field. An
    // empty range together with an empty enumerant list means that no @Range is expected. The
    // order of the rows does not matter, as options are looked up by key.
    static const std::vector<OptionRowExpectation> rows{
        {L"errorFallback",
         P::PT_BOOL,
         true,
         L"Error Fallback",
         L"Fall back to start shape geometry, if generation fails. Else, ignore failed start shapes.",
         1020,
         GENERAL,
         0,
         {},
         {},
         true,
         false},
        {L"applicationString",
         P::PT_STRING,
         std::wstring(),
         L"Application",
         L"Name and version of application.",
         0.103,
         GENERAL,
         0,
         {},
         {},
         true,
         false},
        {L"author", P::PT_STRING, std::wstring(), L"Author", L"Author of data.", 0.11, GENERAL, 0, {}, {}, true, false},
        {L"baseName",
         P::PT_STRING,
         std::wstring(L"base_name"),
         L"Base Name",
         L"The base name for all files.",
         1010,
         GENERAL,
         0,
         {},
         {},
         false,
         false},
        {L"cellSize",
         P::PT_INT,
         1000,
         L"Top Level Cell Size",
         L"Cell size (meters) of top level grid of shapes (0 = single cell).",
         1015,
         GENERAL,
         0,
         {0, 32768},
         {},
         false,
         false},
        {L"localOffset",
         P::PT_STRING,
         std::wstring(L"NONE"),
         L"Local Offset",
         L"Local (= per shape or model) offset for exported geometry.",
         7010,
         GEOMETRY,
         2,
         {},
         {L"NONE", L"MODEL_CENTROID", L"MODEL_CENTROID_BOTTOM", L"SHAPE_CENTROID", L"SHAPE_CENTROID_BOTTOM"},
         false,
         false},
        {L"globalOffset",
         P::PT_FLOAT_ARRAY,
         std::vector<double>{0, 0, 0},
         L"Global Offset",
         L"Global (= for all shapes/models) offset for exported geometry.",
         7020,
         GEOMETRY,
         2,
         {},
         {},
         false,
         true},
        {L"triangulateMeshes",
         P::PT_BOOL,
         false,
         L"Triangulate Meshes",
         L"Triangulate resulting meshes.",
         9070,
         GEOMETRY,
         2,
         {},
         {},
         false,
         false},
        {L"facesWithHoles",
         P::PT_STRING,
         std::wstring(L"TRIANGULATE_FACES_WITH_HOLES"),
         L"Faces With Holes",
         L"Specifies how faces with holes should be handled during the export.",
         9080,
         GEOMETRY,
         2,
         {},
         {L"TRIANGULATE_FACES_WITH_HOLES", L"DISCARD_HOLES", L"CONVERT_HOLES_TO_FACES"},
         false,
         false},
        {L"createTextureAtlases",
         P::PT_BOOL,
         false,
         L"Create Texture Atlases",
         L"Creates texture atlases which combine a set of textures into one, thus reducing the number of textures "
         L"and materials. All textures except COLORMAPs are removed.",
         4030,
         TEXTURE,
         4,
         {},
         {},
         false,
         false},
        {L"maxAtlasDim",
         P::PT_INT,
         11,
         L"Texture Atlas Max Dimension (2^n)",
         L"Specifies the maximal dimension of the texture atlases in power-of-2 pixels, e.g. 11 gives a 2048x2048 "
         L"Atlas.",
         4040,
         TEXTURE,
         4,
         {4, 16},
         {},
         false,
         false},
        {L"atlasAddWrapBorder",
         P::PT_BOOL,
         true,
         L"Texture Atlas Border",
         L"Add a border of clamped pixels to protect against wrap mode bleeding.",
         4060,
         TEXTURE,
         4,
         {},
         {},
         false,
         false},
        {L"shapeNameDelimiter",
         P::PT_STRING,
         std::wstring(L"_"),
         L"Shape Name Delimiter",
         L"Delimiting character for resolution of shape name clashes.",
         7060,
         ADVANCED,
         5,
         {},
         {},
         false,
         false},
        {L"existingFiles",
         P::PT_STRING,
         std::wstring(L"OVERWRITE"),
         L"Existing Files",
         L"Specifies how files should be written during the export run. The log file will be written anyways.",
         7100,
         ADVANCED,
         5,
         {},
         {L"OVERWRITE", L"SKIP"},
         false,
         false},
        {L"writeLog",
         P::PT_BOOL,
         false,
         L"Write Log",
         L"Write log file with statistics about this export session.",
         7005,
         ADVANCED,
         5,
         {},
         {},
         false,
         false},
    };
    return rows;
}

// Reads the value through the getter that fits the type the map reports, not the type the row
// expects. The four types handled are those of the table.
Value valueOf(const gnr::AttributeMap& map, const std::wstring& key) {
    std::size_t count = 0;
    switch (map.getType(key.c_str())) {
    case P::PT_BOOL:
        return map.getBool(key.c_str());
    case P::PT_INT:
        return map.getInt(key.c_str());
    case P::PT_STRING:
        return std::wstring(map.getString(key.c_str()));
    case P::PT_FLOAT_ARRAY: {
        const double* items = map.getFloatArray(key.c_str(), &count);
        return std::vector<double>(items, items + count);
    }
    default:
        // Matches no default in the table, so an unexpected type shows up as a difference instead
        // of stopping the check.
        return std::wstring(L"(other type)");
    }
}

std::vector<std::string> checkEncoderInfo(const gnr::EncoderInfo& info) {
    std::vector<std::string> findings;
    expectEqual(findings, "id", text(info.getID()), std::wstring(L"com.velk.gnr.codecs.AlembicEncoder"));
    expectEqual(findings, "name", text(info.getName()), std::wstring(L"ALEMBIC"));
    expectEqual(findings, "description", text(info.getDescription()),
                std::wstring(L"Encodes geometry into the alembic format."));
    expectEqual(findings, "extensions", text(info.getExtensions()), std::wstring(L".abc;"));
    expectEqual(findings, "content type", static_cast<int>(info.getType()), static_cast<int>(gnr::CT_GEOMETRY));

    std::size_t lines = 0;
    const char* const* icon = info.getIconLines(&lines);
    gnrtest::PngHeader header;
    // The tests run left to right: the line is read only when there is exactly one and the array
    // is not null, and the header is looked at only after it was read.
    if (lines != 1 || icon == nullptr || !gnrtest::readPngIcon(icon[0], header))
        findings.emplace_back("the icon is no PNG");
    else if (header.width != 64 || header.height != 64 || header.bitDepth != 8 ||
             header.colorType != PNG_COLOR_TYPE_RGBA)
        findings.emplace_back("the icon is no 64 x 64 RGBA image");

    std::size_t count = 0;
    const wchar_t* const* attributes = info.getInitialShapeAttributeKeys(&count);
    if (count != 1 || attributes == nullptr) {
        findings.push_back("initial-shape attributes: " + std::to_string(count));
    } else {
        const std::wstring key = attributes[0];
        expectEqual(findings, "initial-shape attribute", key, std::wstring(L"/enc/objectID"));
        expectEqual(findings, "its type", static_cast<int>(info.getOptionType(key.c_str())),
                    static_cast<int>(P::PT_STRING));
        expectEqual(findings, "its annotations", annotationNames(info, key),
                    std::vector<std::wstring>{L"@Description"});
        const auto description = annotations(info, key, L"@Description");
        // The index needs this guard; a missing or doubled description was already reported by the
        // comparison of the names above.
        if (description.size() == 1)
            expectEqual(findings, "its description", text(description[0]->getArgument(0)->getStr()),
                        std::wstring(L"The unique object ID of the initial shape. The format is client specific."));
    }

    const gnrtest::Owned<const gnr::AttributeMap> empty(
        gnrtest::Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    // Validating an empty map fills in the defaults that the rows are compared with. Without them
    // the loop below would have nothing to read, so the check ends here with what was found so
    // far.
    if (info.createValidatedOptionsAndStates(empty.get(), &validated) != gnr::STATUS_OK || validated == nullptr) {
        findings.emplace_back("the default options do not validate");
        return findings;
    }
    const gnrtest::Owned<const gnr::AttributeMap> defaults(validated);

    const wchar_t* const* keys = info.getDefaultOptionKeys(&count);
    std::set<std::wstring> expectedKeys;
    for (const OptionRowExpectation& row : optionTable())
        expectedKeys.insert(row.key);
    // As sets, the keys may come in any order; a key too many and a key too few both count as a
    // difference.
    expectEqual(findings, "option keys", std::set<std::wstring>(keys, keys + count), expectedKeys);

    for (const OptionRowExpectation& row : optionTable()) {
        const std::string k = narrow(row.key) + ": ";
        expectEqual(findings, k + "type", static_cast<int>(info.getOptionType(row.key.c_str())),
                    static_cast<int>(row.type));
        expectEqual(findings, k + "default type", static_cast<int>(defaults->getType(row.key.c_str())),
                    static_cast<int>(row.type));
        expectEqual(findings, k + "default", valueOf(*defaults, row.key), row.value);

        // Yields the first argument of the annotation when it is there exactly once with at least
        // one argument; otherwise it records a finding, also for a doubled one, and the null
        // result makes the caller skip the comparison.
        const auto one = [&](const wchar_t* name) -> const gnr::AnnotationArgument* {
            const auto found = annotations(info, row.key, name);
            if (found.size() != 1 || found[0]->getArgumentCount() == 0) {
                findings.push_back(k + narrow(name) + " missing");
                return nullptr;
            }
            return found[0]->getArgument(0);
        };
        if (const auto* label = one(L"@Label"))
            expectEqual(findings, k + "label", text(label->getStr()), row.label);
        if (const auto* description = one(L"@Description"))
            expectEqual(findings, k + "description", text(description->getStr()), row.description);
        if (const auto* order = one(L"@Order"))
            expectEqual(findings, k + "order", order->getFloat(), row.order); // the exact double
        const auto group = annotations(info, row.key, L"@Group");
        // The group carries two arguments, name and order: localOffset expects "Geometry Settings"
        // and 2. The count is checked before either is read.
        if (group.size() != 1 || group[0]->getArgumentCount() != 2) {
            findings.push_back(k + "@Group missing");
        } else {
            expectEqual(findings, k + "group", text(group[0]->getArgument(0)->getStr()), row.group);
            expectEqual(findings, k + "group order", group[0]->getArgument(1)->getFloat(), row.groupOrder);
        }

        std::vector<double> range;
        std::vector<std::wstring> enumerants;
        // One annotation name serves two purposes: float arguments are limits, others are
        // enumerants known by their key. For cellSize this gives the range {0, 32768} and no
        // enumerants, for existingFiles no range but OVERWRITE and SKIP.
        for (const gnr::Annotation* a : annotations(info, row.key, L"@Range"))
            for (std::size_t i = 0; i < a->getArgumentCount(); ++i) {
                const gnr::AnnotationArgument* arg = a->getArgument(i);
                if (arg->getType() == gnr::AAT_FLOAT)
                    range.push_back(arg->getFloat());
                else
                    enumerants.emplace_back(arg->getKey());
            }
        expectEqual(findings, k + "range", range, row.range);
        expectEqual(findings, k + "enumerants", enumerants, row.enumerants);
        // The flag turns into a count of 0 or 1, so a doubled annotation is a finding as well as a
        // missing one.
        expectEqual(findings, k + "hidden", annotations(info, row.key, L"@Hidden").size(), std::size_t(row.hidden));
        expectEqual(findings, k + "3D point", annotations(info, row.key, L"@Point3D").size(), std::size_t(row.point3d));
        for (const wchar_t* never : {L"@Mandatory", L"@PerLayer", L"@Point2D"})
            expectEqual(findings, k + narrow(never), annotations(info, row.key, never).size(), std::size_t(0));

        // Label, description, order, group, then the row's further annotation.
        std::vector<std::wstring> expectedNames{L"@Label", L"@Description", L"@Order", L"@Group"};
        // Limits and enumerants alike add a single @Range. Thus maxAtlasDim ends in @Range,
        // globalOffset in @Point3D and author in @Hidden, while baseName stops at @Group.
        if (!row.range.empty() || !row.enumerants.empty())
            expectedNames.emplace_back(L"@Range");
        if (row.point3d)
            expectedNames.emplace_back(L"@Point3D");
        if (row.hidden)
            expectedNames.emplace_back(L"@Hidden");
        // The whole sequence is compared, so an annotation of some other name is noticed here too.
        expectEqual(findings, k + "annotation order", annotationNames(info, row.key), expectedNames);
    }
    return findings;
}

} // namespace abctest
