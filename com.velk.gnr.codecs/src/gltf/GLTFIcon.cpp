/*
 * Defines the icon text that createGLTFEncoderInfo passes on.
 */
#include "Icons.h"

// The icon of the glTF codecs.
namespace codecs {

// Adjacent literals are joined into one string, so the pieces must keep their order and gain no
// separators.
const char* const ICON_GLTF =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAwklEQVR42u3YsQ2DQBAEQCpxB+6ASqjT/"
    "RkR2xAcJ1l7npU+44Pd6JllERER+chje76/"
    "nfW1XZ6ze7++3zJAavmWAZLL3x4gvfzxTXmACeXLA0wpXxpgUvn2AdLKtw6QWL5tgNTyLQMkl789QHr50kNoUvnyAFPKt/"
    "0MJT+PWwdIfCTxAB7AA3gAD+ABPIAH8AAewAN4AA/gATyAB/AAHsADeAAP4AE8gAfwAB7AA3gAD+ABPIAH8AAewAN4gIiI/"
    "Ft2CyG4UkekseYAAAAASUVORK5CYII=";

} // namespace codecs
