#include "encoders/CoreEncoderBase.h"

#include "gnr/Annotation.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/StringEnum.h"
#include "util/base/StringConversion.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace core {

namespace {

const gnrx::StringEnum& errorHandlingEnum() {
    static const gnrx::StringEnum enumerants = [] {
        gnrx::StringEnum items;
        for (const constants::OptionEnumerant& item : constants::ERROR_HANDLING_ENUMERANTS)
            items.addItem(item.value, std::wstring(item.id).c_str(), std::wstring(item.description).c_str());
        return items;
    }();
    return enumerants;
}

[[maybe_unused]] const bool kEnumBuilt = (errorHandlingEnum(), true);

const std::wstring& errorHandlingKey() {
    static const std::wstring key(constants::OPTION_ERROR_HANDLING);
    return key;
}

} // namespace

void CoreEncoderBase::handleError() const {
    const auto policy = static_cast<std::uint32_t>(intOption(errorHandlingKey().c_str()));
    if (policy > 1)
        return; // "ignore" and every value outside the table drop the failure
    throw;
}

std::int32_t CoreEncoderBase::intOption(const wchar_t* key) const {
    const gnr::AttributeMap* options = getOptions();
    if (options == nullptr)
        return 0;
    gnr::Status status = gnr::STATUS_OK;
    const std::int32_t value = options->getInt(key, &status);
    return status == gnr::STATUS_OK ? value : 0;
}

void CoreEncoderBase::openBlock(const char* encoderName,
                                gnr::Status (gnr::SimpleOutputCallbacks::*open)(const wchar_t*)) const {
    auto* output = dynamic_cast<gnr::SimpleOutputCallbacks*>(getCallbacks());
    if (output == nullptr)
        return;
    gnr::Status status = gnr::STATUS_KEY_NOT_FOUND;
    const wchar_t* name = getOptions() != nullptr ? getOptions()->getString(L"name", &status) : nullptr;
    if (status == gnr::STATUS_OK && name == nullptr)
        status = gnr::STATUS_KEY_NOT_FOUND;
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR,
                           std::string(encoderName) + "::init() : did not find attribute 'name' in options.");
        throw gnrx::StatusException(status);
    }
    status = (output->*open)(name);
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, std::string(encoderName) + "::init() : could not open '%ls'") % name;
        throw gnrx::StatusException(status);
    }
}

void CoreEncoderBase::closeBlock(gnr::Status (gnr::SimpleOutputCallbacks::*close)()) const {
    if (auto* output = dynamic_cast<gnr::SimpleOutputCallbacks*>(getCallbacks()))
        (output->*close)();
}

gnr::Callbacks& CoreEncoderBase::callbacks() const {
    if (getCallbacks() == nullptr)
        throw std::invalid_argument("encoder '" + util::toOSNarrow(getID()) + "' has no callbacks");
    return *getCallbacks();
}

void CoreEncoderBase::check(gnr::Status status) {
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

const gnr::EncoderInfo* buildCoreEncoderInfo(const constants::ExtensionIdentity& identity, gnr::ContentType type,
                                             void (*addOwnDefaults)(gnr::AttributeMapBuilder&)) {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(type);
    builder.setID(std::wstring(identity.id));
    builder.setName(std::wstring(identity.name));
    builder.setDescription(std::wstring(identity.description));

    const gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> defaults(gnr::AttributeMapBuilder::create());
    if (defaults.get() == nullptr)
        throw std::bad_alloc();
    defaults->setInt(errorHandlingKey().c_str(), 2);
    addOwnDefaults(*defaults);
    builder.setDefaultOptions(defaults->createAttributeMap()); // the builder takes it over

    gnrx::EncodeOptionsAnnotator annotator(builder);
    annotator.setEnumerants(errorHandlingKey(), errorHandlingEnum());
    return builder.create();
}

} // namespace core
