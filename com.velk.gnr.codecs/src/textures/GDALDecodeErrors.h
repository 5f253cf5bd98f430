#pragma once

// GDAL messages of one texture decode: the per-thread handler pushed for the decode, and the
// process-wide handler for messages raised outside any decode.

#include <cpl_error.h>

#include <string>

// The handler's user data for one decode.
struct TextureDecodeErrorState {
    std::wstring* warnings; // the decoder's warning text; warnings are appended
    std::string errors;     // failures of this decode (UTF-8), separated by "\n"
};

// Debug and none events are logged only; failures are logged as warnings and collected; warnings
// are logged and appended to the warning text (the libpng sRGB-profile note is not appended).
void CPL_STDCALL textureDecoderErrorHandler(CPLErr errorClass, CPLErrorNum number, const char* message);

// Logs at the level of the message's class; class none is dropped.
void CPL_STDCALL globalGDALErrorHandler(CPLErr errorClass, CPLErrorNum number, const char* message);
