#pragma once

// Helpers shared by the atlas builder's two halves: the facts read from a texture's descriptor
// and a statistics map sent through output callbacks.

#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"

#include "util/Texture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace core {

// What the atlas builder reads from a texture's descriptor; zeros when it has none.
struct TextureFacts {
    // The descriptor's bytes before the size: leading word and digest.
    std::array<std::uint8_t, 20> leadingBytes{};
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::int32_t format = 0;

    static TextureFacts of(const util::Texture& texture);
};

// One statistics report (content type texture, handle 0, no initial shapes), keys in the order
// they are set.
class StatsMap {
public:
    StatsMap();
    ~StatsMap();
    StatsMap(const StatsMap&) = delete;
    StatsMap& operator=(const StatsMap&) = delete;

    void setInt(const std::wstring& key, std::int32_t value);
    void setString(const std::wstring& key, const std::wstring& value);
    void setStrings(const std::wstring& key, const std::vector<std::wstring>& values);
    void send(gnr::SimpleOutputCallbacks& callbacks);

private:
    gnr::AttributeMapBuilder* mBuilder;
};

} // namespace core
