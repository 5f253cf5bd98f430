/*
 * Binds each encoder's info maker to its factory class as a template argument of make.
 */
#include "obj/OBJEncoderFactories.h"

#include "obj/OBJEncoderInfo.h"

namespace obj {

gnrx::ExtensionFactory* makeEncoderFactory() {
    return OBJEncoderFactory::make<&createOBJEncoderInfo>();
}

gnrx::ExtensionFactory* makeMTLEncoderFactory() {
    return MTLEncoderFactory::make<&createMTLEncoderInfo>();
}

} // namespace obj
