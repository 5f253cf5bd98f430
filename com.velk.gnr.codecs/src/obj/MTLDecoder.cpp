/*
 * Turns the text of a material library into material objects. decode() reads the text token by
 * token, looks each keyword up in mKeywords and applies the statement to the builder opened by the
 * latest "newmtl". Texture statements go through readTexture(), which turns a failed lookup into a
 * warning, while a line without a file name ends the whole decode with an exception. Once the text
 * is used up, black colours under resolved textures are brightened, and only then are the finished
 * materials appended to the results.
 */
#include "obj/MTLDecoder.h"

#include "obj/OBJTextReader.h"

#include "common/AssetReferences.h"

#include "gnrx/DataBackend.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

using Statement = MTLDecoder::Statement;

const std::vector<double> WHITE{1.0, 1.0, 1.0};
constexpr std::string_view TRIM = "\n\r\t ";
// A component below this counts as black: 0.0005 does, 0.001 does not.
constexpr double DARKNESS = 0.001;

const wchar_t* colorKey(Statement s) {
    switch (s) {
    case Statement::DIFFUSE_COLOR:
        return L"diffuseColor";
    case Statement::AMBIENT_COLOR:
        return L"ambientColor";
    default:
        return L"specularColor";
    }
}

// The default stands for BUMP_MAP, the one texture statement left over, since decode() drops
// AMBIENT_MAP before it gets here.
const wchar_t* mapKey(Statement s) {
    switch (s) {
    case Statement::DIFFUSE_MAP:
        return L"diffuseMap";
    case Statement::SPECULAR_MAP:
        return L"specularMap";
    case Statement::OPACITY_MAP:
        return L"opacityMap";
    default:
        return L"bumpMap";
    }
}

// The file name of a texture statement's line, after the options it knows ("-s u v " for the
// maps, "-bm b " for bump), which are checked and dropped.
std::string_view textureFileName(std::string_view line, bool bump) {
    // Worked example: for " -s 2 3 wood.png" first is 1, the option moves pos to 4, the two
    // numbers move it to 6 and then 8, and the result is "wood.png". Blanks inside a name are
    // kept, as everything from pos up to last is returned.
    const std::size_t first = line.find_first_not_of(TRIM);
    const std::size_t last = line.find_last_not_of(TRIM);
    if (first == std::string_view::npos || first == last)
        throw std::runtime_error("parsing error: expected filename");
    std::size_t pos = first;
    // Takes one number that must be followed by a space and moves pos behind that space. The value
    // is parsed but not kept, so texture scaling has no effect on the material.
    const auto number = [&line, &pos](const char* missing) {
        const std::size_t space = line.find(' ', pos);
        if (space == std::string_view::npos)
            throw std::runtime_error(missing);
        obj::parseNumber(line.substr(pos, space - pos));
        pos = space + 1;
    };
    if (!bump && line.compare(pos, 2, "-s") == 0) {
        pos += 3;
        number("MTL parsing error: expected texture scaling factor u");
        number("MTL parsing error: expected texture scaling factor v");
    } else if (bump && line.compare(pos, 3, "-bm") == 0) {
        pos += 4;
        number("MTL parsing error: expected bump scaling factor");
    }
    // True when the options used up the line, as in "-s 2 3 " with no name behind it.
    if (pos > last)
        throw std::runtime_error("parsing error: expected filename");
    return line.substr(pos, last + 1 - pos);
}

void readTexture(gnrx::MaterialBuilder& builder, Statement s, std::string_view line, gnr::Cache* cache,
                 const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) {
    // Stands outside the try block on purpose of control flow: a missing file name or a bad option
    // number is an error in the library itself and leaves decode(), unlike a texture that cannot
    // be resolved.
    const std::wstring fileName = util::fromOSNarrow(std::string(textureFileName(line, s == Statement::BUMP_MAP)));
    std::wstring textureKey = fileName; // named so in a warning when it cannot be anchored
    try {
        textureKey = common::anchorAssetReference(resolveMap, key, fileName);
        // Has to come before resolveTexture(), so that an exception from this check means the
        // texture is not requested at all.
        common::requireInsidePackage(resolveMap, key, fileName, textureKey);
        const std::shared_ptr<gnrx::Texture> texture =
            gnrx::DataBackend::resolveTexture(cache, textureKey, resolveMap, &warnings);
        // Reached only when nothing above threw, so a failed texture leaves the map as it was. The
        // index is 0 throughout, so this decoder fills one entry per map.
        builder.setTextureArrayItem(mapKey(s), 0, texture, textureKey);
    } catch (const std::exception& e) {
        warnings +=
            L"Could not resolve texture '" + textureKey + L"' - error '" + util::fromOSNarrow(e.what()) + L"'.\n";
    } catch (...) {
        warnings += L"Could not resolve texture '" + textureKey + L"' - unspecified error.\n";
    }
}

// An empty colour counts as dark too, since all_of is true for no elements. One component at or
// above the limit is enough to keep the colour: 0 0 0.5 is not dark.
bool isDark(const std::vector<double>& color) {
    return std::all_of(color.begin(), color.end(), [](double c) { return c < DARKNESS; });
}

// A colour left black under a texture that resolved turns white, so the texture shows.
void brightenUnderTexture(gnrx::MaterialBuilder& builder, const wchar_t* map, const wchar_t* color) {
    // The builder's state is read back through a material built just for this test. The later
    // createShared() call in decode() picks up the change made here.
    const std::shared_ptr<gnrx::Material> material = builder.createShared();
    const auto& textures = material->getTextureArray(map);
    const bool textured =
        std::any_of(textures.begin(), textures.end(), [](const auto& t) { return t != nullptr && t->isValid(); });
    if (textured && isDark(material->getFloatArray(color)))
        builder.setFloatArray(color, WHITE);
}

bool isTexture(Statement s) {
    return s == Statement::DIFFUSE_MAP || s == Statement::SPECULAR_MAP || s == Statement::OPACITY_MAP ||
           s == Statement::BUMP_MAP;
}

} // namespace

// Lookup is case-sensitive and needs the whole word, so "kd" finds nothing. "Tr" and "d" share one
// statement and are handled alike.
MTLDecoder::MTLDecoder()
    : mKeywords{{"newmtl", Statement::NEW_MATERIAL}, {"Kd", Statement::DIFFUSE_COLOR},
                {"Ka", Statement::AMBIENT_COLOR},    {"Ks", Statement::SPECULAR_COLOR},
                {"Ns", Statement::SHININESS},        {"Tr", Statement::OPACITY},
                {"d", Statement::OPACITY},           {"map_Kd", Statement::DIFFUSE_MAP},
                {"map_Ks", Statement::SPECULAR_MAP}, {"map_d", Statement::OPACITY_MAP},
                {"bump", Statement::BUMP_MAP},       {"map_Ka", Statement::AMBIENT_MAP}} {}

MTLDecoder::~MTLDecoder() = default;

void MTLDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                        const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) {
    const std::string bytes = obj::readStreamBytes(stream);
    obj::TextCursor cursor(bytes);
    std::vector<std::unique_ptr<gnrx::MaterialBuilder>> builders;
    bool warnedBeforeFirst = false;

    while (cursor.good()) {
        const std::string_view token = cursor.token();
        // The empty test comes first because front() must not be called on an empty token.
        if (token.empty() || token.front() == '#' || token.front() == '$') {
            cursor.skipLine();
            continue;
        }
        const auto it = mKeywords.find(token);
        // map_Ka is known but has no effect, so it is passed over in the same way as an unknown
        // keyword.
        if (it == mKeywords.end() || it->second == Statement::AMBIENT_MAP) {
            cursor.skipRestOfTokenLine();
            continue;
        }
        const Statement s = it->second;
        if (s == Statement::NEW_MATERIAL) {
            // The name is the first word of the statement's own line; the rest of that line goes.
            const std::string_view line = cursor.restOfLine();
            // "newmtl steel plate" gives the name "steel". With no word on the line begin equals
            // end, and the material starts with an empty name.
            std::size_t begin = 0;
            while (begin < line.size() && obj::isClassicSpace(line[begin]))
                ++begin;
            std::size_t end = begin;
            while (end < line.size() && !obj::isClassicSpace(line[end]))
                ++end;
            builders.push_back(std::make_unique<gnrx::MaterialBuilder>());
            builders.back()->setString(L"name", obj::widenName(line.substr(begin, end - begin)));
            continue;
        }
        // Without this branch builders.back() below would be called on an empty vector. The flag
        // limits the warning to one per library, however many statements are ignored.
        if (builders.empty()) {
            // Nothing to act on: the statement's arguments go unread.
            if (isTexture(s))
                cursor.restOfLine();
            else
                cursor.logicalLine();
            if (!warnedBeforeFirst)
                warnings += L"MTL Decoder: ignoring statements before the first newmtl.\n";
            warnedBeforeFirst = true;
            continue;
        }
        gnrx::MaterialBuilder& builder = *builders.back();
        switch (s) {
        case Statement::DIFFUSE_COLOR:
        case Statement::AMBIENT_COLOR:
        case Statement::SPECULAR_COLOR: {
            std::vector<double> color(3);
            obj::parseNumbers(cursor.logicalLine(), 3, color.data());
            builder.setFloatArray(colorKey(s), color);
            break;
        }
        case Statement::SHININESS:
            builder.setFloat(L"shininess", obj::parseNumber(cursor.logicalLine()));
            break;
        case Statement::OPACITY: // Tr is the opacity itself, as d is
            builder.setFloat(L"opacity", obj::parseNumber(cursor.logicalLine()));
            break;
        // Only the four texture statements arrive here; NEW_MATERIAL and AMBIENT_MAP were dealt
        // with before the switch.
        default:
            readTexture(builder, s, cursor.restOfLine(), cache, key, resolveMap, warnings);
            break;
        }
    }

    // Waits until all statements are read, because a colour may follow its texture: "map_Kd" and
    // then "Kd 0 0 0" must still end up white.
    for (const auto& builder : builders) {
        brightenUnderTexture(*builder, L"diffuseMap", L"diffuseColor");
        brightenUnderTexture(*builder, L"specularMap", L"specularColor");
    }
    // Collected in a local list first, so that an exception from createShared() halfway through
    // leaves results unchanged.
    std::vector<std::shared_ptr<gnrx::Content>> materials;
    materials.reserve(builders.size());
    for (const auto& builder : builders)
        materials.push_back(builder->createShared());
    results.insert(results.end(), materials.begin(), materials.end());
}
