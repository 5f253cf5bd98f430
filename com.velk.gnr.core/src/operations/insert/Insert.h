#pragma once

// The insert operation: a geometry asset replaces the current shape's geometry, stretched into
// the scope or keeping its own size (and position). insertAsset is the placing step the primitive
// operations share.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "values/GCArray.h"

#include "util/GeometryPtr.h"
#include "util/Vector3.h"

#include <optional>
#include <string>

namespace core::ops {

// Places `asset` on the current shape: it becomes the shape's geometry (shared). An asset
// without faces (holes not counted) is logged "Rule '...' : insert : asset '...' is empty." and
// stays unplaced. With a size: alignPosition centres the size in the old scope on the axes other
// than keptAxis (0, 1, 2), which keeps the old origin, and takes the size; otherwise the scope
// size becomes 0 and the asset keeps its own size and position. Without a size the asset fills
// the scope, thin axes derived from its proportions. `anchor` is the asset point that lands on
// the scope origin where its size is derived (its own origin when absent). Then trimmed at the
// shape's trim planes. A null asset changes nothing.
void insertAsset(OperationContext& context, const std::wstring& key, util::GeometryPtr asset,
                 const std::optional<util::Vector3f>& size, bool alignPosition, int keptAxis,
                 const std::optional<util::Vector3d>& anchor);

// i(key): the asset stretched into the scope, thin axes derived from its proportions.
void i(OperationContext& context, const GC::RuleString& key);
// i(key, up): as i(key, up, alignSizeAndPosition).
void i(OperationContext& context, const GC::RuleString& key, srb::sel::Selector<"UpAxisSelector"> up);
// zUp turns a private copy of the asset by -90 degrees about x first. keepSizeAndPosition: the
// asset keeps its size and its place relative to the old scope origin; keepSizeAlignPosition:
// its size, centred in the old scope in x and z.
void i(OperationContext& context, const GC::RuleString& key, srb::sel::Selector<"UpAxisSelector"> up,
       srb::sel::Selector<"InsertMode"> mode);

} // namespace core::ops
