#pragma once

#include "gnrx/CTString.h"
#include "gnrx/Decoder.h"

#include <memory>
#include <string>

namespace core {

// A decoded text; every holder shares the one string.
class CTStringImpl final : public gnrx::CTString {
public:
    explicit CTStringImpl(std::shared_ptr<const std::wstring> text) : mText(std::move(text)) {}
    std::shared_ptr<const std::wstring> getString() const override { return mText; }

private:
    const std::shared_ptr<const std::wstring> mText;
};

// Decodes a text asset (ASCII, UTF-8, UTF-16; see readTextStream) into one CTStringImpl.
class TextDecoder final : public gnrx::StringDecoder {
public:
    // Replaces the results with the text; on failure they stay as they were.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

} // namespace core
