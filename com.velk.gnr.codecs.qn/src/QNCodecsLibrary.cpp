// The entry points of the application codecs: the six factories with their default options.
#include "QNEncoders.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionLibraryExports.h"

#include <cstdint>

namespace {

constexpr int VERSION_MAJOR = 2;
constexpr int VERSION_MINOR = 7;

const double ZERO_ORIGIN[3] = {0.0, 0.0, 0.0};
const std::int32_t ROOT_SHAPE_IDS[1] = {1};

// Builds one factory in a chain: defaults fills the option builder, the map made from it goes into
// the encoder info, the info into the factory and the factory to the manager. The builder and the
// info are raw pointers released through destroy(), so the catch blocks release them by hand
// before passing the exception on.
template <class Factory>
void registerFactory(gnrx::ExtensionManager& manager, const wchar_t* id, const wchar_t* name,
                     const wchar_t* description, gnr::ContentType type, void (*defaults)(gnr::AttributeMapBuilder&)) {
    gnrx::EncoderInfoBuilder infoBuilder;
    infoBuilder.setID(id);
    infoBuilder.setName(name);
    infoBuilder.setDescription(description);
    infoBuilder.setType(type);
    gnr::AttributeMapBuilder* options = gnr::AttributeMapBuilder::create();
    try {
        defaults(*options);
        infoBuilder.setDefaultOptions(options->createAttributeMap());
    } catch (...) {
        options->destroy();
        throw;
    }
    options->destroy();
    const gnr::EncoderInfo* info = infoBuilder.create();
    Factory* factory = nullptr;
    try {
        factory = new Factory(info);
    } catch (...) {
        // Until the factory exists, the info belongs to this function; afterwards the factory owns
        // it, so it is destroyed on this path only.
        info->destroy();
        throw;
    }
    manager.addFactory(factory);
}

// GeometryEncoder::encode fails unless the origin is set with three values. The zero origin meets
// that and leaves world coordinates as they are.
void geometryDefaults(gnr::AttributeMapBuilder& b) {
    b.setFloatArray(L"origin", ZERO_ORIGIN, 3);
}

void renderDefaults(gnr::AttributeMapBuilder& b) {
    b.setInt(L"errorHandling", 0);
    b.setFloatArray(L"origin", ZERO_ORIGIN, 3);
    b.setFloat(L"edgesSize", 0.05);
    b.setFloat(L"verticesSize", 0.15);
    // Null with count 0 sets the key to an empty array, so the option is present although it lists
    // nothing.
    b.setIntArray(L"editModels", nullptr, 0);
    b.setInt(L"maxNumberVerticesPreTransform", 48);
}

void shapeTreeDefaults(gnr::AttributeMapBuilder& b) {
    b.setFloatArray(L"origin", ZERO_ORIGIN, 3);
}

// The default is a list holding the single id 1, not an empty list.
void shapeAttributesDefaults(gnr::AttributeMapBuilder& b) {
    b.setIntArray(L"shapeIDs", ROOT_SHAPE_IDS, 1);
}

void shapeRenderDefaults(gnr::AttributeMapBuilder& b) {
    b.setInt(L"errorHandling", 0);
    b.setFloatArray(L"origin", ZERO_ORIGIN, 3);
    b.setFloat(L"pivotSize", 1.0);
    b.setFloat(L"scopeSize", 1.0);
    b.setFloat(L"trimPlanesSize", 1.0);
    b.setInt(L"maxNumberVerticesPreTransform", 48);
    b.setInt(L"matBitMask", 0);
    b.setIntArray(L"shapeIDs", ROOT_SHAPE_IDS, 1);
}

// The value is 2 here but 0 under the same key in the two render encoders, so these defaults
// cannot be merged.
void attributeUsageDefaults(gnr::AttributeMapBuilder& b) {
    b.setInt(L"errorHandling", 2);
}

} // namespace

// Adds the factories one after another; without a manager it does nothing. The content types given
// here are repeated by the getContentType overrides in QNEncoders.h, so both places must change
// together. If one registration throws, the factories added before it stay with the manager.
void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    if (manager == nullptr)
        return;
    registerFactory<qn::GeometryEncoderFactory>(
        *manager, L"com.velk.gnr.codecs.qn.GeometryEncoder", L"Quarnel Geometry Encoder",
        L"Encodes generated geometry to Java objects.", gnr::CT_GEOMETRY, geometryDefaults);
    registerFactory<qn::RenderEncoderFactory>(
        *manager, L"com.velk.gnr.codecs.qn.RenderEncoder", L"Quarnel Render Encoder",
        L"Encodes generated geometry to QN Renderer and Intersector.", gnr::CT_GEOMETRY, renderDefaults);
    registerFactory<qn::ShapeTreeEncoderFactory>(
        *manager, L"com.velk.gnr.codecs.qn.ShapeTreeEncoder", L"Quarnel ShapeTree Encoder",
        L"Encodes the structure and shape attributes of the generated shapeTree.", gnr::CT_SHAPETREE,
        shapeTreeDefaults);
    registerFactory<qn::ShapeAttributesEncoderFactory>(
        *manager, L"com.velk.gnr.codecs.qn.ShapeAttributesEncoder", L"Quarnel ShapeAttributes Encoder",
        L"Encodes the attributes of a selected set of shapes from a shapetree.", gnr::CT_UNDEFINED,
        shapeAttributesDefaults);
    registerFactory<qn::ShapeRenderEncoderFactory>(
        *manager, L"com.velk.gnr.codecs.qn.ShapeRenderEncoder", L"Quarnel Shape Render Encoder",
        L"Encodes the selected shapes to a render handle.", gnr::CT_UNDEFINED, shapeRenderDefaults);
    registerFactory<qn::AttributeUsageEncoderFactory>(
        *manager, L"com.velk.gnr.codecs.qn.AttributeUsageEncoder", L"Quarnel Attribute Usage Encoder",
        L"Encodes the attribute usage during generation of the ShapeTree.", gnr::CT_UNDEFINED, attributeUsageDefaults);
}

void unregisterExtensionFactories(gnrx::ExtensionManager* /*manager*/) {
    // The manager owns and deletes the factories.
}

// Both version functions return the constants at the top, so a new version is set there alone.
int getVersionMajor() {
    return VERSION_MAJOR;
}

int getVersionMinor() {
    return VERSION_MINOR;
}
