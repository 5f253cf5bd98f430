// Caller JSON for a web scene document: the input (read as UTF-8) as the text of one "root"
// pair, parsed by the injector and injected into an open object of the JSON writer. Must hold:
// the written text parses as one JSON object, and it is the bare object exactly when the input
// was refused or has no members.
#include "FuzzSupport.h"

#include "common/JsonWriter.h"
#include "webscene/JSONInjector.h"

#include "gnr/AttributeMapBuilder.h"

#include <rapidjson/document.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = gnrfuzz::text(data, size);
    gnr::AttributeMapBuilder* builder = gnr::AttributeMapBuilder::create();
    const wchar_t* entries[] = {L"root", text.c_str()};
    builder->setStringArray(L"injectJSON", entries, 2);
    const gnr::AttributeMap* options = builder->createAttributeMap();
    builder->destroy();

    JSONInjector injector;
    injector.parse(*options, L"injectJSON");
    options->destroy();
    JsonWriter writer;
    writer.StartObject();
    injector.inject(writer, "root");
    writer.EndObject();

    rapidjson::Document check;
    check.Parse<rapidjson::kParseIterativeFlag>(writer.getString(), writer.getSize());
    if (check.HasParseError() || !check.IsObject())
        gnrfuzz::fail("the injected section is not one JSON object");
    const InjectedDocument* kept = injector.find("root");
    const bool bare = writer.getSize() == 2 && std::memcmp(writer.getString(), "{}", 2) == 0;
    if (bare != (kept == nullptr || kept->root().MemberCount() == 0))
        gnrfuzz::fail("the injected members do not match the kept document");
    return 0;
}
