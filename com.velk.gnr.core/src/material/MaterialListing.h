#pragma once

#include <memory>
#include <string>

namespace core {

// The listing text of a float: the shared "0" for a value equal to 0 (also -0.0), the shared "1"
// for 1, otherwise a new string in the rule language's number form ("nan" for NaN).
std::shared_ptr<const std::wstring> materialValueText(double value);

} // namespace core
