/*
 * Collects text and statistics from one serialize call, then hands both to the writer under a path
 * asked for afterwards.
 */
#include "scenelayer/JsonElement.h"

#include "common/JsonWriter.h"

namespace i3s {

Serializable::~Serializable() = default;

void JsonElement::write(Writer& writer) {
    JsonWriter json;
    StatisticsList statistics;
    serialize(json, writer, statistics);
    const std::string text(json.getString(), json.getSize());
    writer.writeText(getFolder() + getFileName(), text, statistics);
}

} // namespace i3s
