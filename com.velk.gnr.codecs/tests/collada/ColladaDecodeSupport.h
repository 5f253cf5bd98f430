#pragma once

// The COLLADA decoder tests' pieces: small documents written by hand and decodes of them.

#include "ObjExportSupport.h"
#include "collada/ColladaDecoder.h"
#include "obj/OBJDecodeSupport.h"

#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace colladadecodetest {

struct Asset {
    std::string upAxis = "Y_UP";
    std::string meter = "1";
};

inline std::string asset(const Asset& a = {}) {
    return "<asset><unit name=\"u\" meter=\"" + a.meter + "\"/><up_axis>" + a.upAxis + "</up_axis></asset>\n";
}

// A 1.4.1 document of the given libraries (text between the asset and the scene) whose scene
// instantiates visual scene "s".
inline std::string document(const std::string& libraries, const Asset& a = {}, const std::string& scene = "s") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n" +
           asset(a) + libraries + "<scene><instance_visual_scene url=\"#" + scene + "\"/></scene>\n</COLLADA>\n";
}

// A float source of the given id, values and stride (param names X Y Z or S T).
inline std::string source(const std::string& id, const std::vector<double>& values, int stride) {
    std::string text;
    for (double v : values)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    std::string params;
    const char* names = stride == 2 ? "ST" : "XYZ";
    for (int i = 0; i < stride; ++i)
        params += std::string("<param name=\"") + names[i] + "\" type=\"float\"/>";
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" + std::to_string(values.size()) +
           "\">" + text + "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
           std::to_string(values.size() / static_cast<std::size_t>(stride)) + "\" stride=\"" + std::to_string(stride) +
           "\">" + params + "</accessor></technique_common></source>\n";
}

// A geometry "id" with positions (and more sources) and the given primitives; its vertices are
// "id-v".
inline std::string geometry(const std::string& id, const std::vector<double>& positions, const std::string& primitives,
                            const std::string& moreSources = "") {
    return "<geometry id=\"" + id + "\" name=\"" + id + "\"><mesh>" + source(id + "-p", positions, 3) + moreSources +
           "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id + "-p\"/></vertices>" +
           primitives + "</mesh></geometry>\n";
}

inline std::string vertexInput(const std::string& id) {
    return "<input semantic=\"VERTEX\" source=\"#" + id + "-v\" offset=\"0\"/>";
}

// The unit square in z = 0 as positions.
inline const std::vector<double> SQUARE{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

inline std::string geometries(const std::string& body) {
    return "<library_geometries>" + body + "</library_geometries>\n";
}
inline std::string visualScene(const std::string& nodes, const std::string& id = "s") {
    return "<library_visual_scenes><visual_scene id=\"" + id + "\">" + nodes +
           "</visual_scene></library_visual_scenes>\n";
}
inline std::string node(const std::string& id, const std::string& body) {
    return "<node id=\"" + id + "\">" + body + "</node>";
}
inline std::string instanceGeometry(const std::string& id, const std::string& bindings = "") {
    if (bindings.empty())
        return "<instance_geometry url=\"#" + id + "\"/>";
    return "<instance_geometry url=\"#" + id + "\"><bind_material><technique_common>" + bindings +
           "</technique_common></bind_material></instance_geometry>";
}

// One triangle geometry "g" placed once by node "n".
inline std::string triangleDocument(const Asset& a = {}, const std::string& extra = "") {
    return document(geometries(geometry("g", {0, 0, 0, 1, 0, 0, 0, 1, 0},
                                        "<triangles count=\"1\">" + vertexInput("g") + "<p>0 1 2</p></triangles>")) +
                        visualScene(node("n", instanceGeometry("g") + extra)),
                    a);
}

using objdecodetest::Outcome;

inline Outcome decode(const std::string& text, const std::wstring& key = L"file:/nowhere/model.dae",
                      const gnr::ResolveMap* map = nullptr) {
    return objdecodetest::decodeText<ColladaDecoder>(text, key, map);
}

// Every vertex of every face of every mesh, in order.
inline std::vector<std::array<double, 3>> corners(const gnrx::Geometry& g) {
    std::vector<std::array<double, 3>> out;
    for (const auto& mesh : g.getMeshes()) {
        const std::vector<double>& v = mesh->getVertexCoords();
        for (std::size_t f = 0; f < mesh->getFaceCount(); ++f) {
            const std::uint32_t* idx = mesh->getFaceVertexIndices(f);
            for (std::size_t k = 0; k < mesh->getFaceVertexCount(f); ++k)
                out.push_back({v[3 * idx[k]], v[3 * idx[k] + 1], v[3 * idx[k] + 2]});
        }
    }
    return out;
}

inline std::vector<std::uint32_t> faceCounts(const gnrx::Mesh& mesh) {
    std::vector<std::uint32_t> counts;
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f)
        counts.push_back(static_cast<std::uint32_t>(mesh.getFaceVertexCount(f)));
    return counts;
}

} // namespace colladadecodetest
