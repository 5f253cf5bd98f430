#include "AlembicEncoderState.h"

#include "AbcGrid.h"

AlembicEncoderState::AlembicEncoderState(gnr::SimpleOutputCallbacks* callbacks) : callbacks(callbacks) {}

AlembicEncoderState::~AlembicEncoderState() = default;
