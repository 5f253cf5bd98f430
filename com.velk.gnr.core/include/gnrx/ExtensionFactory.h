#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnrx/Extension.h"
#include "gnrx/URI.h"

#include <string>

namespace gnrx {

// Base of all factories. A factory registered with the extension manager belongs to the manager,
// which deletes it. Worker threads call the const operations concurrently: they must not change
// the factory.
class GNR_API ExtensionFactory {
public:
    virtual ~ExtensionFactory();

    // A new extension that the caller owns.
    virtual Extension* create() const = 0;
    // The texts live as long as the factory.
    virtual const std::wstring& getID() const = 0;
    virtual const std::wstring& getName() const = 0;
    virtual const std::wstring& getDescription() const = 0;
    virtual gnr::ContentType getContentType() const = 0;
    virtual Extension::ExtensionType getExtensionType() const = 0;
    // The highest merit among the factories that accept a URI wins.
    virtual float getMerit() const;
    virtual bool canHandleURI(URIPtr uri) const = 0;

    // 1.0
    static float getDefaultMerit();

protected:
    ExtensionFactory();
    ExtensionFactory(const ExtensionFactory&) = default;
    ExtensionFactory& operator=(const ExtensionFactory&) = default;
};

} // namespace gnrx
