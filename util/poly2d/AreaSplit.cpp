/*
 * Divides polygons into parts of requested areas by parallel cut lines at right angles to the
 * sweep direction. The input is turned into a half-edge graph in rotated coordinates, its points
 * are sorted by x, and a sweep adds up the interior area strip by strip from one x to the next.
 * When a strip would reach the wanted area, the line's x is solved for, the line is inserted into
 * the graph, and the interior half-edges left of it that have not gone out yet become one part.
 * Each cut goes on from the previous line with the same graph, active edges and flags, so the cuts
 * must be handled in order.
 */
#include "util/poly2d/AreaSplit.h"

#include "util/poly2d/EdgeGraph.h"
#include "util/poly2d/InputSpaceVertices.h"
#include "util/poly2d/PartExtraction.h"
#include "util/poly2d/PolygonPointTransformer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace util::poly2d {

// Linear interpolation along the edge: from (0, 0) to (4, 2), x = 1 gives u = 0.25 and y = 0.5.
// Within the edge the result is clamped to its ends, as rounding could push it slightly past them;
// outside, the line is simply extended. The edge must not be vertical, which would make the
// divisor zero; advanceSweep keeps such edges out of the active list.
double ActiveEdge::yAt(const EdgeGraph& graph, double x) const {
    const Vector2<double> o = graph.position[graph.origin(halfEdge)];
    const Vector2<double> t = graph.position[graph.edge[halfEdge].target];
    const double u = (x - o.x) / (t.x - o.x);
    const double y = (1 - u) * o.y + u * t.y;
    if (u >= 0 && u <= 1)
        return std::clamp(y, std::min(o.y, t.y), std::max(o.y, t.y));
    return y;
}

namespace {

constexpr std::uint32_t belowColumnId = 10004;
constexpr std::uint32_t outputColumnId = 10005;

// Each byte is widened on its own, which is right for plain ASCII texts like the ones here.
void fail(std::wstring* message, const std::string& text) {
    if (message != nullptr)
        *message = std::wstring(text.begin(), text.end());
}

// "%f" of the classic locale.
std::string fixed6(double value) {
    // The longest finite double has 309 digits before the point; with sign, point and six decimals
    // it fits, so the conversion cannot run out of room.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The interior between two neighbouring sweep positions: its area, and its summed height on the
// left (h0) and right (h1) side. No edge starts or ends in between, so the height changes linearly
// from h0 to h1.
struct Strip {
    double area = 0;
    double h0 = 0;
    double h1 = 0;
};

// Holds the state of a single run and is never reset, so an object serves one call of run. It
// keeps references to the input and the parts list, which must outlive it.
class Sweep {
public:
    Sweep(const MultiPolygonList& input, std::vector<MultiPolygonList*>& parts, std::wstring* message)
        : input_(input), parts_(parts), message_(message) {}

    bool run(Vector2<double> axis, const std::vector<AreaCut>& cuts);

private:
    const Vector2<double>& at(std::uint32_t point) const { return graph_.position[point]; }
    bool advanceSweep();
    Strip stripArea(double x);
    void moveActiveTo();
    bool cutAt(double l);
    bool output(const std::vector<std::uint64_t>& selection);
    bool finalPart();
    void markOutgoing(std::uint32_t point);

    const MultiPolygonList& input_;
    std::vector<MultiPolygonList*>& parts_;
    std::wstring* message_;

    EdgeGraph graph_;
    InputSpaceVertices vertices_;
    // Flags per half-edge: below_ is rebuilt for each cut, while output_ gathers what has gone
    // out, so that no half-edge goes into two parts.
    PropertyDataBitVector below_{false};
    PropertyDataBitVector output_{false};
    std::vector<std::uint32_t> sorted_;
    // Ordered from bottom to top, each edge with its point at the current sweep position;
    // stripArea relies on neighbours in this list bounding the space between them.
    std::vector<ActiveEdge> active_;
    std::vector<Vector2<double>> atNext_; // each active edge's point at the next event
    std::vector<std::uint64_t> selection_;
    // The first sorted point not yet swept; groupStart_ is the first point of the group with the
    // latest x.
    std::uint64_t cursor_ = 0;
    std::uint64_t groupStart_ = 0;
    std::uint64_t leftDone_ = 0; // sorted points whose half-edges went out with earlier parts
    double sweepX_ = 0;
    // The first point created by the latest cut. Such points are not in sorted_, so the next cut
    // finds them by this number.
    std::uint32_t mark_ = 0;
};

// Parts are appended as they are finished, so after a failure at a later cut the earlier parts
// remain in the list.
bool Sweep::run(Vector2<double> axis, const std::vector<AreaCut>& cuts) {
    if (input_.empty()) {
        fail(message_, "AreaSplit : Input multipolygon is empty.");
        return false;
    }
    if (cuts.empty()) {
        parts_.push_back(copyMultiPolygons(input_));
        return true;
    }
    for (const AreaCut& cut : cuts) {
        if (cut.area <= 0) {
            fail(message_, "AreaSplit : The cut's area must be positive.");
            return false;
        }
    }

    Vector2<double> minimum{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    std::uint64_t vertexCount = 0;
    std::uint64_t ringCount = 0;
    // This first pass only measures: the smallest rotated coordinates are needed to build the
    // transform used for the graph, and the counts to reserve its storage.
    TransformToSplitSpace0 rotate(axis);
    for (const MultiPolygon* record : input_) {
        rotate.setMultiPolygon(*record);
        const auto n = std::uint32_t(record->vertices.count());
        for (std::uint32_t i = 0; i < n; ++i) {
            const Vector2<double> p = rotate.transform(i);
            minimum.x = std::min(minimum.x, p.x);
            minimum.y = std::min(minimum.y, p.y);
        }
        vertexCount += n;
        ringCount += record->rings.size();
    }

    // Points and corners: the input's, plus two per ring and cut at most (capped for huge cut
    // lists, where the columns grow on demand).
    const std::uint64_t extra = std::min<std::uint64_t>(2 * ringCount * cuts.size(), 4 * vertexCount + 1024);
    graph_.reserve(vertexCount + extra, vertexCount + extra, 2 * (vertexCount + extra));
    for (const MultiPolygon* record : input_) {
        if (!vertices_.inputRows.adoptColumns(record->vertices, {}, false)) {
            fail(message_, "AreaSplit : Input columns do not match.");
            return false;
        }
    }
    for (const ColumnEntry& entry : vertices_.inputRows.entries())
        entry.column->reserve(vertexCount);

    TransformToSplitSpace transform(axis, minimum);
    for (std::uint32_t j = 0; j < input_.size(); ++j) {
        if (!graph_.addMultiPolygon(*input_[j], j, transform, vertices_)) {
            fail(message_, "AreaSplit : Input polygons overlap.");
            return false;
        }
    }

    const double total = graph_.computeArea();
    if (!std::isfinite(total)) {
        fail(message_, "AreaSplit : Computing the input's area failed.");
        return false;
    }
    const auto wanted = [total](const AreaCut& cut) { return cut.relative ? cut.area * total : cut.area; };
    // If the first cut already asks for everything, the input is copied whole and no sweep is
    // needed.
    if (wanted(cuts[0]) >= total) {
        parts_.push_back(copyMultiPolygons(input_));
        return true;
    }

    sorted_.resize(graph_.pointCount());
    std::iota(sorted_.begin(), sorted_.end(), 0u);
    // Points with the same x must stand together and run upward, because advanceSweep takes them
    // as one group and cutAt walks them along the line. The index settles equal points, so the
    // order is unique.
    std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const Vector2<double>& p = at(a);
        const Vector2<double>& q = at(b);
        return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && a < b)));
    });
    graph_.halfEdges.addColumn(&below_, belowColumnId, "", false);
    graph_.halfEdges.addColumn(&output_, outputColumnId, "", false);
    mark_ = graph_.pointCount();

    double before = 0;
    for (std::size_t ci = 0; ci < cuts.size(); ++ci) {
        const double u = wanted(cuts[ci]);
        // The areas asked for so far would use up the total, so the rest goes out as one part and
        // further cuts are dropped. With a total of 100 and cuts of 30, 30 and 50, the third gets
        // the remaining 40.
        if (u + before >= total)
            return finalPart();
        double swept = 0;
        double l = 0;
        for (;;) {
            // With no active edge there is no area to add, so the sweep jumps the gap to the next
            // point.
            while (active_.empty())
                if (!advanceSweep())
                    return finalPart();
            if (cursor_ >= sorted_.size())
                return finalPart();
            const double w = at(sorted_[cursor_]).x;
            const Strip strip = stripArea(w);
            if (swept + strip.area >= u) {
                if (strip.area > u - swept) {
                    const double x0 = sweepX_;
                    const double d = w - x0;
                    // At a distance s into the strip the area is h0 * s + (h1 - h0) * s * s / (2 *
                    // d). Setting it to the missing area and multiplying by d gives a * s * s + b
                    // * s + c = 0. With d = 2, h0 = 0, h1 = 2 and 0.5 missing, a = 1, b = 0 and c
                    // = -1, so q = -1, the roots are -1 and 1, and s is 1.
                    const double a = (strip.h1 - strip.h0) * 0.5;
                    const double b = d * strip.h0;
                    const double c = -(u - swept) * d;
                    const double disc = b * b - 4 * a * c;
                    double s;
                    if (disc <= 0) {
                        s = -0.5 * b / a;
                    } else {
                        const double root = std::sqrt(disc);
                        // The sign is chosen so that b and the root add up instead of cancelling.
                        // It also covers equal heights, where a is 0: with h0 = h1 = 3, d = 2 and
                        // 3 missing, r1 is infinite and fails its test, while r2 = -6 / -6 = 1 is
                        // taken.
                        const double q = b < 0 ? -0.5 * (b - root) : -0.5 * (b + root);
                        const double r1 = q / a;
                        const double r2 = c / q;
                        if (r1 >= 0 && r1 <= d)
                            s = r1;
                        else if (r2 >= 0 && r2 <= d)
                            s = r2;
                        else if (r1 < 0 && r2 < 0)
                            s = 0;
                        else
                            s = d; // both above the strip, or (through rounding) on either side
                    }
                    if (!std::isfinite(s))
                        s = d;
                    l = x0 + s;
                    // The line lies inside the strip: the next point stays unswept, and the active
                    // points stay on the left side until cutAt puts them on the line.
                    if (l < w)
                        break;
                }
                // The line falls on the next points' x. They are swept first, so that cutAt finds
                // them as the current group and uses them as points of the line.
                l = w;
                moveActiveTo();
                advanceSweep();
                break;
            }
            swept += strip.area;
            moveActiveTo();
            if (!advanceSweep())
                return finalPart();
        }
        if (!cutAt(l))
            return false;
        // The next strip starts at the line, so the next cut counts only area to the right of it.
        sweepX_ = l;
        if (ci + 1 == cuts.size())
            return true;
        before += u;
    }
    return true;
}

// Moves to the next distinct x, takes out the edges that end there and puts in those that start
// there, keeping the bottom-to-top order. Returns false once all points are swept.
bool Sweep::advanceSweep() {
    if (cursor_ >= sorted_.size())
        return false;
    const double a = at(sorted_[cursor_]).x;
    sweepX_ = a;
    groupStart_ = cursor_;
    std::erase_if(active_, [&](const ActiveEdge& e) { return at(graph_.edge[e.halfEdge].target).x <= a; });
    std::size_t i = 0;
    const std::uint32_t halfEdgeCount = graph_.halfEdgeCount();
    // The first point always goes, so that even a coordinate unequal to itself cannot stall the sweep.
    for (bool leading = true; cursor_ < sorted_.size() && (leading || at(sorted_[cursor_]).x == a); leading = false) {
        const std::uint32_t point = sorted_[cursor_++];
        const Vector2<double> p = at(point);
        // Skips the active edges that are not above the point. For p = (0, 0) an edge from (-1, 1)
        // to (1, 1) gives 1 + 1 = 2, is above, and stops the loop. The position i carries over to
        // the next point, which is no lower at the same x.
        for (; i < active_.size(); ++i) {
            const Vector2<double> o = at(graph_.origin(active_[i].halfEdge));
            const Vector2<double> t = at(graph_.edge[active_[i].halfEdge].target);
            if ((t.x - p.x) * (o.y - p.y) - (t.y - p.y) * (o.x - p.x) > 0)
                break;
        }
        const std::uint32_t first = graph_.pointLinks[point].first;
        if (first >= halfEdgeCount)
            continue;
        // A half-edge at angle 0 runs straight up along the sweep line, bounds no strip, and is
        // passed over.
        std::uint32_t h = graph_.edge[first].angle == 0 ? graph_.edge[first].next : first;
        const std::size_t counted = active_.size();
        for (std::uint32_t steps = 0; h < halfEdgeCount && steps < halfEdgeCount; ++steps) {
            const double angle = graph_.edge[h].angle;
            if (!(angle > 0 && angle < pi()))
                break;
            active_.push_back(ActiveEdge{h, p});
            h = graph_.edge[h].next;
            if (h == first)
                break;
        }
        // The counted half-edges run from the top down: insert them lowest first at i.
        std::reverse(active_.begin() + std::ptrdiff_t(counted), active_.end());
        // The new edges were appended and now move to their place: with A, B active, i = 1 and new
        // edges U over L, the list goes from A, B, U, L to A, B, L, U and then A, L, U, B.
        std::rotate(active_.begin() + std::ptrdiff_t(i), active_.begin() + std::ptrdiff_t(counted), active_.end());
        i += active_.size() - counted;
    }
    for (ActiveEdge& e : active_)
        if (e.point.x != a)
            e.point = {a, e.yAt(graph_, a)};
    return true;
}

// Measures the strip from the current points up to x without moving them. The right-hand points go
// to atNext_, and moveActiveTo applies them only when the whole strip is taken, as a cut inside it
// still needs the left side.
Strip Sweep::stripArea(double x) {
    Strip strip;
    atNext_.resize(active_.size());
    for (std::size_t k = 0; k < active_.size(); ++k) {
        const Vector2<double> t = at(graph_.edge[active_[k].halfEdge].target);
        // An edge that ends here uses its stored end, so edges that meet in one point get exactly
        // the same coordinates.
        atNext_[k] = x >= t.x ? t : Vector2<double>{x, active_[k].yAt(graph_, x)};
    }
    for (std::size_t k = 0; k + 1 < active_.size(); ++k) {
        const std::uint32_t bottom = active_[k].halfEdge;
        if (!graph_.isInterior(bottom))
            continue;
        const std::uint32_t top = active_[k + 1].halfEdge;
        const Vector2<double> b0 = active_[k].point;
        const Vector2<double> t0 = active_[k + 1].point;
        const std::uint32_t end = graph_.edge[bottom].target;
        const Vector2<double> t = at(end);
        // Both edges meet at the strip's end, so the piece is a triangle and adds nothing to h1.
        // With (0, 0) and (0, 2) on the left and the tip at (2, 1), the area is 0.5 * (2 + 2) = 2.
        if (x >= t.x && graph_.edge[top].target == end) {
            strip.area += 0.5 * ((b0.y - t.y) * (t0.x - t.x) - (t0.y - t.y) * (b0.x - t.x));
            strip.h0 += t0.y - b0.y;
            continue;
        }
        const Vector2<double> b1 = atNext_[k];
        const Vector2<double> t1 = atNext_[k + 1]; // (x, yAt x), the top not ending before x
        // The shoelace formula, counter-clockwise from the lower left corner, which makes the area
        // positive. Corners (0, 0), (2, 0), (2, 3), (0, 1) give 0.5 * (6 + 2) = 4.
        strip.area += 0.5 * ((b0.x * b1.y - b1.x * b0.y) + (b1.x * t1.y - t1.x * b1.y) + (t1.x * t0.y - t0.x * t1.y) +
                             (t0.x * b0.y - b0.x * t0.y));
        strip.h0 += t0.y - b0.y;
        strip.h1 += t1.y - b1.y;
    }
    return strip;
}

void Sweep::moveActiveTo() {
    for (std::size_t k = 0; k < active_.size() && k < atNext_.size(); ++k)
        active_[k].point = atNext_[k];
}

// Flags the edges around a point in both directions, since both sides of an edge that reaches left
// of the line can belong to the part. The step limit ends the walk if the links do not lead back
// to the first.
void Sweep::markOutgoing(std::uint32_t point) {
    const std::uint32_t first = graph_.pointLinks[point].first;
    const std::uint32_t n = graph_.halfEdgeCount();
    std::uint32_t h = first;
    for (std::uint32_t steps = 0; h < n && steps < n; ++steps) {
        below_.set(h, true);
        below_.set(EdgeGraph::twin(h), true);
        h = graph_.edge[h].next;
        if (h == first)
            break;
    }
}

bool Sweep::cutAt(double l) {
    below_.resetRange(0, below_.size());
    // Points of the current event group lie on the cut line only when the line is at their x.
    const bool onGroup = groupStart_ < cursor_ && at(sorted_[groupStart_]).x == l;
    // Sorted points before leftEnd lie left of the line, those from leftEnd up to lineEnd on it.
    // For x values 0, 0, 3, 3, 5 a cut at 3 gives 2 and 4; a cut at 4 gives 4 and 4, with no point
    // on the line.
    const std::uint64_t leftEnd = onGroup ? groupStart_ : cursor_;
    const std::uint64_t lineEnd = onGroup ? cursor_ : leftEnd;
    const std::uint32_t pointsBefore = graph_.pointCount();
    const auto failure = [this, l] {
        fail(message_, "AreaSplit : Outputting the parts below the cut at " + fixed6(l) + " failed.");
        return false;
    };

    std::uint64_t lineCursor = leftEnd;
    for (std::size_t k = 0; k < active_.size(); ++k) {
        ActiveEdge& e = active_[k];
        const Vector2<double> o = at(graph_.origin(e.halfEdge));
        const Vector2<double> t = at(graph_.edge[e.halfEdge].target);
        // An edge that starts on the line already has its point there and is not split. The
        // interpolation of yAt is repeated because splitAtCut needs u as well.
        if (l > o.x) {
            const double u = (l - o.x) / (t.x - o.x);
            double y = (1 - u) * o.y + u * t.y;
            if (u >= 0 && u <= 1)
                y = std::clamp(y, std::min(o.y, t.y), std::max(o.y, t.y));
            if (splitAtCut(e.halfEdge, graph_, vertices_, u, {l, y}) == unknownIndex)
                return failure();
            e.point = {l, y};
        }
        // The twin bounds the space under this edge; if that is interior, the line crosses it
        // between the edge below and this one.
        if (k > 0 && graph_.isInterior(EdgeGraph::twin(e.halfEdge)))
            connectCutPoints(graph_, sorted_.data(), lineCursor, lineEnd, active_[k - 1].halfEdge, e.halfEdge, below_);
    }

    for (std::uint64_t j = leftDone_; j < leftEnd; ++j)
        markOutgoing(sorted_[j]);
    // Edges that run along the line are flagged in the upward direction only: its interior lies on
    // the left, in this part, while the twin's side belongs to the next one.
    for (std::uint64_t j = leftEnd; j + 1 < lineEnd; ++j) {
        const std::uint32_t h = graph_.pointLinks[sorted_[j]].first;
        if (h < graph_.halfEdgeCount() && graph_.edge[h].target == sorted_[j + 1])
            below_.set(h, true);
    }
    for (std::uint32_t p = mark_; p < pointsBefore; ++p)
        markOutgoing(p);
    mark_ = pointsBefore;
    leftDone_ = leftEnd;

    vertices_.resolveInterpolated();
    const std::uint64_t words = graph_.interior.usedWords();
    selection_.resize(words);
    // Taken are the half-edges that are interior, flagged for this cut and not yet put out;
    // working on whole words handles 64 at once.
    for (std::uint64_t w = 0; w < words; ++w)
        selection_[w] = graph_.interior.words()[w] & below_.words()[w] & ~output_.words()[w];
    if (!output(selection_))
        return failure();
    for (std::uint64_t w = 0; w < words; ++w)
        output_.words()[w] |= below_.words()[w];
    return true;
}

bool Sweep::output(const std::vector<std::uint64_t>& selection) {
    auto records = std::make_unique<MultiPolygonList>();
    std::vector<std::uint32_t> sources;
    if (!extractParts(selection.data(), graph_, vertices_, *records, sources)) {
        // The list holds plain pointers, so destroying it alone would leak the polygons already
        // extracted.
        deleteMultiPolygonList(records.release());
        return false;
    }
    for (std::size_t r = 0; r < records->size(); ++r) {
        const MultiPolygon* source = input_[sources[r] < input_.size() ? sources[r] : 0];
        (*records)[r]->sourceMesh = source->sourceMesh;
        (*records)[r]->sourceFace = source->sourceFace;
    }
    // Released only after the push, so that the list still has an owner if push_back throws.
    parts_.push_back(records.get());
    records.release();
    return true;
}

// Everything interior that has not gone out yet forms the last part; no line bounds it, so below_
// is not consulted.
bool Sweep::finalPart() {
    vertices_.resolveInterpolated();
    const std::uint64_t words = graph_.interior.usedWords();
    std::vector<std::uint64_t> selection(words);
    for (std::uint64_t w = 0; w < words; ++w)
        selection[w] = graph_.interior.words()[w] & ~output_.words()[w];
    if (!output(selection)) {
        fail(message_, "AreaSplit : Outputting the final parts failed.");
        return false;
    }
    return true;
}

} // namespace

bool AreaSplit(const MultiPolygonList& input, Vector2<double> axis, const std::vector<AreaCut>& cuts,
               std::vector<MultiPolygonList*>& parts, std::wstring* message) {
    Sweep sweep(input, parts, message);
    return sweep.run(axis, cuts);
}

} // namespace util::poly2d
