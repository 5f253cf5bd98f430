#pragma once

// envelope: replaces the geometry by the zoning volume over every face. Each edge rises
// vertically to its base height and then leans inwards at its angle, the whole capped at the
// maximal height; heights and angles come per street side (front, right, back, left) or per
// edge from two arrays that run over all faces. The volume grows along each face's normal or
// along the world up direction. The per-face volume is util::buildFaceEnvelope's.

#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "values/GCArray.h"

#include "util/Mesh.h"
#include "util/Vector3.h"
#include "util/envelope/EnvelopeSlabs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core::ops {

using EnvelopeDirection = srb::sel::Selector<"Direction">;

// The per-face volume builder (util::buildFaceEnvelope's signature); tests pass a recorder.
using FaceEnvelopeBuilder = std::unique_ptr<util::Mesh> (*)(const util::Mesh& source, std::size_t face,
                                                            const util::Mesh::HoleMap& holeMap, float maxHeight,
                                                            const std::vector<util::EnvelopeLevel>& levels,
                                                            const std::vector<double>& baseHeights,
                                                            const std::vector<double>& angles,
                                                            const std::vector<std::uint32_t>& edgeToSide,
                                                            const util::Vector3f& direction, std::wstring* warnings);

namespace enveloperules {
// The base height of a side an overload does not name: its edges never leave the vertical.
inline constexpr double UNSET_HEIGHT = 3.4028234663852886e38;
inline constexpr double VERTICAL = 90.0;
// Base heights at most this far above a level share it.
inline constexpr float LEVEL_MERGE = 0.0008f;
} // namespace enveloperules

// The entries: the direction normal for the forms without one. One side value (sideBaseHeight,
// sideAngle) applies to right and left.
void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight, double frontBaseHeight,
              double frontAngle);
void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight, double frontBaseHeight,
              double frontAngle, double backBaseHeight, double backAngle);
void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight, double frontBaseHeight,
              double frontAngle, double backBaseHeight, double backAngle, double sideBaseHeight, double sideAngle);
void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight, double frontBaseHeight,
              double frontAngle, double backBaseHeight, double backAngle, double rightBaseHeight, double rightAngle,
              double leftBaseHeight, double leftAngle);
void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight,
              const GC::FloatArray& baseHeights, const GC::FloatArray& angles);

// One side value of the street-side forms: checked under its names, stored at slot and, when
// given, copied to copySlot.
struct EnvelopeSideInput {
    const char* heightName;
    double height;
    const char* angleName;
    double angle;
    std::size_t slot;
    std::int32_t copySlot = -1;
};

// The street-side forms: checks, four-entry lists, then buildEnvelope with sides; the error
// "Operation failed, keeping original geometry" when it fails.
void envelopeBySides(OperationContext& context, EnvelopeDirection direction, double maxHeight,
                     const std::vector<EnvelopeSideInput>& sides, FaceEnvelopeBuilder builder = nullptr);
// The array form: lengths equalised (heights with 0, angles with 90, each with its warning),
// every element checked, then buildEnvelope without sides.
void envelopeByEdges(OperationContext& context, EnvelopeDirection direction, double maxHeight,
                     const std::vector<double>& baseHeights, const std::vector<double>& angles,
                     FaceEnvelopeBuilder builder = nullptr);

// A negative height becomes 0, an angle above 90 becomes 90, each with its warning (index -1:
// the argument's name, else the element index).
void checkEnvelopeHeight(OperationContext& context, const char* name, double& value, std::int32_t index);
void checkEnvelopeAngle(OperationContext& context, const char* name, double& value, std::int32_t index);

// Appends the levels of the heights and angles (angles may hold more entries than heights):
// level 0 at 0 with every angle 90, then one level per distinct base height (ascending, ties
// in index order, within LEVEL_MERGE of the last level merged into it) from which the class
// takes its own angle.
void buildEnvelopeLevels(const std::vector<double>& heights, const std::vector<double>& angles,
                         std::vector<util::EnvelopeLevel>& levels);

// The volume over every face with the edge classes of the form; installs geometry
// "ZoningVolume" (one mesh per source mesh, named like it) and refits the scope. False, with
// the shape untouched and the builders' messages dropped, when some face gives no volume (also
// for world$up on a face whose world normal does not point up). A null builder is
// util::buildFaceEnvelope.
bool buildEnvelope(OperationContext& context, double maxHeight, const std::vector<double>& heights,
                   const std::vector<double>& angles, EnvelopeDirection direction, bool sides,
                   FaceEnvelopeBuilder builder = nullptr);

} // namespace core::ops
