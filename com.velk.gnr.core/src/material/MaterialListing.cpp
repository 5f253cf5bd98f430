/*
 * Turns a material into a flat list of texts in which each attribute name is followed by its
 * value. The public function at the end unwraps the core material and calls toSRLAttributes, which
 * picks either all listed attributes or only the explicitly set ones. formatSRLAttributes then
 * fetches the values in bulk and writes the pairs in a fixed order: floats, elements, strings,
 * textures and last the shader. Names and frequent values are passed as shared strings until the
 * final step copies them into plain ones.
 */
#include "material/MaterialListing.h"

#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"
#include "values/FloatText.h"

#include "gnrx/MaterialUtils.h"

#include "util/Material.h"

#include <stdexcept>

namespace core {

namespace {

// Lets callers work before the shared texts exist: a null pointer leads to a newly allocated
// string with the same content, so only the sharing is lost.
std::shared_ptr<const std::wstring> sharedOr(const std::shared_ptr<const std::wstring>& shared,
                                             std::wstring_view text) {
    // The shared texts exist once the built-in shader is defined.
    return shared != nullptr ? shared : std::make_shared<const std::wstring>(text);
}

std::shared_ptr<const std::wstring> stringText(const std::wstring& value) {
    if (value.empty())
        return sharedOr(materialAttributeLists().emptyText, L"");
    return std::make_shared<const std::wstring>(value);
}

} // namespace

// Zero and one use shared texts and skip the number formatting. Negative zero compares equal to
// 0.0 and so also becomes the zero text, while NaN equals neither constant and goes to the
// formatter.
std::shared_ptr<const std::wstring> materialValueText(double value) {
    const MaterialAttributeLists& lists = materialAttributeLists();
    if (value == 0.0)
        return sharedOr(lists.zeroText, L"0");
    if (value == 1.0)
        return sharedOr(lists.oneText, L"1");
    return GC::floatToSharedString(value);
}

} // namespace core

namespace util {

namespace {

// Keeps the order of the group, as do the elements below. The positions that getExplicitlySetKeys
// reports can therefore be used as subscripts into the same group.
std::vector<std::uint64_t> keysOf(const MaterialListing& group) {
    std::vector<std::uint64_t> keys;
    keys.reserve(group.size());
    for (const MaterialListingMember& m : group)
        keys.push_back(m.key);
    return keys;
}

std::vector<MaterialKeyElement> elementsOf(const MaterialListing& group) {
    std::vector<MaterialKeyElement> elements;
    elements.reserve(group.size());
    for (const MaterialListingMember& m : group)
        elements.push_back({m.key, m.element});
    return elements;
}

} // namespace

void Material::toSRLAttributes(bool onlySet, std::vector<std::shared_ptr<const std::wstring>>& out) const {
    const core::MaterialAttributeLists& lists = core::materialAttributeLists();
    const std::shared_ptr<const std::wstring> shaderName = core::sharedOr(lists.shaderText, L"shader");
    if (!onlySet) {
        formatSRLAttributes(lists.floats, lists.elements, lists.strings, lists.textures, shaderName, true, out);
        return;
    }
    std::vector<std::size_t> floatAt, elementAt, stringAt, textureAt;
    bool shaderSet = false;
    getExplicitlySetKeys(keysOf(lists.floats), elementsOf(lists.elements), keysOf(lists.strings),
                         elementsOf(lists.textures), floatAt, elementAt, stringAt, textureAt, shaderSet);
    // Maps positions back to listing members: positions 0 and 2 of a, b, c select a and c. The
    // positions must come from the same group that is passed in.
    const auto select = [](const MaterialListing& group, const std::vector<std::size_t>& positions) {
        MaterialListing selected;
        selected.reserve(positions.size());
        for (const std::size_t i : positions)
            selected.push_back(group[i]);
        return selected;
    };
    formatSRLAttributes(select(lists.floats, floatAt), select(lists.elements, elementAt),
                        select(lists.strings, stringAt), select(lists.textures, textureAt), shaderName, shaderSet, out);
}

void Material::formatSRLAttributes(const MaterialListing& floats, const MaterialListing& elements,
                                   const MaterialListing& strings, const MaterialListing& textures,
                                   const std::shared_ptr<const std::wstring>& shaderName, bool withShader,
                                   std::vector<std::shared_ptr<const std::wstring>>& out) const {
    std::vector<const double*> floatValues, elementValues;
    std::vector<std::wstring> stringValues, textureNames;
    std::wstring ownShaderName;
    // The results run parallel to the requests: entry i of each value list belongs to member i of
    // its group, and the loops below depend on that.
    getValues(keysOf(floats), elementsOf(elements), keysOf(strings), elementsOf(textures), floatValues, elementValues,
              stringValues, textureNames, ownShaderName);

    out.clear();
    // Two texts per attribute, plus two for the shader. Three floats, one element, two strings and
    // one texture with the shader need 2 * 7 + 2 = 16 slots.
    out.reserve(2 * (floats.size() + elements.size() + strings.size() + textures.size()) + (withShader ? 2 : 0));
    // A null pointer means that there is no value and is written as an empty text, which keeps it
    // distinct from a stored 0. The name is still written, so names and values keep alternating.
    const auto number = [](const double* value) {
        return value != nullptr ? core::materialValueText(*value) : core::stringText(std::wstring());
    };
    for (std::size_t i = 0; i < floats.size(); ++i) {
        out.push_back(floats[i].name);
        out.push_back(number(floatValues[i]));
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out.push_back(elements[i].name);
        out.push_back(number(elementValues[i]));
    }
    for (std::size_t i = 0; i < strings.size(); ++i) {
        out.push_back(strings[i].name);
        out.push_back(core::stringText(stringValues[i]));
    }
    for (std::size_t i = 0; i < textures.size(); ++i) {
        out.push_back(textures[i].name);
        out.push_back(core::stringText(textureNames[i]));
    }
    if (withShader) {
        out.push_back(shaderName);
        out.push_back(core::stringText(ownShaderName));
    }
}

} // namespace util

namespace gnrx::MaterialUtils {

// The cast is done on a pointer so that a foreign material raises invalid_argument with a clear
// message and not bad_cast.
std::vector<std::wstring> getMaterialAsSRLStrings(const Material& material, bool onlySet) {
    const auto* impl = dynamic_cast<const core::MaterialImpl*>(&material);
    if (impl == nullptr)
        throw std::invalid_argument("MaterialUtils::getMaterialAsSRLStrings: not a material of this runtime");
    std::vector<std::shared_ptr<const std::wstring>> pairs;
    impl->getCoreMaterial().toSRLAttributes(onlySet, pairs);
    std::vector<std::wstring> out;
    out.reserve(pairs.size());
    // The texts are copied, not moved, because they are const and may be shared with the attribute
    // lists.
    for (const auto& text : pairs)
        out.push_back(*text);
    return out;
}

} // namespace gnrx::MaterialUtils
