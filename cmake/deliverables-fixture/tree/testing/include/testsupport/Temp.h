/*
 * Supplies an inline temp() returning 0, includable from several sources.
 */
#pragma once

#include "api/Api.h"
#include "shape/Shape.h"

inline int temp() { return 0; }
