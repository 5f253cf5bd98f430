#pragma once

// Preprocessor helpers of the option tables (SharedOptions.def, <Format>Options.def): a wide
// string of a key token, and code emitted only for a text given in parentheses.

#define GNR_OPTION_WIDEN_I(text) L##text
#define GNR_OPTION_WIDEN(text) GNR_OPTION_WIDEN_I(text)
// L"key" of the token key.
#define GNR_OPTION_KEY_TEXT(key) GNR_OPTION_WIDEN(#key)

#define GNR_OPTION_UNPAREN(...) __VA_ARGS__
#define GNR_OPTION_FIRST(first, ...) first

// The code (in parentheses) when the text in parentheses is not (), else nothing.
#define GNR_OPTION_IF_GIVEN(text, code) GNR_OPTION_IF_GIVEN_I(code, GNR_OPTION_UNPAREN text)
#define GNR_OPTION_IF_GIVEN_I(code, ...) GNR_OPTION_IF_GIVEN_II(code, __VA_ARGS__)
#define GNR_OPTION_IF_GIVEN_II(code, ...) __VA_OPT__(GNR_OPTION_UNPAREN code)

// The text of (text), or nullptr for ().
#define GNR_OPTION_TEXT_OR_NULL(text) GNR_OPTION_TEXT_OR_NULL_I(GNR_OPTION_UNPAREN text)
#define GNR_OPTION_TEXT_OR_NULL_I(...) GNR_OPTION_TEXT_OR_NULL_II(__VA_ARGS__)
#define GNR_OPTION_TEXT_OR_NULL_II(...) GNR_OPTION_FIRST(__VA_ARGS__ __VA_OPT__(, ) nullptr)
