#pragma once

namespace core {

class DerivationContext;

// Runs the rule file's "_$init" "()V" on the context's initial shape with an interpreter of its
// own and gives the initial shape the attributes it set; keeps its print output and rule errors
// in the context. Throws std::runtime_error when the run fails.
void initializeFromSRB(DerivationContext& context, bool trackReadAttributes);

} // namespace core
