// The USD layer's stage over a small layer set or package made from the input. An input that
// starts with "PK" is the package root.usdz; any other is cut at each NUL byte into root.usda,
// a.usda, sub/b.usda and c.usdz, which may name each other (and anything else). What must hold:
// the stage opens or refuses without crashing, hanging or reading outside its arrays, and every
// prim it composes answers the decoder's queries.
#include "FuzzSupport.h"

#include "usdl/PrimRange.h"
#include "usdl/Schemas.h"
#include "usdl/XformCache.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = gnrfuzz::bytes(data, size);
    const std::filesystem::path folder = gnrfuzz::scratchDirectory() / "set";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::path root;
    if (input.rfind("PK", 0) == 0) {
        root = folder / "root.usdz";
        writeFile(root, input);
    } else {
        static const char* const NAMES[] = {"root.usda", "a.usda", "sub/b.usda", "c.usdz"};
        std::size_t start = 0;
        for (const char* name : NAMES) {
            const std::size_t end = std::min(input.find('\0', start), input.size());
            writeFile(folder / name, start <= input.size() ? input.substr(start, end - start) : std::string());
            start = end + 1;
        }
        root = folder / "root.usda";
    }
    const usdl::UsdStageRefPtr stage = usdl::UsdStage::Open(root.string());
    if (stage == nullptr)
        return 0;
    usdl::UsdGeomXformCache transforms(usdl::UsdTimeCode::EarliestTime());
    usdl::UsdShadeMaterialBindingAPI::BindingsCache bindings;
    usdl::UsdShadeMaterialBindingAPI::CollectionQueryCache collections;
    for (const usdl::UsdPrim& prim : usdl::UsdPrimRange::Stage(stage, usdl::UsdTraverseInstanceProxies())) {
        transforms.GetLocalToWorldTransform(prim);
        prim.GetPrimStack();
        for (const usdl::UsdAttribute& attribute : prim.GetAttributes()) {
            usdl::VtValue value;
            attribute.Get(&value);
            std::vector<usdl::SdfPath> sources;
            attribute.GetConnections(&sources);
        }
        for (const usdl::UsdGeomPrimvar& primvar : usdl::UsdGeomPrimvarsAPI(prim).GetPrimvars()) {
            usdl::VtArray<std::int32_t> indices;
            primvar.GetIndices(&indices);
            primvar.GetElementSize();
        }
        const usdl::UsdShadeMaterial material =
            usdl::UsdShadeMaterialBindingAPI(prim).ComputeBoundMaterial(&bindings, &collections);
        if (material)
            material.ComputeSurfaceSource();
        usdl::UsdShadeMaterialBindingAPI(prim).GetMaterialBindSubsets();
    }
    return 0;
}
