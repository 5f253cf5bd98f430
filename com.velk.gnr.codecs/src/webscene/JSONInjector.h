#pragma once
// JSON members a caller adds to named sections of a web scene document: the option holds pairs of
// a section name and a JSON text; each text is parsed once and its root object's members are
// written into the section when the document encoder closes it.
#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>

class JsonWriter;

namespace gnr {
class AttributeMap;
}

// One parsed JSON text: the root value with the pool that owns what is below it, and the text of
// the last parse error (empty after a successful parse).
class InjectedDocument {
public:
    // False, with the reader's error text, when the text does not parse or its root is no object.
    bool parse(const std::string& text);
    const rapidjson::Document& root() const { return mDocument; }
    const std::string& getError() const { return mError; }
    std::size_t getErrorOffset() const { return mErrorOffset; }

private:
    rapidjson::Document mDocument;
    std::string mError;
    std::size_t mErrorOffset = 0;
};

class JSONInjector {
public:
    virtual ~JSONInjector() = default;

    // Reads the string array under `key` as (section, text) pairs. A missing or mistyped option, an
    // empty one or one of odd length injects nothing. A text that does not parse, or whose root is
    // not an object, logs the warning "parsing error(s) detected: <text>" and only its pair is
    // dropped; for a section given twice the last valid text wins.
    void parse(const gnr::AttributeMap& options, const std::wstring& key);

    // Writes the members kept for `section` into the object the writer has open, in the order of
    // their text; nothing when the section has none.
    void inject(JsonWriter& writer, const std::string& section) const;

    // The document kept for `section`, or null.
    const InjectedDocument* find(const std::string& section) const;

private:
    std::map<std::string, std::unique_ptr<InjectedDocument>> mSections;
};

// Writes `value` (null, bools, integers of their parsed kind, other numbers unrounded, strings,
// nested arrays and objects) through the writer.
void writeJsonValue(JsonWriter& writer, const rapidjson::Value& value);
