#pragma once

// The registrars of the families of built-in handlers; all run once when the runtime is loaded
// (interpreter/BuiltinHandlers.cpp). A new family adds its registrar here and to that list.

namespace srb {

// _$addOpSeq, _$addSplitNode, _$createSplitNode, _$createSplitRoot.
void registerSplitTreeBuiltins();
// _$getHandle, the peeks, set, the shape getters, _$push, _$pop, NIL and the style selectors.
void registerAttributeBuiltins();

} // namespace srb
