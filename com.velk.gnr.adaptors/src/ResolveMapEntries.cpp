/*
 * Turns a resolve-map document into key and value pairs, and finished entries into a
 * gnr::ResolveMap. Between the two steps the 7-Zip provider converts each document value to the
 * text of an item URI. Without a document it makes the entries from the item names, with
 * stripWorkspacePrefix applied to the keys.
 */
#include "ResolveMapEntries.h"

#include "AdaptorConstants.h"
#include "TextConversion.h"

#include "gnr/ResolveMapBuilder.h"

#include <tinyxml2.h>

#include <memory>

std::wstring stripWorkspacePrefix(const std::wstring& name) {
    if (name.starts_with(adaptors::WORKSPACE_PREFIX))
        return name.substr(3);
    return name;
}

std::optional<std::vector<DocumentEntry>> parseResolveMapDocument(const std::string& xml) {
    tinyxml2::XMLDocument document;
    document.Parse(xml.data(), xml.size()); // only the resulting tree matters
    const tinyxml2::XMLElement* root = document.FirstChildElement("resolvemap");
    // No value differs from an empty list: a resolvemap element without entries gives an empty
    // vector, from which the 7-Zip provider still builds a map.
    if (root == nullptr)
        return std::nullopt;
    std::vector<DocumentEntry> entries;
    for (const tinyxml2::XMLElement* entry = root->FirstChildElement("entry"); entry != nullptr;
         entry = entry->NextSiblingElement("entry")) {
        const char* key = entry->Attribute("key");
        const char* value = entry->Attribute("value");
        if (key == nullptr || value == nullptr)
            continue;
        entries.push_back({toUTF16FromUTF8(key), value});
    }
    return entries;
}

gnr::ResolveMap* buildResolveMap(const std::vector<MapEntry>& entries, bool noExpansion, bool reset) {
    const auto destroy = [](gnr::ResolveMapBuilder* b) {
        if (b != nullptr)
            b->destroy();
    };
    // Every way out frees the builder through its own destroy(), also when addEntry throws.
    std::unique_ptr<gnr::ResolveMapBuilder, decltype(destroy)> builder(gnr::ResolveMapBuilder::create(), destroy);
    if (!builder)
        return nullptr;
    for (const MapEntry& entry : entries)
        builder->addEntry(entry.key.c_str(), entry.value.c_str(), noExpansion); // its status is not needed
    const gnr::ResolveMap* map = reset ? builder->createResolveMapAndReset() : builder->createResolveMap();
    // The provider interface hands out maps as mutable objects; the caller only destroys them.
    return const_cast<gnr::ResolveMap*>(map);
}
