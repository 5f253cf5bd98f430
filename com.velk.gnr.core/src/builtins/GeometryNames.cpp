/*
 * Collects the mesh and material names of a geometry and turns such a list into an array for the
 * rules. Both collectors only read the geometry and give an empty list for null, which nameRow
 * maps to the shared empty array, so calls can be chained without a null test.
 */
#include "builtins/GeometryNames.h"

#include "material/MaterialAttributes.h"

#include "util/Geometry.h"
#include "util/Material.h"
#include "util/Mesh.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <memory>
#include <string>

namespace srb {

std::vector<GC::RuleString> meshNames(const util::Geometry* geometry) {
    std::vector<GC::RuleString> names;
    for (std::size_t i = 0; geometry != nullptr && i < geometry->getMeshCount(); ++i)
        names.push_back(std::make_shared<const std::wstring>(util::toUTF16FromUTF8(geometry->getMesh(i).name)));
    return names;
}

std::vector<GC::RuleString> materialNames(const util::Geometry* geometry) {
    std::vector<const util::Material*> seen;
    // Compares by value, not by address: equal materials on two meshes count once, so A, B, A
    // leaves A, B.
    const auto meet = [&](const util::Material& m) {
        if (std::none_of(seen.begin(), seen.end(), [&](const util::Material* s) { return *s == m; }))
            seen.push_back(&m);
    };
    for (std::size_t i = 0; geometry != nullptr && i < geometry->getMeshCount(); ++i) {
        const util::Mesh& mesh = geometry->getMesh(i);
        if (mesh.faceMaterials.empty()) {
            meet(mesh.material);
            continue;
        }
        for (std::size_t f = 0; f < mesh.faces.size(); ++f)
            meet(mesh.getFaceMaterial(f));
    }
    const std::uint64_t nameKey = core::builtinShaderKeyIndex()[21];
    std::vector<GC::RuleString> names;
    names.reserve(seen.size());
    for (const util::Material* m : seen) {
        // A material without a name still adds an empty text, which keeps one entry per distinct
        // material.
        const std::wstring* name = m->findString(nameKey);
        names.push_back(std::make_shared<const std::wstring>(name != nullptr ? *name : std::wstring()));
    }
    return names;
}

GC::StringArrayPtr nameRow(std::vector<GC::RuleString> names) {
    if (names.empty())
        return GC::emptyStringArray();
    return GC::makeArray<GC::RuleString>(std::move(names), 1);
}

} // namespace srb
