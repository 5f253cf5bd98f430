#include "Icons.h"

// The icon of the shape-buffer codecs, shared with the LERC and DXT codecs.
namespace codecs {

const char* const ICON_LERC_DXT_SHAPEBUFFER =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAxUlEQVR42u3YsQ3CQBAEQBdBERRBORRBiXRl5MwCieD+AvaYlT6zg93oNNsmIiLykfvtsp/f83H9+t6//7X/lwZIL398Ux5gQvnyAFPKlwaYVL59gLTyrQMklm8bILV8ywDJ5ZcHSC9fOoQmlS8PMKX88imcXr59gMQjqW2A1AuxZYDk85gH8AAewAN4AA/gATyAB/AAHsADeAAP4AE8gAfwAB7AA3gAD+ABPIAH8AAewAN4AA/gATyAB/AAHsADRETk3/IC0/WpJKh9WuUAAAAASUVORK5CYII=";

} // namespace codecs
