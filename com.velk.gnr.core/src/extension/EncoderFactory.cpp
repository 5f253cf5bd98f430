/*
 * Keeps one finished encoder description for the life of the factory and gives out copies of it.
 * The constructor takes ownership of the info, checks its concrete type and reads out the ID,
 * texts and content type; the destructor releases it. The later casts to core::EncoderInfoImpl
 * rest on that one check.
 */
#include "gnrx/EncoderFactory.h"

#include "extension/EncoderInfoImpl.h"

#include <stdexcept>

namespace gnrx {

namespace {

const core::EncoderInfoImpl& checkedInfo(const gnr::EncoderInfo* info) {
    const auto* impl = dynamic_cast<const core::EncoderInfoImpl*>(info);
    if (impl == nullptr) {
        if (info != nullptr)
            info->destroy(); // taken over, so released even when refused
        throw std::invalid_argument("an encoder factory needs an encoder info made by gnrx::EncoderInfoBuilder");
    }
    return *impl;
}

std::wstring text(const wchar_t* value) {
    return value != nullptr ? std::wstring(value) : std::wstring();
}

} // namespace

// mInfo has to be declared before the other members. Initialization follows declaration order, and
// checkedInfo must throw on a null info before info->getID() is reached.
EncoderFactory::EncoderFactory(const gnr::EncoderInfo* info)
    : mInfo(&checkedInfo(info)), mID(text(info->getID())), mName(text(info->getName())),
      mDescription(text(info->getDescription())), mType(info->getType()) {}

EncoderFactory::~EncoderFactory() {
    mInfo->destroy();
}

const std::wstring& EncoderFactory::getID() const {
    return mID;
}

const std::wstring& EncoderFactory::getName() const {
    return mName;
}

const std::wstring& EncoderFactory::getDescription() const {
    return mDescription;
}

gnr::ContentType EncoderFactory::getContentType() const {
    return mType;
}

Extension::ExtensionType EncoderFactory::getExtensionType() const {
    return Extension::ET_ENCODER;
}

bool EncoderFactory::canHandleURI(URIPtr /*uri*/) const {
    return true;
}

// The form without arguments is closed off for encoders: each call throws and points to
// create(...).
Extension* EncoderFactory::create() const {
    throw std::runtime_error("Illegal call to gnrx::Extension::create() method. Use the public create(...) instead.");
}

const gnr::EncoderInfo* EncoderFactory::createEncoderInfo() const {
    return new core::EncoderInfoImpl(static_cast<const core::EncoderInfoImpl&>(*mInfo));
}

bool EncoderFactory::checkOptionKeys(const gnr::AttributeMap* options) const {
    return static_cast<const core::EncoderInfoImpl&>(*mInfo).optionKeysMatch(options);
}

} // namespace gnrx
