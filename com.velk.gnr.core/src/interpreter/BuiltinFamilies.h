#pragma once

// The registrars of the families of built-in handlers; all run once when the runtime is loaded
// (interpreter/BuiltinHandlers.cpp). A new family adds its registrar here and to that list.

namespace srb {

// _$addOpSeq, _$addSplitNode, _$createSplitNode, _$createSplitRoot.
void registerSplitTreeBuiltins();

// report (bool, string and float values).
void registerReportBuiltins();

} // namespace srb
