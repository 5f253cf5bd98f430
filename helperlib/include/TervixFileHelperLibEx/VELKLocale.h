#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <string>

// The user interface language and the user locale of the process, localized string tables and
// localized help. Every function resolves the languages first when that has not happened yet.
namespace VELKLocale {

HELPERLIB_API LANGID GetUILangID();
HELPERLIB_API LANGID GetUICountryID();
HELPERLIB_API LANGID GetUILocale();
HELPERLIB_API LPCWSTR GetUILangIDString();
HELPERLIB_API LPCWSTR GetUICountryIDString();
HELPERLIB_API LANGID GetLangID();
HELPERLIB_API LANGID GetCountryID();
HELPERLIB_API LANGID GetLocale();
HELPERLIB_API LPCWSTR GetLangIDString();
HELPERLIB_API LPCWSTR GetCountryIDString();
HELPERLIB_API WCHAR GetLeftToRightMark();
HELPERLIB_API bool IsRightToLeftLanguage();
HELPERLIB_API bool IsRightToLeft();
HELPERLIB_API bool IsRightToLeftUI();
HELPERLIB_API bool IsTableRightToLeft();

HELPERLIB_API bool SetupEXEOverRide(LANGID langId);
HELPERLIB_API void SetLocale(int category);
HELPERLIB_API void SetThreadLocale();
HELPERLIB_API void SetThreadUILocale();

// `module` is an address inside a loaded object; the answer is the handle of its localized string
// table, or null. A handle is released with FreeLocalizedRes.
HELPERLIB_API HMODULE LoadLocalizedRes(HMODULE module);
HELPERLIB_API HMODULE LoadLocalizedResFromFile(LPCWSTR fileName);
HELPERLIB_API void FreeLocalizedRes(HMODULE table);

HELPERLIB_API LPCWSTR GetLocaleHelpFile(LPCWSTR helpPath, std::u16string& result, LPCWSTR defaultExtension);
HELPERLIB_API HWND VELK_HtmlHelp(HWND window, LPCWSTR helpPath, UINT command, std::uintptr_t data);
HELPERLIB_API HWND VELK_HtmlHelp(HWND window, UINT command, std::uintptr_t data);
HELPERLIB_API int VELK_WinHelp(HWND window, LPCWSTR helpPath, UINT command, std::uintptr_t data);

} // namespace VELKLocale
