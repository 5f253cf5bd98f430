#pragma once

// The OBJ and MTL decoder factories and the makers of their registration rows.

#include "gnrx/DecoderFactory.h"

#include <string>

// A fresh OBJDecoder per request; accepts ".obj" (and, as every decoder factory, a URI without
// extension).
class OBJDecoderFactory : public gnrx::DecoderFactory {
public:
    OBJDecoderFactory();
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override;
};

// A fresh MTLDecoder per request; accepts ".mtl".
class MTLDecoderFactory : public gnrx::DecoderFactory {
public:
    MTLDecoderFactory();
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override;
};

namespace obj {

// A new OBJ decoder factory (registration row 3).
gnrx::ExtensionFactory* makeDecoderFactory();
// A new MTL decoder factory (registration row 4).
gnrx::ExtensionFactory* makeMTLDecoderFactory();

} // namespace obj
