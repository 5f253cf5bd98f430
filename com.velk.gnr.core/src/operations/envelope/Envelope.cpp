/*
 * Builds the envelope operation, which turns the faces of the current shape into volumes under
 * per-edge height and angle limits. The envelope overloads put their arguments into per-side slots
 * or per-edge arrays; envelopeBySides and envelopeByEdges then clamp them, and both end in
 * buildEnvelope. That function gives each edge of a face a class, an index into the height and
 * angle lists, has the levels built from those lists and passes both to the face builder. Output
 * meshes are collected aside and installed once every outer face has its volume, so a failure
 * leaves the old geometry in place and is reported as an error by the caller.
 */
#include "operations/envelope/Envelope.h"

#include "operations/OperationSupport.h"
#include "operations/setback/SetbackSelectors.h"
#include "rulefile/SelectorTable.h"

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/envelope/FaceEnvelope.h"

#include <algorithm>
#include <iomanip>
#include <locale>
#include <set>
#include <sstream>
#include <utility>

namespace core::ops {

namespace {

using util::Matrixf;

const std::wstring FAILED = L"Operation failed, keeping original geometry";

// The position in this table is the edge class and also the slot in the four-entry height and
// angle lists: 0 front, 1 right, 2 back, 3 left. The slots in the envelope overloads follow the
// same order, so neither can be reordered alone.
constexpr std::int32_t STREET_SIDES[4] = {
    srb::sel::value("Setback", "street$front"),
    srb::sel::value("Setback", "street$right"),
    srb::sel::value("Setback", "street$back"),
    srb::sel::value("Setback", "street$left"),
};

// printf's "%.2f" in the classic locale.
std::wstring twoDecimals(double value) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2) << value;
    return out.str();
}

// Widens char by char without any decoding, so it suits plain ASCII text such as the argument
// names used here.
std::wstring widened(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// Object rotation x pivot frame x scope frame: scope coordinates into world orientation.
Matrixf worldFrame(OperationContext& context, const core::Shape& shape) {
    Matrixf m = context.objectRotation();
    Matrixf::translate(m, shape.pivotPosition);
    Matrixf::rotateEuler(m, shape.pivotRotation);
    Matrixf::translate(m, shape.scopeTranslation);
    Matrixf::rotateEuler(m, shape.scopeRotation);
    return m;
}

} // namespace

// The negated comparison lets a NaN through unchanged and without a warning, just like zero and
// positive heights. The value is changed in place, after the message has been made from the old
// one.
void checkEnvelopeHeight(OperationContext& context, const char* name, double& value, std::int32_t index) {
    if (!(value < 0.0))
        return;
    if (index < 0)
        context.addSRLWarning(widened(name) + L" is " + twoDecimals(value) + L", heights < 0 not supported! Using 0.");
    else
        context.addSRLWarning(L"Height element " + std::to_wstring(index) + L" is " + twoDecimals(value) +
                              L", heights < 0 not supported! Using 0.");
    value = 0.0;
}

// Only the upper bound is tested: 90 itself, smaller and negative angles and NaN stay as they are.
// An angle of 120 is reported as 120.00 deg and becomes 90.
void checkEnvelopeAngle(OperationContext& context, const char* name, double& value, std::int32_t index) {
    if (!(value > enveloperules::VERTICAL))
        return;
    if (index < 0)
        context.addSRLWarning(widened(name) + L" is " + twoDecimals(value) +
                              L" deg, angles > 90 deg not supported! Using 90 deg.");
    else
        context.addSRLWarning(L"Angle element " + std::to_wstring(index) + L" is " + twoDecimals(value) +
                              L" deg, angles > 90 deg not supported! Using 90 deg.");
    value = enveloperules::VERTICAL;
}

// Example: heights {3, 0, 3.0005} with angles {60, 45, 70}. Level 0 starts as {90, 90, 90}; the
// height 0 belongs to it and makes it {90, 45, 90}. Height 3 opens a level that ends as {60, 45,
// 70}, because 3.0005 is not above 3 + 0.0008 and joins it.
void buildEnvelopeLevels(const std::vector<double>& heights, const std::vector<double>& angles,
                         std::vector<util::EnvelopeLevel>& levels) {
    std::vector<std::pair<float, std::size_t>> order;
    order.reserve(heights.size());
    // The index travels with its height, so that after sorting each height still finds its angle.
    // std::max returns its first argument when the second is NaN, so a NaN height sorts as 0 and
    // the order stays well defined.
    for (std::size_t i = 0; i < heights.size(); ++i)
        order.emplace_back(std::max(0.0f, static_cast<float>(heights[i])), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sized by the angles, not the heights: an extra angle entry, as buildEnvelope adds for edges
    // without array values, gets a column that no height ever touches and stays at 90 on all
    // levels.
    levels.push_back(util::EnvelopeLevel{0.0f, std::vector<float>(angles.size(), 90.0f)});
    for (const auto& [h, i] : order) {
        // The comparison is with the height that opened the level, not with the last one merged,
        // so a run of close heights cannot stretch a level beyond the merge distance.
        if (h > levels.back().height + enveloperules::LEVEL_MERGE) {
            // A new level continues with the angles reached so far; edges that already lean below
            // it keep their angle, and only the classes starting here change.
            std::vector<float> inherited = levels.back().angles;
            levels.push_back(util::EnvelopeLevel{h, std::move(inherited)});
        }
        levels.back().angles[i] = static_cast<float>(angles[i]);
    }
}

// Without sides, heights and angles must have the same length, since both are sliced with bounds
// taken from the angles. With sides, both need the four entries of STREET_SIDES.
bool buildEnvelope(OperationContext& context, double maxHeight, const std::vector<double>& heights,
                   const std::vector<double>& angles, EnvelopeDirection direction, bool sides,
                   FaceEnvelopeBuilder builder) {
    if (builder == nullptr)
        builder = &util::buildFaceEnvelope;
    core::Shape& shape = currentShape(context, "envelope");
    const util::Geometry* geometry = shape.geometry.get();
    if (geometry == nullptr)
        return false;
    const bool worldUp = direction == EnvelopeDirection::of("world$up");
    Matrixf world = Matrixf::identity();
    Matrixf worldInverse = Matrixf::identity();
    // Only the world up form needs the world orientation; the normal form stays in scope
    // coordinates throughout. The inverse brings finished volumes back later.
    if (worldUp) {
        world = worldFrame(context, shape);
        worldInverse = Matrixf::invertOrThrow(world);
    }
    Matrixf sizeTrafo;
    shape.getScopeSizeTrafo(sizeTrafo);
    Matrixf toScope;
    // Takes mesh coordinates to scope coordinates in real size, so that heights and the angles
    // between edges are measured without the scaling of the scope.
    Matrixf::multiply(toScope, sizeTrafo, geometry->getFitTrafo());

    std::vector<util::EnvelopeLevel> levels;
    std::vector<util::EnvelopeLevel> worldLevels;
    std::wstring messages;
    std::vector<std::unique_ptr<util::Mesh>> outputs;
    outputs.reserve(geometry->getMeshCount());
    std::uint64_t offset = 0; // runs over all faces of all meshes
    std::vector<double> faceHeights;
    std::vector<double> faceAngles;
    std::vector<double> scaledHeights;
    std::vector<std::uint32_t> classes;
    std::vector<std::uint32_t> selected;
    const util::Vector3f up{0, 1, 0};

    for (std::size_t mi = 0; mi < geometry->getMeshCount(); ++mi) {
        const util::Mesh metric(geometry->getMesh(mi), toScope);
        const util::Mesh::HoleMap holeMap(metric.holes);
        std::unique_ptr<util::Mesh> worldMesh; // made at the first face that needs it
        outputs.push_back(std::make_unique<util::Mesh>(metric.name));
        util::Mesh& output = *outputs.back();
        for (std::size_t j = 0; j < metric.faces.size(); ++j) {
            // Each corner index also stands for the edge that starts there, so u counts both.
            const std::size_t u = metric.faces[j].indices.size();
            // A hole is built with its outer face, but its edges still consume array entries.
            if (holeMap.getOuter(static_cast<std::uint32_t>(j)) >= 0) {
                offset += u;
                continue;
            }
            classes.assign(u, 0);
            if (!sides) {
                const std::uint64_t count = angles.size();
                // Once the arrays are used up, start falls back to 0 with an empty slice, which
                // keeps the iterators below in range. Example: two quads and six entries. The
                // second quad has offset 4 and slice 2, so it takes entries 4 and 5.
                const std::size_t start = offset < count ? static_cast<std::size_t>(offset) : 0;
                const std::size_t slice =
                    offset < count ? static_cast<std::size_t>(std::min<std::uint64_t>(u, count - offset)) : 0;
                faceHeights.assign(heights.begin() + static_cast<std::ptrdiff_t>(start),
                                   heights.begin() + static_cast<std::ptrdiff_t>(start + slice));
                faceAngles.assign(angles.begin() + static_cast<std::ptrdiff_t>(start),
                                  angles.begin() + static_cast<std::ptrdiff_t>(start + slice));
                faceAngles.push_back(enveloperules::VERTICAL); // the class of edges beyond the slice
                // Edges with an entry get their own class; the rest share the class at index
                // slice, the vertical one just added. In the example with slice 2 the four edges
                // get 0, 1, 2, 2.
                for (std::size_t k = 0; k < u; ++k)
                    classes[k] = static_cast<std::uint32_t>(std::min(k, slice));
                levels.clear();
                buildEnvelopeLevels(faceHeights, faceAngles, levels);
            } else {
                faceHeights = heights;
                faceAngles = angles;
                // The side values are the same for all faces, so the levels are built at the first
                // outer face and reused.
                if (levels.empty())
                    buildEnvelopeLevels(faceHeights, faceAngles, levels);
                // A later side overwrites an earlier one; unselected edges stay front.
                for (std::uint32_t k = 0; k < 4; ++k) {
                    // A fresh set for each side keeps one side's selection from influencing the
                    // next; overlaps are settled by the order of the loop instead.
                    std::set<std::uint32_t> taken;
                    selected.clear();
                    selectSetbackEdges(context, metric, j, 0, STREET_SIDES[k], 0.0, taken, selected);
                    // classes holds exactly u entries, so an index outside the face's own edges
                    // must not be written.
                    for (std::uint32_t e : selected)
                        if (e < u)
                            classes[e] = k;
                }
            }

            std::unique_ptr<util::Mesh> volume;
            if (!worldUp) {
                volume = builder(metric, j, holeMap, static_cast<float>(maxHeight), levels, faceHeights, faceAngles,
                                 classes, metric.faces[j].normal, &messages);
            } else {
                if (!worldMesh)
                    worldMesh = std::make_unique<util::Mesh>(metric, world);
                const float ny = worldMesh->faces[j].normal.y;
                // A face that does not look up has no volume above it.
                if (!(ny > 0.0f))
                    return false;
                // For world up, base heights and maximum are multiplied by the vertical part of
                // the world normal: with ny 0.5, a base height of 4 becomes 2 and a maximum of 10
                // becomes 5. Angles are not scaled. The levels have to be rebuilt for each face,
                // as ny differs and scaled heights may now fall within the merge distance.
                scaledHeights = faceHeights;
                for (double& h : scaledHeights)
                    h *= ny;
                worldLevels.clear();
                buildEnvelopeLevels(scaledHeights, faceAngles, worldLevels);
                volume = builder(*worldMesh, j, holeMap, static_cast<float>(ny * maxHeight), worldLevels, scaledHeights,
                                 faceAngles, classes, up, &messages);
                // Back into scope coordinates, the space in which the output meshes are installed.
                if (volume)
                    volume->transform(worldInverse);
            }
            // One face without a volume gives up the whole operation; the shape has not been
            // written so far.
            if (!volume)
                return false;
            output.append(std::move(*volume), false);
            offset += u;
        }
    }
    // Builder messages are gathered over all faces and issued as one warning, only when the
    // operation succeeds.
    if (!messages.empty())
        context.addSRLWarning(messages);
    installScopeMetric(shape, util::GeometryPtr(new util::Geometry("ZoningVolume", std::move(outputs))));
    return true;
}

// Slots that no side input fills keep the unset height and 90 degrees, so those edges stay
// vertical up to the maximum height.
void envelopeBySides(OperationContext& context, EnvelopeDirection direction, double maxHeight,
                     const std::vector<EnvelopeSideInput>& sides, FaceEnvelopeBuilder builder) {
    checkEnvelopeHeight(context, "maxHeight", maxHeight, -1);
    std::vector<double> heights(4, enveloperules::UNSET_HEIGHT);
    std::vector<double> angles(4, enveloperules::VERTICAL);
    for (const EnvelopeSideInput& side : sides) {
        double h = side.height;
        checkEnvelopeHeight(context, side.heightName, h, -1);
        heights[side.slot] = h;
        // The clamped value is copied, so a side value meant for both right and left is checked
        // and warned about only once.
        if (side.copySlot >= 0)
            heights[static_cast<std::size_t>(side.copySlot)] = h;
        double a = side.angle;
        checkEnvelopeAngle(context, side.angleName, a, -1);
        angles[side.slot] = a;
        if (side.copySlot >= 0)
            angles[static_cast<std::size_t>(side.copySlot)] = a;
    }
    if (!buildEnvelope(context, maxHeight, heights, angles, direction, true, builder))
        context.addSRLError(FAILED);
}

void envelopeByEdges(OperationContext& context, EnvelopeDirection direction, double maxHeight,
                     const std::vector<double>& baseHeights, const std::vector<double>& angles,
                     FaceEnvelopeBuilder builder) {
    checkEnvelopeHeight(context, "maxHeight", maxHeight, -1);
    std::vector<double> h = baseHeights;
    std::vector<double> a = angles;
    // Equal lengths must be reached before the loop below, which indexes both lists together, and
    // before buildEnvelope. Two heights with four angles become {h0, h1, 0, 0}. The message is
    // made before resizing, while the sizes are still the given ones.
    if (h.size() < a.size()) {
        context.addSRLWarning(L"less number of heights (" + std::to_wstring(h.size()) + L") than angles (" +
                              std::to_wstring(a.size()) + L") provided, filling up with 0.");
        h.resize(a.size(), 0.0);
    } else if (a.size() < h.size()) {
        context.addSRLWarning(L"less number of angles (" + std::to_wstring(a.size()) + L") than heights (" +
                              std::to_wstring(h.size()) + L") provided, filling up with 90 deg.");
        a.resize(h.size(), enveloperules::VERTICAL);
    }
    for (std::size_t i = 0; i < h.size(); ++i) {
        checkEnvelopeHeight(context, "", h[i], static_cast<std::int32_t>(i));
        checkEnvelopeAngle(context, "", a[i], static_cast<std::int32_t>(i));
    }
    if (!buildEnvelope(context, maxHeight, h, a, direction, false, builder))
        context.addSRLError(FAILED);
}

void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight, double frontBaseHeight,
              double frontAngle) {
    envelopeBySides(context, direction, maxHeight, {{"frontBaseHeight", frontBaseHeight, "frontAngle", frontAngle, 0}});
}

void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight, double frontBaseHeight,
              double frontAngle, double backBaseHeight, double backAngle) {
    envelopeBySides(context, direction, maxHeight,
                    {{"frontBaseHeight", frontBaseHeight, "frontAngle", frontAngle, 0},
                     {"backBaseHeight", backBaseHeight, "backAngle", backAngle, 2}});
}

void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight, double frontBaseHeight,
              double frontAngle, double backBaseHeight, double backAngle, double sideBaseHeight, double sideAngle) {
    // The side value goes to slot 1 (right) and is copied to slot 3 (left).
    envelopeBySides(context, direction, maxHeight,
                    {{"frontBaseHeight", frontBaseHeight, "frontAngle", frontAngle, 0},
                     {"backBaseHeight", backBaseHeight, "backAngle", backAngle, 2},
                     {"sideBaseHeight", sideBaseHeight, "sideAngle", sideAngle, 1, 3}});
}

void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight, double frontBaseHeight,
              double frontAngle, double backBaseHeight, double backAngle, double rightBaseHeight, double rightAngle,
              double leftBaseHeight, double leftAngle) {
    envelopeBySides(context, direction, maxHeight,
                    {{"frontBaseHeight", frontBaseHeight, "frontAngle", frontAngle, 0},
                     {"rightBaseHeight", rightBaseHeight, "rightAngle", rightAngle, 1},
                     {"backBaseHeight", backBaseHeight, "backAngle", backAngle, 2},
                     {"leftBaseHeight", leftBaseHeight, "leftAngle", leftAngle, 3}});
}

void envelope(OperationContext& context, EnvelopeDirection direction, double maxHeight,
              const GC::FloatArray& baseHeights, const GC::FloatArray& angles) {
    envelopeByEdges(context, direction, maxHeight, baseHeights.elements(), angles.elements());
}

} // namespace core::ops
