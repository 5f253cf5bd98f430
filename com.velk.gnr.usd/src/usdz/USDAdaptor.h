#pragma once

// Opens the members of a USD package, addressed by composite URIs of scheme "usd" (path "/" and
// the member's name, nested URI the package).

#include "library/USDConstants.h"

#include "gnrplugin/DescribedFactory.h"
#include "gnrx/StreamAdaptor.h"

#include <string>

class USDAdaptor : public gnrx::StreamAdaptor {
public:
    USDAdaptor() = default;
    ~USDAdaptor() override = default;

    // A binary stream over a copy of the member's stored bytes. std::out_of_range for an empty
    // path; gnrx::StatusException 8 when the package does not open or cannot be copied locally, or
    // the member is compressed, 6 when the package has no such member (each logged first).
    std::istream* createStream(gnrx::URIPtr uri) const override;
    // Deletes the stream; null is ignored.
    void destroyStream(std::istream* stream) const override;
};

namespace usd {

inline constexpr float ADAPTOR_MERIT = 2.0f;

inline constexpr gnrplugin::FactoryDescriptor ADAPTOR_FACTORY{ADAPTOR_ID, ADAPTOR_NAME, ADAPTOR_DESCRIPTION,
                                                              ADAPTOR_MERIT};

gnrx::ExtensionFactory* makeAdaptorFactory();

} // namespace usd

// Accepts a composite URI whose scheme is exactly "usd".
class USDAdaptorFactory final
    : public gnrplugin::DescribedFactory<gnrx::StreamAdaptorFactory, USDAdaptor, usd::ADAPTOR_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};
