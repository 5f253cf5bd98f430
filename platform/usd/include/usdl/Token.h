#pragma once

// A token: a small text value naming a type, a schema, an attribute or a value of a token
// attribute. Any text is a token; no table of interned texts is kept.

#include <compare>
#include <functional>
#include <string>
#include <string_view>

namespace usdl {

class TfToken {
public:
    TfToken() = default;
    explicit TfToken(std::string text) : mText(std::move(text)) {}
    explicit TfToken(std::string_view text) : mText(text) {}
    explicit TfToken(const char* text) : mText(text != nullptr ? text : "") {}

    const std::string& GetString() const { return mText; }
    const char* GetText() const { return mText.c_str(); }
    bool IsEmpty() const { return mText.empty(); }

    bool operator==(const TfToken&) const = default;
    std::strong_ordering operator<=>(const TfToken& other) const { return mText <=> other.mText; }

private:
    std::string mText;
};

} // namespace usdl

template <> struct std::hash<usdl::TfToken> {
    std::size_t operator()(const usdl::TfToken& token) const noexcept {
        return std::hash<std::string>()(token.GetString());
    }
};
