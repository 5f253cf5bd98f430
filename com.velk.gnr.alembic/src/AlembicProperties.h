#pragma once

// Attribute maps, initial-shape data and shape reports as properties of the archive's compounds.
// Every property write goes through writeProperty: a property the archive refuses (a second key
// that legalizes to a name already there, a NUL in a string) is logged and skipped.

#include "abcw/Archive.h"

#include "gnr/AttributeMap.h"
#include "gnr/InitialShape.h"
#include "gnrx/Reports.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace alembic {

// Every character outside "_", a-z, A-Z and 0-9 becomes "_" (UTF-8 of the result).
std::string legalizePropertyName(std::wstring_view name);

// Logs the warning "catched exception while writing property %s: %s (prop will be ignored)".
void logSkippedProperty(const std::string& name, const char* what);

// Runs the write of the named property; a standard exception is logged and swallowed.
template <class Write> void writeProperty(const std::string& name, Write&& write) {
    try {
        write();
    } catch (const std::exception& e) {
        logSkippedProperty(name, e.what());
    }
}

// The properties of an attribute map, names legalized and values converted once, to be written
// into any number of compounds as writeAttributeMapProperties writes them.
class PreparedProperties {
public:
    PreparedProperties();
    PreparedProperties(const gnr::AttributeMap& map, const std::wstring& prefix, int mode);
    PreparedProperties(PreparedProperties&&) noexcept;
    PreparedProperties& operator=(PreparedProperties&&) noexcept;
    ~PreparedProperties();
    void write(abcw::Compound& compound) const;

private:
    struct Entry;
    std::vector<Entry> entries_;
};

// Prefix modes: 0 only keys with the prefix, written without it; 1 only keys without it, as they
// are. With an empty prefix every key is written. Keys in the map's order; values of the blind
// types are skipped.
void writeAttributeMapProperties(abcw::Compound& compound, const gnr::AttributeMap& map, const std::wstring& prefix,
                                 int mode);

// "qnObjectAttributes" (the "/enc/metaData/" keys and "qnOID") and "qnRuleAttributes" (seed,
// rule file, start rule and the keys without "/").
void writeInitialShapeProperties(abcw::Compound& compound, const gnr::InitialShape& initialShape);

// The compound "reports": string, then float, then bool reports. A string value of at least two
// characters ending in ";" is a list: bools when every element is "true" or "false", else doubles
// when every element starts with a number, else strings. Nothing without a report object.
void writeReportProperties(abcw::Compound& compound, const std::shared_ptr<gnrx::Reports>& reports);

// One array per report name over the N report objects (absent ones empty): doubles (0 where
// absent), then bools (false), then strings ("").
void writeMergedReportProperties(abcw::Compound& compound, const std::vector<std::shared_ptr<gnrx::Reports>>& reports);

} // namespace alembic
