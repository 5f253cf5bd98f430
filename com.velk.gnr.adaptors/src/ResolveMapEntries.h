#pragma once

#include "gnr/ResolveMap.h"

#include <optional>
#include <string>
#include <vector>

// The resolve-map document of an archive and the entries both resolve-map providers make.

// An item named ".ws/..." is keyed without its first three characters (the key keeps the "/").
std::wstring stripWorkspacePrefix(const std::wstring& name);

struct DocumentEntry {
    std::wstring key;  // from UTF-8, ill-formed bytes dropped
    std::string value; // UTF-8, as written in the document
};

// The `entry` children of the first top-level `resolvemap` element, in document order; entries
// without a key or a value attribute are skipped. No value when there is no such element (also
// when the text is not well-formed: the parser keeps nothing of a document it rejects).
std::optional<std::vector<DocumentEntry>> parseResolveMapDocument(const std::string& xml);

struct MapEntry {
    std::wstring key;
    std::wstring value; // the text of the item's URI
};

// A new map of the entries, added in order; `noExpansion` is the builder's expansion flag.
// `reset` makes the map with createResolveMapAndReset. Null when the builder gives none.
gnr::ResolveMap* buildResolveMap(const std::vector<MapEntry>& entries, bool noExpansion, bool reset = false);
