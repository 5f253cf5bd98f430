#pragma once

// What the VOB tests share: the codecs tests' world (here with the VOB plug-in loaded too), a
// state read from options, meshes, materials and textures made by hand, the kit's read-back and
// the python3 check of every written file.

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "KitTestSupport.h"

#include "VOBEncoderState.h"
#include "VOBWriterSettings.h"

#include "vueexport/Reader.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vobtest {

namespace fs = std::filesystem;
using objtest::World;
using TexturePtr = std::shared_ptr<gnrx::Texture>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;
using MeshPtr = std::shared_ptr<gnrx::Mesh>;

inline const wchar_t* const VOB_ID = L"com.velk.gnr.codecs.VOBEncoder";

// A fresh state with the options' settings (defaults for null).
inline std::unique_ptr<VOBEncoderState> makeState(const gnr::AttributeMap* options = nullptr) {
    auto state = std::make_unique<VOBEncoderState>();
    prepareVOBWriter(options, *state);
    return state;
}

// A 2 x 2 RGB texture in memory named by the query, or with a file URI /textures/<name>.png.
inline TexturePtr texture(const std::wstring& name, std::uint8_t shade, bool file = false) {
    auto* pixels = new std::uint8_t[12];
    std::memset(pixels, shade, 12);
    gnrx::URIPtr uri = file ? gnrx::URIUtils::createFileURI(L"/textures/" + name)
                            : gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels, 12, L".raw"),
                                                       gnrx::URI::QUERY_TEXTURE_NAME, name);
    return gnrx::TextureBuilder().createTextureAndReset(uri, 2, 2, gnrx::Texture::RGB8, pixels);
}

// A texture without image data (not valid).
inline TexturePtr invalidTexture() {
    return gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(L"/none.png"), 0, 0,
                                                        gnrx::Texture::RGB8, nullptr);
}

// The triangles (3 indices each) over the vertices, one normal per vertex, the UVs (2 per vertex)
// as UV set 0 when given.
inline MeshPtr mesh(const std::wstring& name, const std::vector<double>& vertices, const std::vector<double>& normals,
                    const std::vector<std::uint32_t>& triangles, const std::vector<double>& uvs = {}) {
    gnrx::MeshBuilder b;
    b.setName(name);
    b.addVertexCoords(vertices);
    b.addNormalCoords(normals);
    if (!uvs.empty())
        b.addUVCoords(0, uvs);
    for (std::size_t f = 0; f + 3 <= triangles.size(); f += 3) {
        const std::vector<std::uint32_t> corners(triangles.begin() + static_cast<std::ptrdiff_t>(f),
                                                 triangles.begin() + static_cast<std::ptrdiff_t>(f + 3));
        std::vector<std::vector<std::uint32_t>> uvLists;
        if (!uvs.empty())
            uvLists.push_back(corners);
        b.addFace(corners, {}, 0, corners, uvLists);
    }
    return b.createSharedAndReset();
}

// Writes one object with the materials and one node per mesh through the kit into the file, and
// reads it back (the kit's reader; python3's check passes it too).
inline vxp::File writeAndRead(const fs::path& file, const std::vector<VXPMaterialHandle>& materials,
                              const std::vector<VXPMeshHandle>& meshes) {
    VXPObjectHandle object = VXPObjectCreateUTF16(L"o");
    for (VXPMaterialHandle m : materials)
        VXPObjectAddMaterial(object, m);
    for (VXPMeshHandle m : meshes) {
        VXPNodeHandle node = VXPNodeCreateUTF16(L"n");
        VXPNodeSetMesh(node, m);
        VXPNodeAddChild(object, node);
    }
    EXPECT_EQ(VXPWrite(file.string().c_str(), object), VXP_OK);
    VXPFreeAll();
    int status = 0;
    const std::string out = vxptest::checkWithPython({file}, status);
    EXPECT_EQ(status, 0) << out;
    return vxp::readFile(file);
}

// python3's check of the files: per file its meshes and faces, summed.
struct Recount {
    std::size_t files = 0, meshes = 0, faces = 0;
};
inline Recount recount(const std::vector<fs::path>& files) {
    Recount r;
    if (files.empty())
        return r;
    int status = 0;
    const std::string out = vxptest::checkWithPython(files, status);
    EXPECT_EQ(status, 0) << out;
    std::istringstream lines(out);
    std::string name;
    std::size_t meshes = 0, faces = 0;
    while (lines >> name >> meshes >> faces) {
        ++r.files;
        r.meshes += meshes;
        r.faces += faces;
    }
    EXPECT_EQ(r.files, files.size()) << out;
    return r;
}

// The .vob files of the folder, by name.
inline std::vector<fs::path> vobFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".vob")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<std::string> names(const std::vector<fs::path>& files) {
    std::vector<std::string> out;
    for (const auto& f : files)
        out.push_back(f.filename().string());
    return out;
}

} // namespace vobtest
