#pragma once

// Applying the values of a local edit to the attributes of the current shape.
#include "util/Version.h"

#include <cstdint>
#include <string>

namespace core {

class AttributeStore;
struct LocalEditValues;

// Where local edits write: the current shape's attributes and the run's warnings.
class LocalEditTarget {
public:
    virtual ~LocalEditTarget() = default;
    virtual void setBool(const std::wstring& name, bool value) = 0;
    virtual void setFloat(const std::wstring& name, double value) = 0;
    virtual void setString(const std::wstring& name, const std::wstring& value) = 0;
    virtual void addSRLWarning(const std::wstring& message) = 0;
};

// Whether a local edit of type `type` (1 bool, 2 float, 3 string) may set the attribute `name`
// (or what the name alternatives make of it, written to `resolvedName`); warns and answers false
// otherwise.
bool checkLocalEditType(const AttributeStore& store, const std::wstring& name, std::int32_t type,
                        const util::Version& compilerVersion, LocalEditTarget& target,
                        std::wstring* resolvedName = nullptr);

// Sets the record's values: bools, then floats, then strings, each only for a name the store
// knows with that type, under the name it was found as.
void applyLocalEdits(const AttributeStore& store, const util::Version& compilerVersion, const LocalEditValues& values,
                     LocalEditTarget& target);

} // namespace core
