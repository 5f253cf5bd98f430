#pragma once

#include "gnr/Export.h"

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

namespace gnrx {

class Attributable;
class BoundingBox;
class GenerateContext;
class Geometry;
class Material;
class Mesh;
class Reports;
class Texture;
class TrimPlane;

// Readable text forms of extension-side objects for developers and the log. Numbers are written
// by the stream's own inserters with its current settings; nothing printed is changed.
namespace DebugUtils {

// One line per key in key-list order: "key : PT_<TYPE> = value"; arrays as
// "key : PT_<TYPE>[n] = [ e e ]". Bools as "true"/"false". Keys of other types write nothing
// and are logged at debug level.
GNR_API void dump(std::wostream& out, const Attributable& attributable);
// Each mesh dumped in order.
GNR_API void dump(std::wostream& out, const Geometry& geometry);
// "Mesh 'name'", face count, vertex and normal coordinates, then the UV sets that have
// coordinates, each on its own line; vectors as "(n) [ a, b ]".
GNR_API void dump(std::wostream& out, const Mesh& mesh);
// The URI text of a valid texture, else "<invalid>"; no newline.
GNR_API void dump(std::wostream& out, const Texture& texture);
// The name line, the attributable lines, then the texture keys in shader key order.
GNR_API void dump(std::wostream& out, const Material& material);
// The flags and the edge on one line, then the mesh dump.
GNR_API void dump(std::wostream& out, const TrimPlane& trimPlane);

// The shape tree of one initial shape as a DOT graph in the UTF-8 file named by fileName: per
// shape in depth-first pre-order its edge from the parent (0 for the root) and a label of its
// id and reports. A file that cannot be written is logged as a warning; errors of the tree
// generation propagate.
GNR_API void dump(GenerateContext& context, std::size_t initialShapeIndex, const std::wstring& fileName);

// "[ (min x, max x) (min y, max y) (min z, max z) ]"; a box built from shorter vectors shows only
// the axes it has.
GNR_API std::ostream& operator<<(std::ostream& out, const BoundingBox& box);
GNR_API std::wostream& operator<<(std::wostream& out, const BoundingBox& box);

// "reports {", newline, per non-empty list (bools, floats, strings) its heading and
// "[ (key = value) ... ]" with a newline, then "}". Numbers as the stream writes them; an empty
// pointer gives "reports {", newline, "}".
GNR_API std::wostream& operator<<(std::wostream& out, const std::shared_ptr<Reports>& reports);

// A geometry named by name (UTF-8; "BoundingBoxAsset" when empty) holding one unit cube mesh
// "BoundingBoxMesh" scaled to the box size and placed at the box minimum.
GNR_API std::shared_ptr<Geometry> toGeometry(const BoundingBox& box, const std::wstring& name);

} // namespace DebugUtils

} // namespace gnrx
