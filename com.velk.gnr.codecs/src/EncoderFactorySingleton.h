#pragma once

// The base of the library's encoder factories: F is the factory class itself, E the encoder it
// creates, V the encoder's options validator (named by the info the factory is built around).

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/GNRUtils.h"

#include <memory>

template <class F, class E, class V> class EncoderFactorySingleton : public gnrx::EncoderFactory {
public:
    using Encoder = E;
    using Validator = V;
    using InfoPtr = std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer>;

    // A new encoder built from the factory's id, the options and the callbacks, unchecked.
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new E(getID(), options, callbacks);
    }

    // A maker for the registration table: a new F around the info that BuildInfo makes on
    // every call. Should building the factory fail, the info is released.
    template <InfoPtr (*BuildInfo)()> static gnrx::ExtensionFactory* make() {
        InfoPtr info = BuildInfo();
        F* factory = new F(info.get());
        info.release(); // the factory owns it now
        return factory;
    }

    // Takes over the info (see gnrx::EncoderFactory).
    explicit EncoderFactorySingleton(const gnr::EncoderInfo* info) : gnrx::EncoderFactory(info) {}
};
