#include "Icons.h"

// The icons that codecs of several folders show: the shape-buffer codecs with the LERC and DXT
// codecs, the JPEG encoder with the JPEG-with-alpha encoder.
namespace codecs {

const char* const ICON_LERC_DXT_SHAPEBUFFER =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAxUlEQVR42u3YsQ3CQBAEQBdBERRBORRBiXRl5MwCieD+"
    "AvaYlT6zg93oNNsmIiLykfvtsp/f83H9+t6//7X/"
    "lwZIL398Ux5gQvnyAFPKlwaYVL59gLTyrQMklm8bILV8ywDJ5ZcHSC9fOoQmlS8PMKX88imcXr59gMQjqW2A1AuxZYDk85gH8AAewAN4AA/gATyAB/"
    "AAHsADeAAP4AE8gAfwAB7AA3gAD+ABPIAH8AAewAN4AA/gATyAB/AAHsADRETk3/IC0/WpJKh9WuUAAAAASUVORK5CYII=";

const char* const ICON_JPEG =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAwklEQVR42u3YsQ3DMBADQE/"
    "iSTyTJ84uCdLGQYrXF+bnCLizCrKSbttEREQuOff9+fk9juPn9+3MXc4vD5BcfnmA9PLvf8oDTChfHmBK+"
    "dIAk8q3D5BWvnWAxPJtA6SWbxkgufzyAOnlSxehSeXLA0wp3/IWSH8btA6QeElqGyD1hsgDeAAP4AE8gAfwAB7AA3gAD+ABPIAH8AAewAN4AA/"
    "gATyAB/AAHsADeAAP4AE8gAfwAB7AA3gAD+ABIiLyb3kBWiQIyq3YGsUAAAAASUVORK5CYII=";

} // namespace codecs
