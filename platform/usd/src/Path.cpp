/*
 * Builds, checks and takes apart scene paths such as "/A/B.size". The public text constructor
 * validates its input and throws on bad text, while the derived paths use the Checked constructor,
 * which takes the property position as given because their parts have already been checked.
 * mProperty holds the index of the dot in mText, or npos for a path without a property, and the
 * splitting functions rely on it.
 */
#include "usdl/Path.h"

#include "usdl/TextFormat.h"

#include <stdexcept>
#include <string_view>

namespace usdl {

namespace {

[[noreturn]] void illFormed(const std::string& text) {
    throw std::invalid_argument("ill-formed path: " + text);
}

// "/" followed by identifiers joined by "/".
bool isAbsolutePrimPath(std::string_view text) {
    if (text.size() < 2 || text.front() != '/')
        return false;
    // For "/A/" start ends up equal to size(), where substr still yields an empty element instead
    // of throwing, and isIdentifier decides on it.
    std::size_t start = 1;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const std::string_view element =
            text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!text::isIdentifier(element))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

} // namespace

// Empty text and "/" are accepted as they are. For "/A/B.size" dot is 4: "/A/B" is checked as a
// prim path and "size" as a property name. Without a dot, substr(0, npos) takes the whole text.
SdfPath::SdfPath(const std::string& text) : mText(text) {
    if (text.empty() || text == "/")
        return;
    const std::size_t dot = text.find('.');
    const std::string_view prim = std::string_view(text).substr(0, dot);
    if (!isAbsolutePrimPath(prim))
        illFormed(text);
    if (dot != std::string::npos) {
        if (!text::isPropertyName(std::string_view(text).substr(dot + 1)))
            illFormed(text);
        mProperty = dot;
    }
}

const SdfPath& SdfPath::AbsoluteRootPath() {
    static const SdfPath root("/");
    return root;
}

const SdfPath& SdfPath::EmptyPath() {
    static const SdfPath empty;
    return empty;
}

// Gives "size" for "/A/B.size" and "B" for "/A/B"; the empty path and the root have no name.
std::string SdfPath::GetName() const {
    if (IsEmpty() || IsAbsoluteRootPath())
        return {};
    if (IsPropertyPath())
        return mText.substr(mProperty + 1);
    return mText.substr(mText.rfind('/') + 1);
}

SdfPath SdfPath::GetPrimPath() const {
    if (!IsPropertyPath())
        return *this;
    return SdfPath(mText.substr(0, mProperty), std::string::npos, Checked{});
}

// Goes up one step: "/A/B.size" to "/A/B", then "/A", then "/", then the empty path.
SdfPath SdfPath::GetParentPath() const {
    if (IsEmpty() || IsAbsoluteRootPath())
        return {};
    if (IsPropertyPath())
        return GetPrimPath();
    const std::size_t slash = mText.rfind('/');
    // With the only slash at 0, substr would give empty text, so the root is returned explicitly.
    return slash == 0 ? AbsoluteRootPath() : SdfPath(mText.substr(0, slash), std::string::npos, Checked{});
}

SdfPath SdfPath::AppendChild(const TfToken& name) const {
    if (IsEmpty() || IsPropertyPath())
        throw std::invalid_argument("cannot append a child to the path " +
                                    (IsEmpty() ? std::string("(empty)") : mText));
    if (!text::isIdentifier(name.GetString()))
        throw std::invalid_argument("ill-formed prim name: " + name.GetString());
    // The root already ends in a slash; joining it like other paths would give "//A".
    return SdfPath(IsAbsoluteRootPath() ? "/" + name.GetString() : mText + "/" + name.GetString(), std::string::npos,
                   Checked{});
}

SdfPath SdfPath::AppendProperty(const TfToken& name) const {
    if (!IsPrimPath())
        throw std::invalid_argument("cannot append a property to the path " +
                                    (IsEmpty() ? std::string("(empty)") : mText));
    if (!text::isPropertyName(name.GetString()))
        throw std::invalid_argument("ill-formed property name: " + name.GetString());
    // The old length is exactly where the dot lands: "/A" has size 2, and in "/A.size" the dot is
    // at index 2.
    return SdfPath(mText + "." + name.GetString(), mText.size(), Checked{});
}

bool SdfPath::HasPrefix(const SdfPath& prefix) const {
    if (IsEmpty() || prefix.IsEmpty())
        return false;
    if (prefix.IsAbsoluteRootPath() || prefix == *this)
        return true;
    if (prefix.IsPropertyPath() || mText.size() <= prefix.mText.size() ||
        mText.compare(0, prefix.mText.size(), prefix.mText) != 0)
        return false;
    // A textual match must end at an element boundary: "/A" is a prefix of "/A/B" and "/A.size",
    // but not of "/AB". The size check above keeps this index in range.
    const char next = mText[prefix.mText.size()];
    return next == '/' || next == '.';
}

} // namespace usdl
