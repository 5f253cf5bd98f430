#pragma once

#include "util/base/TestSeam.h"

#include <cstdint>
#include <string>
#include <string_view>

// The current portal's URL set inside the library: the URI list document and the form values of
// token requests.
namespace helperlib {

// What a URI list names; members of elements the list lacks keep the values they came in with.
struct URIListValues {
    std::u16string secure, bingAdaptor, update, pingTest, speedTest, basemapQuery, globeBasemapQuery, forgottenPassword,
        newAccount, name;
    std::u16string multiTenant = u"False";
    std::u16string signOnBanner, onlineBanner;
};

// The most bytes of a URI list that is read.
inline constexpr std::size_t URI_LIST_LIMIT = 1 << 20;

// Reads the document (no network, no entities, no DTD; white space kept): each element's first
// child's value. False when the bytes are no XML document within the limit.
bool parseURIList(std::string_view bytes, URIListValues& values);

// The current portal base URL: the machine-wide "HomeServerURIFile", else the user's, else the
// default site address, without a final "tervixuris.xml" and in its normal form.
std::u16string currentPortalBase();

// Form value encoding: unreserved characters kept, others as lowercase "%xx" of their UTF-8
// bytes (a lone surrogate as its own three bytes).
std::u16string urlEncodeValue(std::u16string_view text);

// The host of an http(s) URL, lower-cased; empty when the text is no such URL.
std::string urlHost(std::u16string_view url, bool* secure = nullptr);

} // namespace helperlib

namespace testseams {
// Changes whenever a test wants the URL set to start again from "not read".
GNR_TEST_SEAM int urlSetGeneration();
} // namespace testseams
