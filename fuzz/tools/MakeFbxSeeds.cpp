// Writes the FBX record seeds: small files of the record layer in every form, and the pair
// assimp exports from a small OBJ text (binary and text 7.5). The Blender-made fixtures of
// platform/fbx/tests/fixtures are copied beside them by hand.
//   gnr_fuzz_make_fbx_seeds <folder>
#include "fbxrec/RecordWriter.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace fbxrec;

namespace {

// Writes one hand-made record tree as binary FBX in two versions and as text, then adds the two
// files that assimp exports from a one-face OBJ. Each output is produced completely in memory and
// goes to disk through save(). The target folder must already exist, as nothing here creates it.
void save(const std::string& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Uses many value types, nested records and an empty one. The name "g\0\1Geometry" is given its
// length of 11 because a plain C string would end at the NUL. In PolygonVertexIndex the last
// corner of a polygon is stored as its bitwise complement, so -3 means corner 2 and ends the
// triangle.
std::vector<Record> smallSet() {
    return {Record("FBXHeaderExtension", {}, {Record("FBXVersion", {std::int32_t(7500)})}),
            Record("Objects", {},
                   {Record("Geometry", {std::int64_t(1), std::string("g\0\1Geometry", 11), "Mesh"},
                           {Record("Vertices", {std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}}),
                            Record("PolygonVertexIndex", {std::vector<std::int32_t>{0, 1, -3}}),
                            Record("Flags", {std::int16_t(3), true, 1.5f, std::vector<std::uint8_t>{1, 0},
                                             std::vector<std::int64_t>(40, 7), std::vector<float>{0.5f}})}),
                    Record("Video", {std::int64_t(2), "v", "Clip"},
                           {Record("Filename", {"C:\\tex\\a b.png"}), Record("RelativeFilename", {"a b.png"}),
                            Record("Content", {RawBytes{{0x89, 'P', 'N', 'G', 1, 2, 3}}})}),
                    Record("Empty")}),
            Record("Connections", {}, {Record("C", {"OO", std::int64_t(1), std::int64_t(0)})})};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const auto set = smallSet();
    // Binary FBX widens the offsets and counts in its record headers from 32 to 64 bits at version
    // 7500, so these two versions cover both layouts.
    for (std::uint32_t version : {7400u, 7500u}) {
        MemoryStream out;
        WriteOptions options;
        options.version = version;
        options.compressionThreshold = 64;
        writeBinary(out, set, options);
        save(dir + "/layer_" + std::to_string(version) + ".fbx", out.bytes().data(), out.bytes().size());
    }
    MemoryStream text;
    writeAscii(text, set);
    save(dir + "/layer_ascii.fbx", text.bytes().data(), text.bytes().size());

    const char* obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    Assimp::Importer importer;
    // The flags value 0 asks for no post-processing, so the quad is not triangulated. The "obj"
    // hint stands in for a file extension. The importer owns the scene and must outlive the
    // exports.
    const aiScene* scene = importer.ReadFileFromMemory(obj, std::strlen(obj), 0, "obj");
    if (!scene)
        return 1;
    for (const char* format : {"fbx", "fbxa"}) {
        Assimp::Exporter exporter;
        // The exporter owns the blob, so it is saved before the exporter goes out of scope.
        const aiExportDataBlob* blob = exporter.ExportToBlob(scene, format);
        if (!blob)
            return 1;
        save(dir + "/assimp_" + format + ".fbx", blob->data, blob->size);
    }
    return 0;
}
