#pragma once

#include "scenelayer/Writer.h"

#include <string>

class JsonWriter;

namespace i3s {

// A member object that writes itself through the layer's writer.
class Serializable {
public:
    virtual void write(Writer& writer) = 0;
    virtual ~Serializable();

protected:
    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;
};

// A JSON document: serialized to compact text, then written under folder + file name. Members
// the document writes from inside serialize reach the writer before its own text.
class JsonElement : public Serializable {
public:
    // Serializes, then hands the text to Writer::writeText; a throwing serialize writes nothing.
    void write(Writer& writer) override;

    virtual void serialize(JsonWriter& json, Writer& writer, StatisticsList& statistics) = 0;
    // Relative to the writer's root, ending with "/".
    virtual std::wstring getFolder() const = 0;
    virtual std::wstring getFileName() const = 0;
};

} // namespace i3s
