/*
 * Supplies the keys, enumeration tables and read functions behind the COLLADA encoder's options.
 * Keys and tables are function-local statics, built on first call and returned by reference, so a
 * reference stays valid between calls.
 */
#include "collada/ColladaOptions.h"

#include "common/EncoderUtils.h"

#include <vector>

namespace collada {

const std::wstring& getColladaVersionKey() {
    static const std::wstring key = L"colladaVersion";
    return key;
}

const std::wstring& getReportModeKey() {
    static const std::wstring key = L"reportMode";
    return key;
}

const gnrx::StringEnum& getColladaVersionEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {COLLADA_1_4_1, L"COLLADA_1_4_1", L"COLLADA 1.4.1"},
        {COLLADA_1_5_0, L"COLLADA_1_5_0", L"COLLADA 1.5.0"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getReportModeEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {REPORTS_NONE, L"NONE", L"No SRL reports are exported."},
        {PROPAGATE_TO_LEAF, L"PROPAGATE_TO_LEAF",
         L"Create <extra> tags per node with depth-first-accumulated reports."},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

// Reads the whole option set for one field, so the result follows the same defaults as
// ColladaOptions::read; to get several options, call that once instead.
int getColladaVersionOption(const gnr::AttributeMap* options) {
    return ColladaOptions::read(options).colladaVersion;
}

int getReportModeOption(const gnr::AttributeMap* options) {
    return ColladaOptions::read(options).reportMode;
}

// These macros tell the included code which struct and which option table to work on, so both must
// be defined before the include.
#define GNR_OPTION_TABLE_STRUCT ColladaOptions
#define GNR_OPTION_TABLE_FILE "collada/ColladaOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace collada
