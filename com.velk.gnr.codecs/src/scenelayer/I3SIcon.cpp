#include "Icons.h"

// The icon of the scene layer package encoder.
namespace codecs {

const char* const ICON_SCENE_LAYER =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAw0lEQVR42u3YsQ2DQBAEQIqgCJdDES7M5bgrkGMLguMka8+"
    "z0md8sBs9sywiIiJfebze+9lZt+flubr7q/"
    "ttAySWbxsgtXzLAMnlbw+QXv7zTXmACeXLA0wpXxpgUvn2AdLKtw6QWL5tgNTyLQMkl789QHr50kNoUvnyAFPKt/"
    "4Npr4QeQAP4AE8gAfwAB7AA3gAD+ABPIAH8AAewAN4AA/gATyAB/"
    "AAHsADeAAP4AE8gAfwAB7AA3gAD+ABPEBERP4tBy3W7bubwg5UAAAAAElFTkSuQmCC";

} // namespace codecs
