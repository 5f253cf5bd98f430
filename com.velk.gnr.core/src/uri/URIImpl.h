#pragma once

#include "gnrx/URI.h"
#include "uri/InternedString.h"
#include "uri/RawURI.h"

#include <memory>
#include <string>
#include <string_view>

namespace gnrx {

// The one implementation of gnrx::URI. Immutable: validity and every part are computed at
// construction, the getters only read.
class URIImpl final : public URI {
public:
    // The shared empty URI: invalid, every part empty.
    URIImpl();
    // Parses a wide text. Each character must be ASCII; anything else makes the URI invalid
    // with an empty text.
    explicit URIImpl(std::wstring_view text);
    // Parses a UTF-8 text (data URIs, nested URIs, composed composite texts). `depth` counts
    // the composite URIs this one is nested in.
    explicit URIImpl(std::string_view text, int depth = 0);
    // Wraps text the parser already took apart; no normalisation and no character check.
    explicit URIImpl(uri::RawURIPtr parsed);

    ~URIImpl() override;

    bool isValid() const override;
    bool isFilePath() const override;
    bool isComposite() const override;
    URIPtr getNestedURI() const override;
    const std::wstring& getText() const override;
    std::string getTextUTF8() const override;
    std::wstring getNativeText() const override;
    const std::wstring& getScheme() const override;
    const std::wstring& getHost() const override;
    std::wstring getPath() const override;
    std::wstring getBaseName() const override;
    const std::wstring& getExtension() const override;
    bool hasQuery() const override;
    std::wstring getQueryValue(const std::wstring& key) const override;
    const std::wstring& getQuery() const override;
    bool hasFragment() const override;
    std::wstring getFragmentValue(const std::wstring& key) const override;
    const std::wstring& getFragment() const override;

    // The parser's view of the text; the editing functions rebuild URIs from its raw parts.
    const uri::RawURIPtr& parsed() const noexcept { return mParsed; }

private:
    // Archives inside archives are a handful of levels deep at most; the limit keeps crafted
    // texts from recursing without bound. Deeper nested parts are invalid.
    static constexpr int kMaxNestingDepth = 32;

    void parseNarrow(std::string text, int depth);
    void deriveParts();

    uri::RawURIPtr mParsed;
    URIPtr mNested;
    bool mValid = false;
    uri::InternedString mText;
    uri::InternedString mScheme;
    uri::InternedString mHost;
    uri::InternedString mPath;
    uri::InternedString mNativePath;
    uri::InternedString mExtension;
    uri::InternedString mQuery;
    uri::InternedString mFragment;
};

} // namespace gnrx
