/*
 * Supplies the enumerations behind the option texts, turns per-layer lists into values of a wanted
 * length, and hands the option rows to the common default and annotation helpers. Defaults and
 * annotations each cover the tail of the one table that I3SOptions::rows() returns, so the order
 * of rows there decides which options they reach. The list readers return new vectors and leave
 * their input as it was.
 */
#include "scenelayer/I3SOptions.h"

#include "common/EncoderUtils.h"

#include <algorithm>
#include <vector>

namespace i3s {

const gnrx::StringEnum& getSceneTypeEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {SCENE_LOCAL, L"Local", L"Create a local scene"},
        {SCENE_GLOBAL, L"Global", L"Create a global scene"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

namespace {

const gnrx::StringEnum::PodItem GRANULARITY_ITEMS[] = {
    {FEATURE_PER_SHAPE, L"FEATURE_PER_SHAPE", L"One Feature Per Shape"},
    {FEATURE_PER_LEAF_SHAPE, L"FEATURE_PER_LEAF_SHAPE", L"One Feature Per Leaf Shape"},
};

// The rows from `key` on.
std::span<const common::OptionRow> rowsFrom(const wchar_t* key) {
    // A key that no row has gives an empty span, since the search then ends at rows.end().
    const std::span<const common::OptionRow> rows = I3SOptions::rows();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [key](const common::OptionRow& r) { return r.key == key; });
    return rows.subspan(static_cast<std::size_t>(found - rows.begin()));
}

} // namespace

const gnrx::StringEnum& getFeatureGranularityEnum() {
    static const gnrx::StringEnum value(GRANULARITY_ITEMS);
    return value;
}

const gnrx::StringEnum& getLayerFeatureGranularityEnum() {
    static const gnrx::StringEnum value(GRANULARITY_ITEMS);
    return value;
}

std::vector<int> layerGranularityIds(const std::vector<std::wstring>& texts, std::size_t count) {
    // One known text with count 3 gives its id followed by two zeros; three texts with count 2
    // lose the last.
    const std::size_t n = count == 0 ? texts.size() : count;
    std::vector<int> ids(n, FEATURE_PER_SHAPE);
    const gnrx::StringEnum& granularity = getLayerFeatureGranularityEnum();
    for (std::size_t i = 0; i < n && i < texts.size(); ++i)
        if (const int id = granularity.getIdByValue(texts[i]); id >= 0)
            ids[i] = id;
    return ids;
}

std::vector<bool> layerCullingFlags(const std::vector<bool>& flags, std::size_t count) {
    std::vector<bool> result = flags;
    // Flags {true} with count 3 become {true, false, false}.
    if (count != 0)
        result.resize(count, false);
    return result;
}

void setI3SEncoderDefaults(gnr::AttributeMapBuilder& options) {
    common::setDefaultOptions(options, rowsFrom(L"author"));
}

void annotateI3SEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator) {
    common::annotateOptions(annotator, rowsFrom(L"applicationString"));
}

#define GNR_OPTION_TABLE_STRUCT I3SOptions
#define GNR_OPTION_TABLE_FILE "scenelayer/I3SOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace i3s
