// An extension library of the bridge's VM tests: the encoder "qntest.ValidatingEncoder", named
// with text that XML must escape, whose validator appends "\U0001F600!" to its string option
// "label", sets its three "flags" and disables the option "count".
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionLibraryExports.h"

#include <memory>
#include <string>

namespace {

class Validator final : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override {
        // A missing label is treated as empty, so the suffix alone is stored; the default "ab"
        // becomes "ab\U0001F600!".
        const wchar_t* label = options->getString(L"label");
        builder->setString(L"label", (std::wstring(label != nullptr ? label : L"") + L"\U0001F600!").c_str());
        const bool flags[] = {true, true, true};
        builder->setBoolArray(L"flags", flags, 3);
        states->setState(L"count", gnrx::OptionStates::DISABLED);
    }
};

class Encoder final : public gnrx::GeometryEncoder {
public:
    using gnrx::GeometryEncoder::GeometryEncoder;
};

const gnr::EncoderInfo* encoderInfo() {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(gnr::CT_GEOMETRY);
    builder.setID(L"qntest.ValidatingEncoder");
    builder.setName(L"Caf\u00e9 & Co");
    builder.setDescription(L"validates <options>");
    gnr::AttributeMapBuilder* options = gnr::AttributeMapBuilder::create();
    options->setString(L"label", L"ab");
    // The Validator leaves this option alone, so it can show whether untouched options keep their
    // value.
    options->setString(L"other", L"kept");
    options->setInt(L"count", 1);
    // Three false values, so the Validator's three true ones are a visible change.
    const bool flags[] = {false, false, false};
    options->setBoolArray(L"flags", flags, 3);
    // The attribute map has to be created before the options builder is destroyed below; that
    // builder is released through destroy() rather than delete.
    builder.setDefaultOptions(options->createAttributeMap());
    options->destroy();
    builder.setValidator(std::make_shared<Validator>());
    return builder.create();
}

class Factory final : public gnrx::EncoderFactory {
public:
    // encoderInfo() runs before the base class is constructed, so it is a free function that uses
    // no member.
    Factory() : gnrx::EncoderFactory(encoderInfo()) {}
    // Makes a new Encoder for each call, carrying the factory's own ID.
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new Encoder(getID(), options, callbacks);
    }
};

} // namespace

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    // The pointer is handed to the manager and not kept here, so unregisterExtensionFactories has
    // nothing to act on.
    manager->addFactory(new Factory());
}

void unregisterExtensionFactories(gnrx::ExtensionManager*) {}

int getVersionMajor() {
    return 2;
}

int getVersionMinor() {
    return 7;
}
