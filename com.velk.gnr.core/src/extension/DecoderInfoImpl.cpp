/*
 * Holds the fixed facts about one decoder and serves them one by one or together as XML. The
 * members are set in the constructors and only read afterwards. The getters report through the
 * status argument, and toXML turns exceptions into a status, so its failures reach the caller as
 * codes.
 */
#include "extension/DecoderInfoImpl.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"
#include "xml/DescriptionXML.h"
#include "xml/XMLWriters.h"

#include <locale>
#include <sstream>
#include <utility>

namespace core {

namespace {

using util::setStatus;
using util::textWithStatus;

} // namespace

DecoderInfoImpl::DecoderInfoImpl(gnr::ContentType type, std::wstring id, std::wstring name, std::wstring description,
                                 std::wstring extensions, const char* icon, bool canHandleEmbeddedResources)
    : mType(type), mID(std::move(id)), mName(std::move(name)), mDescription(std::move(description)),
      mExtensions(std::move(extensions)), mCanHandleEmbeddedResources(canHandleEmbeddedResources) {
    // A null icon adds no entry, and toXML then writes no Icon element.
    if (icon != nullptr)
        mIcons.push_back(icon);
}

DecoderInfoImpl::DecoderInfoImpl(const DecoderInfoImpl& other)
    : gnr::DecoderInfo(other), mType(other.mType), mID(other.mID), mName(other.mName), mDescription(other.mDescription),
      mExtensions(other.mExtensions), mMerit(other.mMerit),
      mCanHandleEmbeddedResources(other.mCanHandleEmbeddedResources) {
    // mIcons is not in the initializer list, so it starts from its default member initializer and
    // is filled here entry by entry.
    for (const auto& icon : other.mIcons.strings())
        mIcons.push_back(icon);
}

DecoderInfoImpl::~DecoderInfoImpl() = default;

const wchar_t* DecoderInfoImpl::getID(gnr::Status* status) const {
    return textWithStatus(mID, status);
}

const wchar_t* DecoderInfoImpl::getName(gnr::Status* status) const {
    return textWithStatus(mName, status);
}

const wchar_t* DecoderInfoImpl::getDescription(gnr::Status* status) const {
    return textWithStatus(mDescription, status);
}

const wchar_t* DecoderInfoImpl::getExtensions(gnr::Status* status) const {
    return textWithStatus(mExtensions, status);
}

double DecoderInfoImpl::getMerit(gnr::Status* status) const {
    setStatus(status, gnr::STATUS_OK);
    return mMerit;
}

gnr::ContentType DecoderInfoImpl::getType(gnr::Status* status) const {
    setStatus(status, gnr::STATUS_OK);
    return mType;
}

bool DecoderInfoImpl::canHandleEmbeddedResources(gnr::Status* status) const {
    setStatus(status, gnr::STATUS_OK);
    return mCanHandleEmbeddedResources;
}

const char* const* DecoderInfoImpl::getIconLines(std::size_t* count, gnr::Status* status) const {
    // The array is handed out only together with its length. A missing count gives null and
    // STATUS_ILLEGAL_VALUE, and *count is written only when the call succeeds.
    if (count == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    setStatus(status, gnr::STATUS_OK);
    *count = mIcons.size();
    return mIcons.pointers();
}

const char* DecoderInfoImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        std::ostringstream out;
        // A new stream takes the global locale, which the host program may have changed. The
        // classic one keeps digit grouping and decimal commas out of the XML.
        out.imbue(std::locale::classic());
        out << "<DecoderInfo>";
        util::xmlWriteElement(out, "ID", mID.c_str());
        util::xmlWriteContentType(out, mType);
        util::xmlWriteElement(out, "Name", mName.c_str());
        util::xmlWriteElement(out, "Description", mDescription.c_str());
        util::xmlWriteElement(out, "Extensions", mExtensions.c_str());
        out << "\n\t<Merit>" << util::classicNumberText(mMerit) << "</Merit>";
        for (const auto& icon : mIcons.strings())
            out << "\n\t<Icon>" << icon << "</Icon>";
        out << "\n\t<CanHandleEmbeddedResources>" << (mCanHandleEmbeddedResources ? "true" : "false")
            << "</CanHandleEmbeddedResources>";
        out << "\n</DecoderInfo>";
        // The text is complete before any of it goes to the caller, so an exception while writing
        // elements leaves buffer and size untouched.
        const gnr::Status result = util::copyToBuffer(out.str(), buffer, bufferSize);
        setStatus(status, result);
    } catch (...) {
        util::handleApiExceptionToStatus("DecoderInfoImpl::toXML", status);
    }
    // The caller's own pointer comes back after a failure as well, so only the status tells
    // whether the text is valid.
    return buffer;
}

} // namespace core
