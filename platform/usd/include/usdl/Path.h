#pragma once

// A path of a layer: the absolute root "/", an absolute prim path ("/a/b", each element an
// identifier) or a property path (a prim path, ".", a ":"-joined identifier: "/a/b.primvars:uv0").
// Checked when made: an ill-formed text is refused with std::invalid_argument. The empty path
// names nothing.

#include "usdl/Token.h"

#include <compare>
#include <functional>
#include <string>

namespace usdl {

class SdfPath {
public:
    SdfPath() = default;
    // std::invalid_argument "ill-formed path: <text>" unless the text is one of the forms above or
    // empty.
    explicit SdfPath(const std::string& text);

    static const SdfPath& AbsoluteRootPath();
    static const SdfPath& EmptyPath();

    bool IsEmpty() const { return mText.empty(); }
    bool IsAbsoluteRootPath() const { return mText == "/"; }
    bool IsPrimPath() const { return !IsEmpty() && !IsAbsoluteRootPath() && mProperty == std::string::npos; }
    bool IsPropertyPath() const { return mProperty != std::string::npos; }

    const std::string& GetString() const { return mText; }
    const std::string& GetAsString() const { return mText; }
    const char* GetText() const { return mText.c_str(); }

    // The last element: the prim's name or the property's name; empty for the root and the empty
    // path.
    std::string GetName() const;
    TfToken GetNameToken() const { return TfToken(GetName()); }
    // The prim of a property path, else the path itself.
    SdfPath GetPrimPath() const;
    // One element less: "/a/b" gives "/a", "/a" the root, "/a.p" "/a"; the root and the empty path
    // give the empty path.
    SdfPath GetParentPath() const;

    // A child prim of the root or of a prim path; std::invalid_argument when the name is no
    // identifier or this path is empty or a property path.
    SdfPath AppendChild(const TfToken& name) const;
    // A property of a prim path; std::invalid_argument when the name is no ":"-joined identifier
    // or this path is no prim path.
    SdfPath AppendProperty(const TfToken& name) const;

    // True when `prefix` is this path or an ancestor of it (the root is a prefix of every
    // non-empty path; the empty path of none).
    bool HasPrefix(const SdfPath& prefix) const;

    bool operator==(const SdfPath& other) const { return mText == other.mText; }
    std::strong_ordering operator<=>(const SdfPath& other) const { return mText <=> other.mText; }

private:
    struct Checked {};
    SdfPath(std::string text, std::size_t property, Checked) : mText(std::move(text)), mProperty(property) {}

    std::string mText;
    std::size_t mProperty = std::string::npos; // position of the "." of a property path
};

} // namespace usdl

template <> struct std::hash<usdl::SdfPath> {
    std::size_t operator()(const usdl::SdfPath& path) const noexcept {
        return std::hash<std::string>()(path.GetString());
    }
};
