#include "KitTestSupport.h"

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vxptest {

VXPMeshHandle makeFan(std::uint32_t faces, bool withUVs, std::int32_t material) {
    const std::uint32_t n = faces + 2;
    VXPMeshHandle mesh = VXPMeshCreate(n, faces, withUVs, 0);
    float* positions = VXPMeshGetPositions(mesh);
    float* normals = VXPMeshGetNormals(mesh);
    for (std::uint32_t v = 0; v < n; ++v) {
        positions[3 * v] = static_cast<float>(v);
        positions[3 * v + 1] = static_cast<float>(v % 2);
        positions[3 * v + 2] = -0.5f * static_cast<float>(v);
        normals[3 * v] = 0.0f;
        normals[3 * v + 1] = 0.0f;
        normals[3 * v + 2] = 1.0f;
    }
    if (withUVs) {
        float* uv = VXPMeshGetUVCoords(mesh);
        for (std::uint32_t v = 0; v < n; ++v) {
            uv[2 * v] = static_cast<float>(v) / static_cast<float>(n);
            uv[2 * v + 1] = static_cast<float>(v % 2);
        }
    }
    std::uint32_t* indices = VXPMeshGetIndices(mesh);
    for (std::uint32_t f = 0; f < faces; ++f) {
        indices[3 * f] = 0;
        indices[3 * f + 1] = f + 1;
        indices[3 * f + 2] = f + 2;
    }
    VXPMeshAddSubMesh(mesh, 0, 3 * faces, 0, n, material);
    return mesh;
}

VXPObjectHandle makeScene(const wchar_t* name, std::uint32_t materials, const std::vector<std::uint32_t>& faces) {
    VXPObjectHandle object = VXPObjectCreateUTF16(name);
    VXPSetInternalUnitToMetersFactor(1.0f);
    VXPKeepYZAtImport(true);
    for (std::uint32_t m = 0; m < materials; ++m)
        VXPObjectAddMaterial(object, VXPMaterialCreateUTF16((L"m" + std::to_wstring(m)).c_str()));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        VXPNodeHandle node = VXPNodeCreateUTF16((L"n" + std::to_wstring(i)).c_str());
        const auto material = static_cast<std::int32_t>(materials == 0 ? 0 : i % materials);
        VXPNodeSetMesh(node, makeFan(faces[i], i % 2 == 0, material));
        VXPNodeAddChild(object, node);
    }
    return object;
}

std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string checkWithPython(const std::vector<std::filesystem::path>& files, int& status) {
    std::string command = "python3 '" GNR_VXP_CHECK "' '" GNR_VXP_SCHEMA "'";
    for (const std::filesystem::path& file : files)
        command += " '" + file.string() + "'";
    return run(command, status);
}

std::vector<std::string> listFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace vxptest
