#pragma once

#include "constants/ExtensionTables.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/Callbacks.h"
#include "gnr/ContentType.h"
#include "gnr/EncoderInfo.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"
#include "gnrx/Encoder.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"

#include <string>

namespace core {

// Base of the runtime's own encoders: the error policy of their encode steps and the helpers
// they share for options, output blocks and callback statuses.
class CoreEncoderBase : public gnrx::Encoder {
public:
    using gnrx::Encoder::Encoder;

protected:
    // Called from inside a catch handler around the protected steps of encode: drops the current
    // exception when "errorHandling" (read without status, missing is 0) is above 1 as unsigned,
    // else rethrows it.
    void handleError() const;

    // Runs the steps under the error policy.
    template <class Steps> void protect(Steps&& steps) const {
        try {
            steps();
        } catch (...) {
            handleError();
        }
    }

    // The option as an integer; 0 when it is missing, not an integer, or there are no options.
    std::int32_t intOption(const wchar_t* key) const;

    // Opens the encoder's output block when the callbacks are output callbacks: reads "name"
    // (logging "<encoder>::init() : did not find attribute 'name' in options." and throwing its
    // status), then calls open (logging "<encoder>::init() : could not open '<name>'" and
    // throwing its status). Other callbacks open nothing.
    void openBlock(const char* encoderName, gnr::Status (gnr::SimpleOutputCallbacks::*open)(const wchar_t*)) const;
    // Closes the block when the callbacks are output callbacks; the status is ignored.
    void closeBlock(gnr::Status (gnr::SimpleOutputCallbacks::*close)()) const;

    // The callbacks; std::invalid_argument when the encoder was made without them.
    gnr::Callbacks& callbacks() const;

    // gnrx::StatusException for a status other than 0.
    static void check(gnr::Status status);
};

// Builds the description of a built-in encoder: the identity and content type, the default
// options "errorHandling" = 2 followed by the encoder's own (addOwnDefaults), and the "@Range"
// annotation of "errorHandling" with its three enumerants.
const gnr::EncoderInfo* buildCoreEncoderInfo(const constants::ExtensionIdentity& identity, gnr::ContentType type,
                                             void (*addOwnDefaults)(gnr::AttributeMapBuilder&));

// The factory of a built-in encoder. Factory supplies IDENTITY, CONTENT_TYPE and
// addDefaultOptions(gnr::AttributeMapBuilder&); create makes a new Encoder with the factory's id
// and the options and callbacks as given (not copied).
template <class Factory, class EncoderClass> class CoreEncoderFactoryBase : public gnrx::EncoderFactory {
public:
    CoreEncoderFactoryBase()
        : gnrx::EncoderFactory(
              buildCoreEncoderInfo(Factory::IDENTITY, Factory::CONTENT_TYPE, &Factory::addDefaultOptions)) {}

    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new EncoderClass(getID(), options, callbacks);
    }
};

} // namespace core
