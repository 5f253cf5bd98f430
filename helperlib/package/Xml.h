#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

// libxml2 documents of the package side (information files, item descriptions, cache markers):
// read without network access, entity substitution or DTD loading, white space kept.
namespace helperlib::xml {

struct DocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TextFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

inline constexpr int READ_OPTIONS = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Null when the file does not load.
inline Document load(const std::string& path) {
    return Document(xmlReadFile(path.c_str(), nullptr, READ_OPTIONS));
}

inline Document parse(const char* bytes, int size) {
    return Document(xmlReadMemory(bytes, size, "noname.xml", nullptr, READ_OPTIONS));
}

// The value of a node as a DOM reads it: the text of a text, CDATA, comment or processing
// instruction node; false for other nodes (an element has none).
inline bool nodeValue(const xmlNode* node, std::string& value) {
    if (node == nullptr)
        return false;
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: {
        const std::unique_ptr<xmlChar, TextFree> text(xmlNodeGetContent(node));
        if (!text)
            return false;
        value = reinterpret_cast<const char*>(text.get());
        return true;
    }
    default:
        return false;
    }
}

} // namespace helperlib::xml
