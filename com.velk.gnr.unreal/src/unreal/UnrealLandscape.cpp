// The landscape of a terrain initial shape: the host's heightmap file, scale and offset (in the
// scene's frame already: no axis exchange, no factor 100) and a landscape material made from the
// terrain's first material.
#include "unreal/UnrealEncoder.h"

#include "gnrx/Geometry.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace unreal {

namespace {

// The three values of the key when it holds exactly three, else (0, 0, 0).
std::array<float, 3> threeValues(const gnr::AttributeMap* attributes, const wchar_t* key) {
    std::size_t count = 0;
    const double* values = attributes != nullptr ? attributes->getFloatArray(key, &count) : nullptr;
    if (values == nullptr || count != 3)
        return {0.0f, 0.0f, 0.0f};
    return {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2])};
}

std::wstring scaleWarning(float sx, float sy, const std::wstring& terrain) {
    std::wostringstream text;
    text.imbue(std::locale::classic());
    text << L"Different landscape x- (" << sx << L") and y-scale (" << sy << L") for terrain \"" << terrain
         << L"\". This might lead to issues when using the landscape in Unreal. Consider exporting the terrain layer "
            L"with a uniform x- and y-scale and heightmap size.";
    return text.str();
}

} // namespace

TSharedPtr<IDatasmithLandscapeElement> UnrealEncoder::createLandscape(const gnrx::InitialShape& initialShape) {
    const FinalizedInstances instances = fetch(*mTerrainEncodePreparator, mTerrainPreparationFlags);
    const std::wstring terrain = initialShape.getName() != nullptr ? initialShape.getName() : L"";
    const std::shared_ptr<gnrx::Geometry> geometry = instances.empty() ? nullptr : instances.front().getGeometry();
    if (!geometry || geometry->getMeshes().empty() || !geometry->getMeshes().front()) {
        mWarnings.push_back(L"Terrain \"" + terrain + L"\" has no geometry; no landscape was exported.");
        return nullptr;
    }
    const std::shared_ptr<gnrx::Mesh>& mesh = geometry->getMeshes().front();

    const gnr::AttributeMap* attributes = initialShape.getAttributeMap();
    // The landscape material divides by the size: a missing value counts as 1.
    std::size_t sizeCount = 0;
    const double* size =
        attributes != nullptr ? attributes->getFloatArray(L"/enc/unrealTerrainSize", &sizeCount) : nullptr;
    if (size == nullptr)
        sizeCount = 0;
    const double sizeX = sizeCount > 0 ? size[0] : 1.0;
    const double sizeY = sizeCount > 1 ? size[1] : 1.0;
    const std::array<float, 3> offset = threeValues(attributes, L"/enc/landscapeOffset");
    const std::array<float, 3> scale = threeValues(attributes, L"/enc/landscapeScale");
    const wchar_t* heightmap = attributes != nullptr ? attributes->getString(L"/enc/heightmapPath") : nullptr;

    MaterialPtr material = mesh->getMaterials().empty() ? nullptr : mesh->getMaterials().front();
    if (!material)
        material = gnrx::MaterialBuilder().createShared();
    const std::wstring materialName = mMaterialExporter->exportLandscapeMaterial(material, sizeX, sizeY);

    std::wstring name = terrain;
    mNamePreparator->legalizeAndUniquify(name, NAME_KIND_ROOT_ACTOR, mLandscapeNamespace);
    // A landscape is an actor of the scene: unique among the buildings' actors too.
    mNamePreparator->uniquify(name, NAME_KIND_ROOT_ACTOR, mActorNamespace);

    const float sx = scale[0];
    const float sy = scale[1];
    if (std::fabs(sx - sy) > std::max(std::fabs(sx), std::fabs(sy)) * std::numeric_limits<float>::epsilon())
        mWarnings.push_back(scaleWarning(sx, sy, terrain));

    const TSharedRef<IDatasmithLandscapeElement> landscape = FDatasmithSceneFactory::CreateLandscape(name.c_str());
    if (heightmap != nullptr)
        landscape->SetHeightmap(heightmap);
    else
        mWarnings.push_back(L"Terrain \"" + terrain + L"\" has no heightmap path.");
    landscape->SetScale(scale[0], scale[1], scale[2]);
    landscape->SetTranslation(offset[0], offset[1], offset[2]);
    landscape->SetMaterial(materialName.c_str());
    return landscape;
}

} // namespace unreal
