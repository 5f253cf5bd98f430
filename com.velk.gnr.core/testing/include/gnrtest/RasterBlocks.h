#pragma once

#include <algorithm>
#include <vector>

namespace gnrtest {

// The cell count of the largest axis-parallel block of full cells in a square raster full[i][j]
// (column i, row j), by one histogram sweep per row.
inline int largestFullBlock(const std::vector<std::vector<char>>& full) {
    const int n = int(full.size());
    std::vector<int> heights(n, 0);
    int bestCells = 0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i)
            heights[i] = full[i][j] ? heights[i] + 1 : 0;
        std::vector<int> stack;
        for (int i = 0; i <= n; ++i) {
            const int h = i < n ? heights[i] : 0;
            while (!stack.empty() && heights[stack.back()] >= h) {
                const int top = heights[stack.back()];
                stack.pop_back();
                const int left = stack.empty() ? -1 : stack.back();
                bestCells = std::max(bestCells, top * (i - left - 1));
            }
            stack.push_back(i);
        }
    }
    return bestCells;
}

} // namespace gnrtest
