#pragma once

// The registrars of the families of built-in handlers; all run once when the runtime is loaded
// (interpreter/BuiltinHandlers.cpp). A new family adds its registrar here and to that list.

namespace srb {

// _$addOpSeq, _$addSplitNode, _$createSplitNode, _$createSplitRoot.
void registerSplitTreeBuiltins();
// _$add, _$dot_*, _$lt ... _$neq (builtins/OperatorBuiltins.cpp).
void registerOperatorBuiltins();
// abs, trigonometry, sqrt ... rint, isnan, isinf, isNull, rand, p (builtins/MathBuiltins.cpp).
void registerMathBuiltins();
// bool, _$float, str, sel, the array conversions, print, splitString, len, nRows, count, find,
// substring (builtins/StringBuiltins.cpp).
void registerStringBuiltins();

// _$item, size, nColumns, index, findFirst, sum.
void registerArrayAccessBuiltins();
// setElems.
void registerArrayAssignmentBuiltins();
// _$createArray, _$createSequenceFloatArray.
void registerArrayConstructionBuiltins();
// sortIndices, sortRowIndices, transpose.
void registerArraySortBuiltins();

// split along a scope axis, with and without the adjust selector (builtins/SplitBuiltins.cpp).
void registerSplitBuiltins();

// report (bool, string and float values).
void registerReportBuiltins();
// _$getHandle, the peeks, set, the shape getters, _$push, _$pop, NIL and the style selectors.
void registerAttributeBuiltins();
// The 84 material$ getters (builtins/MaterialGetterBuiltins.cpp).
void registerMaterialGetterBuiltins();

// t, s, r, rotateScope, center, mirror, mirrorScope, setPivot, alignScopeToAxes,
// alignScopeToGeometryBBox, alignScopeToGeometry, eulerAngleDiff (builtins/ShapeOperationBuiltins.cpp).
void registerScopeBuiltins();
// extrude (builtins/ShapeOperationBuiltins.cpp).
void registerExtrudeBuiltins();
// cleanupGeometry, reduceGeometry, rectify, deleteHoles, resetGeometry, trim, reverseNormals,
// softenNormals, setNormals (builtins/GeometryEditBuiltins.cpp).
void registerGeometryEditBuiltins();
// i, insertAlongUV (builtins/InsertBuiltins.cpp).
void registerInsertBuiltins();
// primitiveCone, primitiveCube, primitiveCylinder, primitiveDisk, primitiveQuad, primitiveSphere
// (builtins/InsertBuiltins.cpp).
void registerPrimitiveBuiltins();
// color, texture, setMaterial, resetMaterial (builtins/MaterialBuiltins.cpp).
void registerMaterialBuiltins();
// convert, translate, rotate, scope$elevation, getGeoCoord (builtins/CoordinateBuiltins.cpp).
void registerCoordinateBuiltins();
// comp, _$compBool, _$compFloat, _$compStr (builtins/ComponentBuiltins.cpp).
void registerComponentBuiltins();
// setupProjection, setupUV, projectUV, bakeUV, tileUV, offsetUV, translateUV, scaleUV, rotateUV,
// deleteUV, normalizeUV and split along u or v (builtins/UVBuiltins.cpp).
void registerUVBuiltins();
// geometry$ counts, measures, shape tests, names, UV ranges and extents, getMaterial, getTreeKey
// (builtins/GeometryQueryBuiltins.cpp).
void registerGeometryQueryBuiltins();
// edgeAttr$getBool, edgeAttr$getFloat, edgeAttr$getString (builtins/EdgeAttributeBuiltins.cpp).
void registerEdgeAttributeBuiltins();
// fileExists, fileSearch, filesSearch, readTextFile, readStringTable, readFloatTable, readMaterial,
// assetInfo, assetNamingInfo(s), assetsSortRatio, assetsSortSize, imageInfo, imagesSortRatio
// (builtins/FileQueryBuiltins.cpp).
void registerFileQueryBuiltins();
// roof, roofGable, roofHip, roofPyramid, roofShed, roofRidge, taper (builtins/RoofBuiltins.cpp).
void registerRoofBuiltins();
// footprint, offset, convexify, innerRect, innerRectangle (builtins/PolygonOperationBuiltins.cpp).
void registerPolygonOperationBuiltins();
// setback and setbackToArea with per-edge or single distances, with and without a UV set; shapeL,
// shapeU, shapeO; splitAndSetbackPerimeter (builtins/SetbackBuiltins.cpp).
void registerSetbackBuiltins();
// inside, overlaps, touches, minimumDistance, contextCompare, contextCount, label
// (builtins/ContextQueryBuiltins.cpp).
void registerContextQueryBuiltins();
// splitArea with and without the adjust selector (builtins/AreaSplitBuiltins.cpp).
void registerAreaSplitBuiltins();
// scatter (builtins/ScatterBuiltins.cpp).
void registerScatterBuiltins();
// envelope by street sides or per edge (builtins/EnvelopeBuiltins.cpp).
void registerEnvelopeBuiltins();

} // namespace srb
