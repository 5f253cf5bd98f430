#pragma once

#include "gnrx/BoundingBox.h"

#include <vector>

// The point (x, y, z, 1) under a column-major 4 x 4 matrix (values 0..3 are the first column),
// with the homogeneous divide.
std::vector<double> transformPoint(const std::vector<double>& matrix, const std::vector<double>& point);

// The box that holds all eight corners of `box` under the matrix: turned or mirrored instances
// keep a proper extent (minimum below maximum in every axis). An empty box stays empty.
gnrx::BoundingBox transformBox(const gnrx::BoundingBox& box, const std::vector<double>& matrix);
