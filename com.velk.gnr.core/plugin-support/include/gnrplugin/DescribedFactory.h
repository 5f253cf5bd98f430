#pragma once

// Header-only support that extension libraries compile in; not part of the extension API, so
// no exported class is added. A factory becomes a descriptor (data) and its URI test.

#include "gnr/ContentType.h"
#include "gnrx/Extension.h"
#include "gnrx/URI.h"

#include <optional>
#include <string>
#include <string_view>

namespace gnrplugin {

// What a factory says about itself. The texts are referenced, never copied: a descriptor and the
// texts it names are constants of the library, so getID and friends return them by reference.
struct FactoryDescriptor {
    const std::wstring& id;
    const std::wstring& name;
    const std::wstring& description;
    std::optional<float> merit = std::nullopt;                  // none: the factory base's default
    std::optional<gnr::ContentType> contentType = std::nullopt; // none: the factory base's answer
    std::wstring_view extensions = {};                          // ".a;.b;" for factories that accept by extension
};

// A factory of `Base` (gnrx::StreamAdaptorFactory, gnrx::ResolveMapProviderFactory, ...) that
// creates a new `Product` and answers its identity from `Descriptor`, which must have static
// storage. It holds no state; the concrete factory adds only canHandleURI.
template <class Base, class Product, const FactoryDescriptor& Descriptor> class DescribedFactory : public Base {
public:
    using Base::Base;

    gnrx::Extension* create() const override { return new Product; }
    const std::wstring& getID() const override { return Descriptor.id; }
    const std::wstring& getName() const override { return Descriptor.name; }
    const std::wstring& getDescription() const override { return Descriptor.description; }
    float getMerit() const override { return Descriptor.merit ? *Descriptor.merit : Base::getMerit(); }
    gnr::ContentType getContentType() const override {
        return Descriptor.contentType ? *Descriptor.contentType : Base::getContentType();
    }

    static const FactoryDescriptor& descriptor() { return Descriptor; }
};

} // namespace gnrplugin
