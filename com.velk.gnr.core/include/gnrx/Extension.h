#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"

#include <cstdint>
#include <string>

namespace gnrx {

// Base of every extension object: encoders, decoders, stream adaptors and resolve-map providers.
// Factories create extensions with new; whoever receives one deletes it. The class also holds
// the type vocabulary: the two enumerations and their conversions to and from their fixed texts.
class GNR_API Extension {
public:
    enum ExtensionType : std::int32_t {
        ET_UNDEFINED = 0,
        ET_STREAM_ADAPTOR = 1,
        ET_RESOLVEMAP_PROVIDER = 2,
        ET_ENCODER = 3,
        ET_DECODER = 4,
        ET_COUNT = 5 // answer of a name look-up that finds no extension type
    };

    // Exact, case-sensitive match against the type texts; ET_COUNT when none matches.
    static ExtensionType toExtensionType(const std::wstring& name);
    // Exact, case-sensitive match against the content type texts; CT_COUNT when none matches.
    static gnr::ContentType toContentType(const std::wstring& name);

    // The fixed text of a type. Values outside the enumeration throw std::invalid_argument.
    static const std::wstring& toString(ExtensionType type);
    static const std::wstring& toString(gnr::ContentType type);

    virtual ~Extension();
    virtual ExtensionType getExtensionType() const = 0;
    virtual gnr::ContentType getContentType() const = 0;

protected:
    Extension();
    Extension(const Extension&) = default;
    Extension& operator=(const Extension&) = default;
};

} // namespace gnrx
