#include "Icons.h"

// The icon of the web scene encoders.
namespace codecs {

const char* const ICON_WEB_SCENE =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAx0lEQVR42u3YsQ3CQBAEQFdCB3RAJRRBxfQCcuAIQXB/"
    "gfeYlT6zg93of7ZNRETkI7f787Wfy/"
    "Xx8xzffTtn+b80wJTypQEmlW8fIK186wCJ5dsGSC3fMkBy+eUB0svv35QHmFC+PMCU8qUBJpVvHyDxktQ2QOoNsWWA5Ovx8gDpb4OlASY8jHgAD+"
    "ABPIAH8AAewAN4AA/gATyAB/AAHsADeAAP4AE8gAfwAB7AA3gAD+ABPIAH8AAewAN4AA/gATxARET+LW9XNvYnUObpiwAAAABJRU5ErkJggg==";

} // namespace codecs
