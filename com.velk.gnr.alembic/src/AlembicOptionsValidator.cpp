/*
 * Corrects encoder options by reading them into the typed struct, which applies defaults and
 * ranges, and merging the results back through the caller's builder. The given map itself is only
 * read. Option states follow two switches taken straight from that map: triangulation and atlas
 * creation.
 */
#include "AlembicOptionsValidator.h"

#include "AlembicOptions.h"

#include "common/EncoderInfos.h"
#include "common/EncoderOptions.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/OptionStates.h"

AlembicOptionsValidator::AlembicOptionsValidator() : mNamePreparator(std::make_unique<AlembicNamePreparator>()) {}

AlembicOptionsValidator::~AlembicOptionsValidator() = default;

void AlembicOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                       gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                       std::shared_ptr<gnrx::OptionStates>& states) {
    const gnr::AttributeMap* in = options.get();
    // The table's reader falls back and clamps as validation asks.
    const alembic::AlembicOptions read = alembic::AlembicOptions::read(in);

    // The corrected values replace the given ones whatever their type: a builder keeps the type a
    // key has unless a map's value replaces it.
    const common::OptionsBuilderPtr corrected = common::newOptionsBuilder();
    // Written even when the given value was already valid, so the builder ends up with the value
    // the reader settled on.
    corrected->setInt(alembic::CELL_SIZE_KEY.c_str(), read.cellSize);
    corrected->setString(common::getLocalOffsetKey().c_str(),
                         common::getOffsetEnum().getValueById(read.localOffset).c_str());
    corrected->setString(common::getFacesWithHolesKey().c_str(),
                         common::getFacesWithHolesNoPassEnum().getValueById(read.facesWithHoles).c_str());
    corrected->setString(common::getExistingFilesKey().c_str(),
                         common::getExistingFilesEnum().getValueById(read.existingFiles).c_str());

    // False for a null map, a missing key or a value that is not a bool; the type is checked
    // before getBool is called.
    const auto flag = [in](const std::wstring& key) {
        return in != nullptr && in->getType(key.c_str()) == gnr::Attributable::PT_BOOL && in->getBool(key.c_str());
    };
    const bool triangulate = flag(common::getTriangulateMeshesKey());
    // The states object is optional, but the builder is not: it is used below without a null test.
    // Triangulating disables the choice for faces with holes.
    if (states)
        states->setState(common::getFacesWithHolesKey(),
                         triangulate ? gnrx::OptionStates::DISABLED : gnrx::OptionStates::ENABLED);

    corrected->setInt(common::getMaxAtlasDimKey().c_str(), read.maxAtlasDim);
    const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> values(corrected->createAttributeMap());
    builder->updateFromAttributeMap(values.get(), true);

    // Both atlas settings share one state, enabled only while atlas creation is switched on.
    const gnrx::OptionStates::State atlas =
        flag(common::getCreateTextureAtlasesKey()) ? gnrx::OptionStates::ENABLED : gnrx::OptionStates::DISABLED;
    if (states) {
        states->setState(common::getMaxAtlasDimKey(), atlas);
        states->setState(common::getAtlasAddWrapBorderKey(), atlas);
    }
}
