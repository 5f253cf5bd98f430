#pragma once

// Setting material attributes by name: lists of (short name, value text) pairs, one string or
// texture attribute by its full name, and the texture behind a texture name.
#include "values/GCArray.h"

#include "util/Material.h"

#include <memory>
#include <string>
#include <vector>

namespace util {
class Texture;
}

namespace core::ops {
class OperationContext;
}

namespace core {

// The texture the context's texture resolution gives for the name; counts a substitute for a
// texture it could not load with countSubstitutedTexture.
std::shared_ptr<const util::Texture> materialTextureData(ops::OperationContext& processor, const std::wstring& name);

// Validates each pair (an unknown name warns, a string outside its allowed values is a rule
// error; either pair is dropped) and writes every valid value into the material in one new
// interned container; "shader" and the other special names are then set by their full names.
// A later pair for the same attribute wins. Exceptions of the special setters pass.
void applyMaterialAttributes(ops::OperationContext& processor, util::Material& material,
                             const std::vector<GC::RuleString>& names, const std::vector<GC::RuleString>& values);
// The same on the current shape's material.
void applyMaterialAttributes(ops::OperationContext& processor, const std::vector<GC::RuleString>& names,
                             const std::vector<GC::RuleString>& values);

// Sets a texture or string attribute given by its full name ("material." + short name); false,
// with nothing changed, for any other name. Exceptions of the setter pass.
bool setMaterialStringAttribute(ops::OperationContext& processor, util::Material& material,
                                const std::wstring& fullName, const std::wstring& value);

} // namespace core
