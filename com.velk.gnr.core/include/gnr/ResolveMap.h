#pragma once

#include "gnr/Attributable.h"
#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/Status.h"

#include <cstddef>

namespace gnr {

// Maps keys (names of rule files and assets inside a rule package) to URI texts. Every value is
// a string: getString gives the text of the key's URI, the other getters report 23. A map may
// sit on a downstream map that answers the keys it does not hold itself. Maps are immutable and
// may be read from any number of threads; they are released with destroy().
class GNR_API ResolveMap : public Attributable, public Object {
public:
    // Searches the keys of the map and its downstream maps (query language: terms separated by
    // blanks, "Field=value", wildcards "*" and "?", "$" for a regular expression). The matching
    // keys, sorted without regard to case and each followed by ";", are copied into `result` by
    // the buffer protocol (`resultSize` counts wide characters), except that a cut result still
    // reports status 0: compare the returned size with the one passed. An invalid pattern gives
    // status 1, an empty text and size 1. Returns `result`, or null on failure.
    virtual const wchar_t* searchKey(const wchar_t* projectName, const wchar_t* query, wchar_t* result,
                                     size_t* resultSize, Status* status = nullptr) const = 0;

protected:
    ResolveMap() = default;
    ResolveMap(const ResolveMap&) = default;
    ResolveMap& operator=(const ResolveMap&) = default;
    ~ResolveMap() override = default;
};

// The resolve map of a rule package (or another archive) that a resolve-map provider indexes.
// Status 16 for a text that is no valid URI, 18 when no provider handles the URI, 1 when the
// provider gives no map.
//
// With `unpackDirectory`, every entry is copied into a file under that directory and the map's
// values are the `file` URIs of those files. The files stay after the map is gone; a later run
// into the same directory overwrites files of the same path. Concurrent runs into one directory
// are not coordinated: give each concurrent caller a directory of its own.
GNR_API const ResolveMap* createResolveMap(const wchar_t* rpkURI, const wchar_t* unpackDirectory = nullptr,
                                           Status* status = nullptr);

} // namespace gnr
