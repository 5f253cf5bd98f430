// vxp-dump FILE [--obj OUT.obj]: prints the container's tree and counts; with --obj also writes
// its meshes as Wavefront OBJ (positions, normals, UVs; one group per node) for viewing.
#include "vueexport/Reader.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <locale>
#include <string>

namespace {

int usage() {
    std::cerr << "usage: vxp-dump FILE [--obj OUT.obj]\n";
    return 2;
}

void printTree(const vxp::File& file) {
    std::size_t faces = 0;
    for (const vxp::Mesh& m : file.meshes)
        faces += m.faceCount;
    std::cout << "format " << file.format << " version " << file.version << "\n"
              << "object \"" << file.objectName << "\" unitToMeters " << file.unitToMeters << " keepYZ "
              << (file.keepYZ ? "true" : "false") << "\n"
              << "materials " << file.materials.size() << " nodes " << file.nodes.size() << " meshes "
              << file.meshes.size() << " faces " << faces << "\n";
    for (std::size_t i = 0; i < file.materials.size(); ++i) {
        const vxp::Material& m = file.materials[i];
        std::cout << "  material " << i << " \"" << m.name << "\" layers " << m.layers.size() << "\n";
        for (const vxp::Layer& l : m.layers)
            std::cout << "    layer type " << l.type << " \"" << l.texture << "\"\n";
    }
    for (const vxp::Node& n : file.nodes) {
        std::cout << "  node \"" << n.name << "\"";
        if (n.mesh) {
            const vxp::Mesh& m = file.meshes[*n.mesh];
            std::cout << " mesh " << *n.mesh << " vertices " << m.vertexCount << " faces " << m.faceCount
                      << " subMeshes " << m.subMeshes.size() << (m.hasUVCoords ? " uv" : "");
        }
        std::cout << "\n";
    }
}

// A node name as one OBJ word: white space and control characters become "_".
std::string groupName(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= ' ')
            c = '_';
    return name.empty() ? "_" : name;
}

bool writeOBJ(const vxp::File& file, const std::string& path) {
    std::ofstream out(path);
    out.imbue(std::locale::classic());
    out.precision(9);
    out << "# meshes of " << file.objectName << "\n";
    std::size_t base = 1;
    for (const vxp::Node& n : file.nodes) {
        if (!n.mesh)
            continue;
        const vxp::Mesh& m = file.meshes[*n.mesh];
        out << "g " << groupName(n.name) << "\n";
        for (std::size_t v = 0; v < m.vertexCount; ++v) {
            out << "v " << m.positions[3 * v] << ' ' << m.positions[3 * v + 1] << ' ' << m.positions[3 * v + 2] << "\n";
            out << "vn " << m.normals[3 * v] << ' ' << m.normals[3 * v + 1] << ' ' << m.normals[3 * v + 2] << "\n";
            if (m.hasUVCoords)
                out << "vt " << m.uvCoords[2 * v] << ' ' << m.uvCoords[2 * v + 1] << "\n";
        }
        for (std::size_t f = 0; f < m.faceCount; ++f) {
            out << "f";
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t i = base + m.indices[3 * f + c];
                out << ' ' << i << '/';
                if (m.hasUVCoords)
                    out << i;
                out << '/' << i;
            }
            out << "\n";
        }
        base += m.vertexCount;
    }
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4)
        return usage();
    if (argc == 4 && std::string(argv[2]) != "--obj")
        return usage();
    std::cout.imbue(std::locale::classic());
    try {
        const vxp::File file = vxp::readFile(argv[1]);
        for (const vxp::Mesh& m : file.meshes)
            for (const std::uint32_t i : m.indices)
                if (i >= m.vertexCount) {
                    std::cerr << "vxp-dump: index " << i << " beyond " << m.vertexCount << " vertices\n";
                    return 1;
                }
        printTree(file);
        if (argc == 4 && !writeOBJ(file, argv[3])) {
            std::cerr << "vxp-dump: cannot write " << argv[3] << "\n";
            return 1;
        }
    } catch (const vxp::ReadError& e) {
        std::cerr << "vxp-dump: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
