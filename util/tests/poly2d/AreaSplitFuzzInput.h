#pragma once

// One area split read from bytes, for the fuzz harness area_split and the poly2d tests. Byte 0:
// bit 0 the axis (x or y), bits 1-2 the record count - 1 (at most 3), bits 3-5 the cut count.
// Per record a byte (rings = 1 + b % 3), per ring a byte (vertices = b % 9) and one byte per vertex
// (x = low nibble, y = high nibble: a 16 x 16 grid, so points coincide and edges overlap). Per
// cut a byte c: bit 0 relative, area (c >> 1) / 64 when relative, else (c >> 1) / 4 - 1. Missing
// bytes read as 0. Input the validation accepts (with positive cuts) must split, its parts holding
// the smaller of its area and the sum of the cuts. Returns what went wrong, empty when the split
// behaved.

#include "Poly2dRecords.h"

#include "util/poly2d/AreaSplitValidation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace poly2dtest {

inline std::string runAreaSplitInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const std::uint8_t head = next();
    const P axis = (head & 1) != 0 ? P{0, 1} : P{1, 0};
    const int recordCount = std::min(3, 1 + ((head >> 1) & 3));
    const int cutCount = (head >> 3) & 7;
    Records input;
    for (int r = 0; r < recordCount; ++r) {
        std::vector<Ring> rings(1 + next() % 3);
        for (Ring& ring : rings) {
            const int n = next() % 9;
            for (int k = 0; k < n; ++k) {
                const std::uint8_t b = next();
                ring.push_back({double(b & 15), double(b >> 4)});
            }
        }
        input.add(makeRecord(rings, true));
    }
    std::vector<p2::AreaCut> cuts;
    for (int c = 0; c < cutCount; ++c) {
        const std::uint8_t b = next();
        const bool relative = (b & 1) != 0;
        cuts.push_back({relative ? (b >> 1) / 64.0 : (b >> 1) / 4.0 - 1, relative});
    }

    Parts parts;
    std::wstring message;
    const bool ok = p2::AreaSplit(input.list, axis, cuts, parts.lists, &message);

    // Input the validation accepts splits, and the parts hold the smaller of the input's area and
    // the sum of the cuts.
    std::wstring defect;
    bool positiveCuts = true;
    for (const p2::AreaCut& cut : cuts)
        positiveCuts = positiveCuts && cut.area > 0;
    if (positiveCuts && p2::validateAreaSplitInput(input.list, &defect)) {
        if (!ok)
            return "valid input failed to split: " + std::string(message.begin(), message.end());
        double total = 0;
        for (const p2::MultiPolygon* record : input.list)
            for (std::uint32_t r = 0; r < record->rings.size(); ++r)
                total += record->getRingArea(r);
        double wanted = cuts.empty() ? total : 0;
        for (const p2::AreaCut& cut : cuts)
            wanted += cut.relative ? cut.area * total : cut.area;
        wanted = std::min(wanted, total);
        double got = 0;
        for (const p2::MultiPolygonList* part : parts.lists)
            for (const p2::MultiPolygon* record : *part)
                for (std::uint32_t r = 0; r < record->rings.size(); ++r)
                    got += record->getRingArea(r);
        if (std::fabs(got - wanted) > 1e-9 * std::max(1.0, std::fabs(wanted)))
            return "parts hold " + std::to_string(got) + " of a wanted " + std::to_string(wanted);
    }
    if (!ok) {
        static const wchar_t* const known[] = {
            L"AreaSplit : Input multipolygon is empty.",
            L"AreaSplit : The cut's area must be positive.",
            L"AreaSplit : Computing the input's area failed.",
            L"AreaSplit : Outputting the final parts failed.",
            L"AreaSplit : Input polygons overlap.",
        };
        for (const wchar_t* text : known)
            if (message == text)
                return {};
        if (message.starts_with(L"AreaSplit : Outputting the parts below the cut at ") &&
            message.ends_with(L" failed."))
            return {};
        return "unknown failure message: " + std::string(message.begin(), message.end());
    }
    if (parts.lists.empty())
        return "success without parts";
    for (const p2::MultiPolygonList* part : parts.lists) {
        for (const p2::MultiPolygon* record : *part) {
            std::uint64_t covered = 0;
            for (const p2::MultiPolygon::Ring& ring : record->rings) {
                if (ring.first != covered)
                    return "rings do not cover the vertices one after another";
                covered += ring.count;
            }
            if (covered != record->vertices.count())
                return "rings do not cover all vertices";
            const auto* positions = dynamic_cast<const p2::MultiPolygon::Positions*>(record->vertices.column(1));
            if (positions == nullptr)
                return "record without positions";
            for (std::uint64_t v = 0; v < positions->size(); ++v)
                if (!std::isfinite((*positions)[v].x) || !std::isfinite((*positions)[v].y))
                    return "non-finite position";
        }
    }
    return {};
}

} // namespace poly2dtest
