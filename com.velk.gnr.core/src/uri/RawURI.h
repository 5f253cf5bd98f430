#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace gnrx::uri {

// A URI text as the RFC 3986 parser took it apart: the text itself, the ranges of its raw
// (still percent-encoded) components and whether it is a syntactically valid absolute URI.
// Immutable; shared between the URI objects made from it.
class RawURI {
public:
    struct Range {
        std::size_t pos = 0;
        std::size_t len = 0;
    };

    // Parses `text`. Never throws for bad text: the result is then invalid, keeps the text and
    // has every component empty. A relative reference (no scheme) is invalid.
    static std::shared_ptr<const RawURI> parse(std::string text);

    // The shared invalid URI with an empty text.
    static const std::shared_ptr<const RawURI>& empty();

    const std::string& text() const noexcept { return mText; }
    bool valid() const noexcept { return mValid; }

    std::string_view scheme() const noexcept { return view(mScheme); }
    std::string_view userInfo() const noexcept { return view(mUserInfo); }
    // Host as it stands in the text; an IP literal keeps its brackets.
    std::string_view host() const noexcept { return view(mHost); }
    std::string_view port() const noexcept { return view(mPort); }
    // Everything between the authority (or the scheme's ":" when there is none) and "?" or
    // "#"; it begins with "/" only when the text does.
    std::string_view path() const noexcept { return view(mPath); }
    std::string_view query() const noexcept { return view(mQuery); }
    std::string_view fragment() const noexcept { return view(mFragment); }

private:
    std::string_view view(Range r) const noexcept { return std::string_view(mText).substr(r.pos, r.len); }

    std::string mText;
    bool mValid = false;
    Range mScheme, mUserInfo, mHost, mPort, mPath, mQuery, mFragment;
};

using RawURIPtr = std::shared_ptr<const RawURI>;

} // namespace gnrx::uri
