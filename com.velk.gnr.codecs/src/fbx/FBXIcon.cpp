/*
 * Defines the icon text as one string constant; the language joins its adjacent literals into a
 * single text without separators.
 */
#include "Icons.h"

// The icon of the FBX codecs.
namespace codecs {

const char* const ICON_FBX =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAvUlEQVR42u3YsQ3DMBADQA+mwbR9AtcBXLy+"
    "MD9HQJ1dkJV01yUiIvKTvffn6ay1Hs/b/"
    "m8dIK186wCJ5dsGSC3fMkBy+eMB0svf35QHmFC+PMCU8qUBJpVvHyDxktQ2QOoNsWWA5Ovx8QDpb4OjASY8jMoDTHkVlgaY9CTmATyAB/"
    "AAHsADeAAP4AE8gAfwAB7AA3gAD+ABPIAH8AAewAN4AA/gATyAB/AAHsADeAAP4AE8gAfwABER+bd8ASgTsCzp4xBQAAAAAElFTkSuQmCC";

} // namespace codecs
