/*
 * Turns the rows of TextureOptions.def into code by including that table under different macros:
 * once for the key, label and description getters, once for a table of option rows and once for
 * the typed reader. The single-value readers look their row up by key in the same table, so they
 * work from the row the full reader uses. updateOptions serves the validators instead: it copies a
 * caller's values into a builder with light repairs and leaves range clamping to the readers. The
 * texts and the table are function-local statics, built on first use and constant afterwards.
 */
#include "common/raster/TextureEncoderOptions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace TextureEncoderOptions {

// Each include of the table, here and in the header, sets the same four row switches, so getters,
// fields, rows and reads cover the same options. A switch added for one include has to be added
// for the others too.
#define GNR_TEXTURE_OPTION(Name, key, type, defaultValue, order, group, label, description, ...)                       \
    const std::wstring& get##Name##Key() {                                                                             \
        static const std::wstring value(GNR_OPTION_KEY_TEXT(key));                                                     \
        return value;                                                                                                  \
    }                                                                                                                  \
    const std::wstring& get##Name##Label() {                                                                           \
        static const std::wstring value(label);                                                                        \
        return value;                                                                                                  \
    }                                                                                                                  \
    const std::wstring& get##Name##Description() {                                                                     \
        static const std::wstring value(description);                                                                  \
        return value;                                                                                                  \
    }
#define GNR_TEXTURE_COMMON_ROWS
#define GNR_TEXTURE_QUALITY_ROW
#define GNR_TEXTURE_JFIF_ROW
#define GNR_TEXTURE_COMPRESSION_ROW
#include "common/raster/TextureOptions.def"
#undef GNR_TEXTURE_OPTION

// The reference stays valid until the process ends, so it can be handed to updateOptions as the
// replacement for an empty name.
const std::wstring& getJPGDefaultTextureName() {
    static const std::wstring value(L"texture.jpg");
    return value;
}

const std::wstring& getPNGDefaultTextureName() {
    static const std::wstring value(L"texture.png");
    return value;
}

const std::wstring& getTIFFDefaultTextureName() {
    static const std::wstring value(L"texture.tif");
    return value;
}

const std::wstring& getRAWDefaultTextureName() {
    static const std::wstring value(L"texture.mem");
    return value;
}

std::span<const common::OptionRow> TextureOptions::rows() {
    using namespace common::opt;
    // Built once, on the first call; the returned span points into this vector, which is why it
    // must stay static and unmodified.
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#define GNR_TEXTURE_COMMON_ROWS
#define GNR_TEXTURE_QUALITY_ROW
#define GNR_TEXTURE_JFIF_ROW
#define GNR_TEXTURE_COMPRESSION_ROW
#include "common/raster/TextureOptions.def"
#undef GNR_OPTION
    };
    return table;
}

// Expands the same rows in the same order as rows(), so position n in one is position n in the
// other.
TextureOptions TextureOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = TextureOptions::rows();
    std::size_t index = 0;
    TextureOptions result;
#define GNR_OPTION GNR_OPTION_READ
#define GNR_TEXTURE_COMMON_ROWS
#define GNR_TEXTURE_QUALITY_ROW
#define GNR_TEXTURE_JFIF_ROW
#define GNR_TEXTURE_COMPRESSION_ROW
#include "common/raster/TextureOptions.def"
#undef GNR_OPTION
    return result;
}

namespace {

// The row of one key of the texture table.
const common::OptionRow& rowOf(const std::wstring& key) {
    // A linear search by key text, repeated on every call of the single-value readers below.
    for (const common::OptionRow& row : TextureOptions::rows())
        if (row.key == key)
            return row;
    return TextureOptions::rows().front(); // unreachable for the keys of the table
}

} // namespace

double getScalingFactor(const gnr::AttributeMap* options) {
    double value = 1.0;
    common::readOption(options, rowOf(getTextureScalingFactorKey()), value);
    return value;
}

std::wstring getTextureName(const gnr::AttributeMap* options) {
    std::wstring value;
    common::readOption(options, rowOf(getTextureNameKey()), value);
    return value;
}

bool getForceJFIFHeaders(const gnr::AttributeMap* options) {
    bool value = false;
    common::readOption(options, rowOf(getForceJFIFHeadersKey()), value);
    return value;
}

// The scaling test is exact: 0.999 already counts as a resize. A fixed size of (512, 0) does not
// count, because hasFixedSize needs both elements above 0.
bool keepsFullResolution(const gnr::AttributeMap* options) {
    const TextureOptions o = TextureOptions::read(options);
    return !o.textureBase64 && !o.hasFixedSize() && o.textureScalingFactor == 1.0 && o.textureMaxDimension == 0;
}

void updateOptions(const gnr::AttributeMap* options, gnr::AttributeMapBuilder& builder,
                   const std::wstring& defaultTextureName) {
    // Without caller options the builder keeps whatever it already holds.
    if (options == nullptr)
        return;
    // Compares the stored type first, so an absent key or one of another type is skipped and never
    // written to the builder.
    const auto holds = [&](const std::wstring& key, gnr::Attributable::PrimitiveType type) {
        return options->getType(key.c_str()) == type;
    };

    // A failed read or a null text is treated like an empty name, so the builder ends up with the
    // default name in all three cases.
    if (const std::wstring& key = getTextureNameKey(); holds(key, gnr::Attributable::PT_STRING)) {
        gnr::Status status = gnr::STATUS_OK;
        const wchar_t* text = options->getString(key.c_str(), &status);
        std::wstring name = status == gnr::STATUS_OK && text != nullptr ? text : L"";
        if (name.empty())
            name = defaultTextureName;
        builder.setString(key.c_str(), name.c_str());
    }
    // Not clamped here: a factor of 5 reaches the builder as 5 and becomes 1 only when the option
    // is read.
    if (const std::wstring& key = getTextureScalingFactorKey(); holds(key, gnr::Attributable::PT_FLOAT))
        builder.setFloat(key.c_str(), options->getFloat(key.c_str()));
    // Zero means no maximum, so -5 turns into "no limit" and not into an error.
    if (const std::wstring& key = getTextureMaxDimensionKey(); holds(key, gnr::Attributable::PT_INT))
        builder.setInt(key.c_str(), std::max(0, options->getInt(key.c_str())));
    // The builder receives exactly two elements whatever the caller stored: (512, -3) becomes
    // (512, 0), and a single 512 becomes (0, 0). Neither result counts as a fixed size later.
    if (const std::wstring& key = getTextureFixedDimensionsKey(); holds(key, gnr::Attributable::PT_INT_ARRAY)) {
        std::size_t count = 0;
        gnr::Status status = gnr::STATUS_OK;
        const std::int32_t* values = options->getIntArray(key.c_str(), &count, &status);
        std::int32_t size[2] = {0, 0};
        if (status == gnr::STATUS_OK && values != nullptr && count == 2) {
            size[0] = std::max(0, values[0]);
            size[1] = std::max(0, values[1]);
        }
        builder.setIntArray(key.c_str(), size, 2);
    }
}

} // namespace TextureEncoderOptions
