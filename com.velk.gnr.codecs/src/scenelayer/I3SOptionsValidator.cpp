/*
 * Reads the incoming options into an I3SOptions, checks them and writes corrections to the
 * builder, while the incoming map stays unchanged. validate() settles the scene-wide values and
 * then calls validateLayerOptions(), which reads the same map again for the per-layer lists. The
 * lists go through adapters that read from the incoming map and write to the builder under their
 * row's key, so lengths are measured on what came in.
 */
#include "scenelayer/I3SOptionsValidator.h"

#include "common/EncoderOptions.h"
#include "scenelayer/I3SOptions.h"

#include "gnrx/OptionStates.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <memory>

namespace i3s {

namespace {

// The key must be in the table, because the result of the search is dereferenced directly.
const common::OptionRow& row(const wchar_t* key) {
    const auto rows = I3SOptions::rows();
    return *std::find_if(rows.begin(), rows.end(), [key](const common::OptionRow& r) { return r.key == key; });
}

} // namespace

std::vector<bool> BoolArrayOptionAdapter::getArray() const {
    std::vector<bool> values;
    common::readOption(mOptions, mRow, values);
    return values;
}

void BoolArrayOptionAdapter::setArray(const std::vector<bool>& values) {
    // A std::vector<bool> has no array of bool to point to, so the flags are copied into a real
    // one. At least one element is allocated, also for an empty list, whose length is still passed
    // as 0.
    const std::unique_ptr<bool[]> flags(new bool[std::max<std::size_t>(values.size(), 1)]);
    std::copy(values.begin(), values.end(), flags.get());
    mBuilder.setBoolArray(mRow.key.c_str(), flags.get(), values.size());
}

std::vector<std::wstring> StringArrayOptionAdapter::getArray() const {
    std::vector<std::wstring> values;
    common::readOption(mOptions, mRow, values);
    return values;
}

void StringArrayOptionAdapter::setArray(const std::vector<std::wstring>& values) {
    // These pointers borrow from `values`, which must not change before the builder call below.
    std::vector<const wchar_t*> pointers;
    pointers.reserve(values.size());
    for (const std::wstring& v : values)
        pointers.push_back(v.c_str());
    mBuilder.setStringArray(mRow.key.c_str(), pointers.data(), pointers.size());
}

bool isValidWkid(const std::wstring& text) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    // wcstoll reports overflow through errno but never clears it, so an older ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    const long long value = std::wcstoll(begin, &end, 10);
    // Refuses text without digits, overflow, trailing characters as in "4326x", and an embedded
    // null, where wcstoll stops although the string goes on.
    if (end == begin || errno == ERANGE || *end != L'\0' || end != begin + text.size())
        return false;
    return value != 0 && value >= -2147483647LL && value <= 2147483647LL;
}

void I3SOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                   gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                   std::shared_ptr<gnrx::OptionStates>& states) {
    const I3SOptions o = I3SOptions::read(options.get());
    builder->setString(L"sceneType", getSceneTypeEnum().getValueById(o.sceneType).c_str());
    builder->setString(L"existingFiles", common::getExistingFilesEnum().getValueById(o.existingFiles).c_str());
    if (!isValidWkid(o.sceneWkid))
        builder->setString(L"sceneWkid", L"32631");
    if (o.sceneAuth.size() != 4)
        builder->setString(L"sceneAuth", L"EPSG");
    validateLayerOptions(options.get(), *builder, states.get());
}

void I3SOptionsValidator::validateLayerOptions(const gnr::AttributeMap* options, gnr::AttributeMapBuilder& builder,
                                               gnrx::OptionStates* states) {
    const I3SOptions o = I3SOptions::read(options);
    const gnrx::StringEnum& granularity = getLayerFeatureGranularityEnum();
    {
        const std::vector<int> ids = layerGranularityIds(o.layerFeatureGranularity, 0);
        std::vector<std::wstring> texts;
        for (const int id : ids)
            texts.push_back(granularity.getValueById(id));
        StringArrayOptionAdapter(row(L"layerFeatureGranularity"), options, builder, L"").setArray(texts);
    }

    const bool layersUsed = !o.ignoreLayers;
    // The states are optional; without them only the builder is written.
    if (states != nullptr) {
        const auto state = layersUsed ? gnrx::OptionStates::DISABLED : gnrx::OptionStates::ENABLED;
        states->setState(L"backfaceCulling", state);
        states->setState(L"featureGranularity", state);
    }

    std::vector<std::unique_ptr<ArrayOptionAdapter>> adapters;
    adapters.push_back(std::make_unique<StringArrayOptionAdapter>(row(L"layerUID"), options, builder, L""));
    adapters.push_back(std::make_unique<StringArrayOptionAdapter>(row(L"layerName"), options, builder, L"Layer"));
    adapters.push_back(std::make_unique<BoolArrayOptionAdapter>(row(L"layerBackfaceCulling"), options, builder, false));
    adapters.push_back(std::make_unique<StringArrayOptionAdapter>(row(L"layerFeatureGranularity"), options, builder,
                                                                  granularity.getValueById(FEATURE_PER_SHAPE)));
    std::size_t target = 0;
    // Starting from 1 gives one layer even when the lists are all empty; lengths 2, 0, 3 and 1
    // give a target of 3. With layers ignored the target stays 0, which empties the lists.
    if (layersUsed) {
        target = 1;
        for (const auto& adapter : adapters)
            target = std::max(target, adapter->getLength());
    }
    for (const auto& adapter : adapters)
        adapter->resize(target);
}

} // namespace i3s
