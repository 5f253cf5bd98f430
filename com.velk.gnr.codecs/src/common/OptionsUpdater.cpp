#include "common/OptionsUpdater.h"

#include <utility>

namespace common {

OptionsUpdater::StringUpdate::StringUpdate(const OptionsUpdater& updater, std::wstring key, std::wstring& value)
    : mUpdater(updater), mKey(std::move(key)), mValue(value) {}

OptionsUpdater::StringUpdate::~StringUpdate() {
    if (mUpdater.mBuilder)
        mUpdater.mBuilder->setString(mKey.c_str(), mValue.c_str());
}

OptionsUpdater::OptionsUpdater(const gnr::AttributeMap* options, BuilderPtr& builder)
    : mOptions(options), mBuilder(builder) {}

OptionsUpdater::~OptionsUpdater() = default;

} // namespace common
