#pragma once

// The registrars of the families of built-in handlers; all run once when the runtime is loaded
// (interpreter/BuiltinHandlers.cpp). A new family adds its registrar here and to that list.

namespace srb {

// _$addOpSeq, _$addSplitNode, _$createSplitNode, _$createSplitRoot.
void registerSplitTreeBuiltins();

// _$item, size, nColumns, index, findFirst, sum.
void registerArrayAccessBuiltins();
// setElems.
void registerArrayAssignmentBuiltins();
// _$createArray, _$createSequenceFloatArray.
void registerArrayConstructionBuiltins();
// sortIndices, sortRowIndices, transpose.
void registerArraySortBuiltins();

} // namespace srb
