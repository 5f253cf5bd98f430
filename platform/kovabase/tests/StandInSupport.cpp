/*
 * Runs shell commands for the tests and builds their inputs: a geodatabase converted from a
 * GeoJSON file and an XML table definition. The fixture maker goes through run(), so the tool's
 * own text ends up in the assertion message when a conversion fails. The two string helpers
 * convert one code unit at a time and therefore hold for ASCII text only.
 */
#include "StandInSupport.h"

#include <gnrtest/Fixtures.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace kovabasetest {

// Standard error is folded into the captured text. The result is -1 when the pipe cannot be opened
// or a signal ended the command; a tool the shell cannot find gives 127.
int run(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 4096> buffer{};
    std::string text;
    size_t n = 0;
    // Read to the end before pclose: closing early could kill a command that is still writing and
    // change its status.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        text.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    if (output != nullptr) {
        *output = text;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void makeFixtureGeodatabase(const std::filesystem::path& gdb) {
    const auto fixture = gnrtest::fixturePath("platform/kovabase/tests/fixtures/points.geojson");
    std::string output;
    // A failed assertion returns from this helper only, and the calling test goes on.
    ASSERT_EQ(run("ogr2ogr -f OpenFileGDB '" + gdb.string() + "' '" + fixture.string() +
                      "' -nln points -lco FEATURE_DATASET=city",
                  &output),
              0)
        << output;
}

std::string tableDefinition(const std::string& name, bool shape) {
    auto field = [](const char* fieldName, const char* type, int length) {
        return std::string("<GPFieldInfoEx><Name>") + fieldName + "</Name><FieldType>" + type +
               "</FieldType><IsNullable>true</IsNullable><Length>" + std::to_string(length) +
               "</Length></GPFieldInfoEx>";
    };
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") +
                      (shape ? "DEFeatureClassInfo" : "DETableInfo") + "><Name>" + name + "</Name><GPFieldInfoExs>" +
                      field("small", "esriFieldTypeSmallInteger", 2) + field("whole", "esriFieldTypeInteger", 4) +
                      field("single", "esriFieldTypeSingle", 4) + field("real", "esriFieldTypeDouble", 8) +
                      field("label", "esriFieldTypeString", 40) + field("stamp", "esriFieldTypeDate", 8) +
                      field("data", "esriFieldTypeBlob", 0) + field("ident", "esriFieldTypeGUID", 38) +
                      field("global", "esriFieldTypeGlobalID", 38) + field("note", "esriFieldTypeXML", 0) +
                      "</GPFieldInfoExs>";
    if (shape) {
        // 4326 is the EPSG number of WGS 84.
        xml += "<ShapeType>esriGeometryPoint</ShapeType><SpatialReference><WKID>4326</WKID></SpatialReference>";
    }
    return xml + (shape ? "</DEFeatureClassInfo>" : "</DETableInfo>");
}

std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t ch : text) {
        // The cast keeps the low byte, so a character above 0xFF would lose its upper half.
        out += static_cast<char>(ch);
    }
    return out;
}

} // namespace kovabasetest
