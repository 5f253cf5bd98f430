/*
 * Routes GDAL's error callbacks into the log and, during a decode, also into that decode's state.
 * The decode handler finds its state through GDAL's user data pointer and still logs when there is
 * none; the global handler keeps no state.
 */
#include "textures/GDALDecodeErrors.h"

#include "gnrx/LogFormatter.h"

#include "util/base/StringConversion.h"

#include <cstring>

namespace {

// Appending a null pointer to a string or passing it to strcmp is undefined, so null becomes an
// empty text.
const char* textOf(const char* message) {
    return message != nullptr ? message : "";
}

} // namespace

void CPL_STDCALL textureDecoderErrorHandler(CPLErr errorClass, CPLErrorNum number, const char* message) {
    auto* state = static_cast<TextureDecodeErrorState*>(CPLGetErrorHandlerUserData());
    const char* text = textOf(message);
    switch (errorClass) {
    case CE_None:
    case CE_Debug:
        gnrx::LogFormatter(gnr::LOG_DEBUG, "texture decoder (gdal) none/debug event: '%1%' (%2%)") % text % number;
        return;
    case CE_Failure:
    case CE_Fatal:
        gnrx::LogFormatter(gnr::LOG_WARNING, "texture decoder error detected: '%1%' (%2%)") % text % number;
        if (state != nullptr) {
            // The separator precedes every message but the first: "a" then "b" gives "a\nb", with
            // no trailing break.
            if (!state->errors.empty())
                state->errors += '\n';
            state->errors += text;
        }
        return;
    // CE_Warning arrives here, as would a class value not listed above.
    default:
        gnrx::LogFormatter(gnr::LOG_WARNING, "texture decoder warning detected: '%1%' (%2%)") % text % number;
        if (state != nullptr && state->warnings != nullptr &&
            std::strcmp(text, "libpng: iCCP: known incorrect sRGB profile") != 0) {
            if (!state->warnings->empty())
                *state->warnings += L'\n';
            *state->warnings += util::toUTF16FromUTF8(text);
        }
        return;
    }
}

void CPL_STDCALL globalGDALErrorHandler(CPLErr errorClass, CPLErrorNum number, const char* message) {
    // CE_Fatal and unlisted classes keep this starting level through the default branch.
    gnr::LogLevel level = gnr::LOG_FATAL;
    switch (errorClass) {
    case CE_None:
        return;
    case CE_Debug:
        level = gnr::LOG_DEBUG;
        break;
    case CE_Warning:
        level = gnr::LOG_WARNING;
        break;
    case CE_Failure:
        level = gnr::LOG_ERROR;
        break;
    default:
        break;
    }
    gnrx::LogFormatter(level, "Global GDAL error handler: '%1%' (code = %2%)") % textOf(message) % number;
}
