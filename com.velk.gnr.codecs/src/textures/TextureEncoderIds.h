#pragma once

// The ids of the JPG, PNG, TIFF and RAW texture encoders: what other codecs name when they ask the
// extension manager for one (they link nothing of this folder for it).

#include <string>

namespace textures {
inline const std::wstring JPG_ENCODER_ID = L"com.velk.gnr.codecs.JPGEncoder";
inline const std::wstring PNG_ENCODER_ID = L"com.velk.gnr.codecs.PNGEncoder";
inline const std::wstring TIFF_ENCODER_ID = L"com.velk.gnr.codecs.TIFFEncoder";
inline const std::wstring RAW_ENCODER_ID = L"com.velk.gnr.codecs.RAWEncoder";
} // namespace textures
