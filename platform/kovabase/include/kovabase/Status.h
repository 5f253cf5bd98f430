#pragma once

// The stand-in's statuses (README.md, "Statuses"); ErrorInfo::GetErrorDescription gives each text.
namespace KovabaseAPI {

inline constexpr int S_OK = 0;
inline constexpr int E_END_OF_ROWS = -2147217500;
inline constexpr int E_INVALID_ARGUMENT = -2147217499;
inline constexpr int E_INVALID_HANDLE = -2147217498;
inline constexpr int E_NOT_FOUND = -2147217497;
inline constexpr int E_NOT_SUPPORTED = -2147217496;
inline constexpr int E_WRONG_FIELD_TYPE = -2147217495;
inline constexpr int E_OUT_OF_MEMORY = -2147217494;
inline constexpr int E_GDAL_FAILURE = -2147217493;

} // namespace KovabaseAPI
