#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The product family's list of installed products: entries of a product code, a version text and
// an installation folder. This build has no such component: createComponent() answers null
// ("component not available") unless a test installs a factory.
namespace installedproducts {

struct Entry {
    std::int32_t code = 0;
    std::u16string version;
    std::u16string folder;
};

class Enumeration {
public:
    virtual ~Enumeration() = default;
    // Back to the first entry; false on failure.
    virtual bool Restart() = 0;
    // The next entry; false at the end.
    virtual bool Next(Entry& entry) = 0;
};

class Component {
public:
    virtual ~Component() = default;
    // Null on failure.
    virtual std::unique_ptr<Enumeration> Products() = 0;
};

// The component, or null when it is not available.
std::unique_ptr<Component> createComponent();

// Replaces how the component is made (an empty function restores the default). For tests.
void setComponentFactory(std::function<std::unique_ptr<Component>()> factory);

} // namespace installedproducts
