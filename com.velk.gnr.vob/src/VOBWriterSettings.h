#pragma once

// Reads a run's settings from the encoder's options into its fresh state, with the table's
// fallbacks and clamps, and makes the run's name scopes and encode preparator.

#include "VOBEncoderState.h"

#include "gnr/AttributeMap.h"

// `options` may be null (every setting takes its fallback). Nothing is reported.
void prepareVOBWriter(const gnr::AttributeMap* options, VOBEncoderState& state);
