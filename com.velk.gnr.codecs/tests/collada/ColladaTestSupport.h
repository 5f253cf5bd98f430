/*
 * Checks exported COLLADA text by running xmllint on it with local schema files, and turns
 * recorded entities into strings that tests can compare. A check goes from expectValidDocument to
 * schemas(), which prepares one SchemaSetup on first use, and then to validate, which writes the
 * document to disk and runs the command. The set-up reports missing schemas through a flag and a
 * reason, which must be looked at before validate is called. All validations share one folder and
 * one document file name, so they have to run one after another.
 */
#pragma once

// The COLLADA tests' shared pieces: the encoder id, the schema set-up that validates documents with
// xmllint (nothing fetched) and small readers of what the recording callbacks hold.

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "gnrtest/TempDir.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace colladatest {

using objtest::readFile;
using objtest::RecordingCallbacks;
namespace fs = std::filesystem;

inline constexpr const wchar_t* COLLADA_ID = L"com.velk.gnr.codecs.ColladaEncoder";

inline std::string utf8(const std::wstring& text) {
    return util::toUTF8FromUTF16(text);
}

inline std::vector<std::wstring> entityNames(const RecordingCallbacks& out) {
    std::vector<std::wstring> names;
    for (const auto& e : out.entities)
        names.push_back(e.name);
    return names;
}

// The document text with its time stamps masked.
inline std::string masked(std::string text) {
    for (const std::string tag : {"created", "modified"}) {
        const std::string open = "<" + tag + ">", close = "</" + tag + ">";
        // The position stays usable after a replacement because the search goes on one character
        // past the start of the opening tag, which is left unchanged. <created>abc</created>
        // becomes <created>T</created>, so two exports made at different times compare equal.
        for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            const std::size_t start = at + open.size();
            const std::size_t end = text.find(close, start);
            // An opening tag that is never closed ends the work on this tag name and leaves the
            // rest of the text as it is.
            if (end == std::string::npos)
                break;
            text.replace(start, end - start, "T");
        }
    }
    return text;
}

// --- xmllint against the schemas, nothing fetched ---

struct SchemaSetup {
    // Holds the patched schema, the stub, the catalog and the document under test, so it has to
    // live as long as validate may be called.
    gnrtest::TempDir dir;
    // Turns true only as the constructor's last step; an early return leaves it false with the
    // reason filled in.
    bool available = false;
    std::string why;

    SchemaSetup() {
        const fs::path schema14 = "/usr/lib/opencollada/collada_schema_1_4_1.xsd";
        const fs::path schema15 = "/usr/lib/opencollada/collada_schema_1_5.xsd";
        const fs::path xmlSchema = "/usr/lib/python3/dist-packages/collada/resources/xsd.xml";
        for (const fs::path& p : {schema14, schema15, xmlSchema})
            if (!fs::exists(p)) {
                why = p.string() + " is missing (scripts/install-deps)";
                return;
            }
        // MathML 2, which the 1.5 schema imports: a stub accepting any math content.
        std::ofstream(dir / "mathml2.xsd") << R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="http://www.w3.org/1998/Math/MathML" elementFormDefault="qualified">
  <xs:element name="math"><xs:complexType><xs:sequence><xs:any minOccurs="0" maxOccurs="unbounded" processContents="skip"/></xs:sequence><xs:anyAttribute processContents="skip"/></xs:complexType></xs:element>
</xs:schema>
)";
        // The shipped 1.5 schema derives its samplers by an empty restriction, which leaves them no
        // content: the copy extends instead.
        std::string text = readFile(schema15);
        const std::string restriction = "<xs:restriction base=\"fx_sampler_type\"/>";
        // The search resumes at the replaced position itself. This ends because the inserted text
        // does not contain the searched one.
        for (std::size_t at = text.find(restriction); at != std::string::npos; at = text.find(restriction, at))
            text.replace(at, restriction.size(), "<xs:extension base=\"fx_sampler_type\"/>");
        std::ofstream(dir / "collada_schema_1_5.xsd") << text;
        const std::string mathml = "http://www.w3.org/Math/XMLSchema/mathml2/mathml2.xsd";
        // Each address is entered both as a system id and as a URI name, so either kind of catalog
        // lookup leads to the local file. The command runs with --nonet, so an address without an
        // entry could not be loaded.
        std::ofstream(dir / "catalog.xml")
            << "<?xml version=\"1.0\"?>\n"
               "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
               "  <system systemId=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"file://"
            << xmlSchema.string()
            << "\"/>\n"
               "  <system systemId=\"http://www.w3.org/2001/xml.xsd\" uri=\"file://"
            << xmlSchema.string()
            << "\"/>\n"
               "  <uri name=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"file://"
            << xmlSchema.string()
            << "\"/>\n"
               "  <uri name=\"http://www.w3.org/2001/xml.xsd\" uri=\"file://"
            << xmlSchema.string()
            << "\"/>\n"
               "  <system systemId=\""
            << mathml << "\" uri=\"file://" << (dir / "mathml2.xsd").string()
            << "\"/>\n"
               "  <uri name=\""
            << mathml << "\" uri=\"file://" << (dir / "mathml2.xsd").string() << "\"/>\n</catalog>\n";
        available = true;
    }

    // xmllint's verdict and messages on the document.
    std::pair<bool, std::string> validate(const std::string& document, bool version15) const {
        const fs::path file = dir / "document.dae";
        std::ofstream(file, std::ios::binary) << document;
        // Version 1.4.1 is checked against the installed schema directly, version 1.5 against the
        // patched copy in the temporary folder.
        const fs::path schema =
            version15 ? dir / "collada_schema_1_5.xsd" : fs::path("/usr/lib/opencollada/collada_schema_1_4_1.xsd");
        // The catalog variable is set for this one command only. Since popen reads just standard
        // output, 2>&1 is what brings the error messages into the pipe; the quotes keep paths with
        // spaces whole.
        const std::string command = "XML_CATALOG_FILES='" + (dir / "catalog.xml").string() +
                                    "' xmllint --nonet --noout --schema '" + schema.string() + "' '" + file.string() +
                                    "' 2>&1";
        std::string messages;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return {false, "cannot run xmllint"};
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            messages += buffer;
        // The output has been read to its end before pclose waits for xmllint, so the process
        // cannot block on a full pipe. Exit status zero means the document is valid.
        return {pclose(pipe) == 0, messages};
    }
};

inline const SchemaSetup& schemas() {
    // Built on the first call and kept until the program ends, so the schemas are copied and
    // patched once for all the tests.
    static const SchemaSetup setup;
    return setup;
}

inline void expectValidDocument(const std::string& document, bool version15) {
    const SchemaSetup& s = schemas();
    // Fatal only for this function: it returns here, but the calling test goes on.
    ASSERT_TRUE(s.available) << s.why;
    const auto [valid, messages] = s.validate(document, version15);
    EXPECT_TRUE(valid) << messages << "\n" << document;
}

inline std::string blockText(const RecordingCallbacks::Entity& e) {
    return std::string(e.bytes.begin(), e.bytes.end());
}

} // namespace colladatest
