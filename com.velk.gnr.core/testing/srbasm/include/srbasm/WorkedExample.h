#pragma once

#include "srbasm/RuleFile.h"

#include <memory>

namespace srbasm {

// The worked example: a start rule Lot that extrudes by 10 and splits the result into its
// faces, top faces to Roof and side faces to Wall, with an attribute height (with @Range and
// $Order) and a function count (a parameter, a local and a loop). Class rules/Lot.
std::unique_ptr<RuleFile> workedExample();
// The same file with the first dup of Lot (offset 13) left out, built unchecked() unless
// `checked`: verifiers must refuse it.
std::unique_ptr<RuleFile> workedExampleWithoutFirstDup(bool checked = false);

} // namespace srbasm
