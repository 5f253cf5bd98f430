#pragma once

#include <win32compat/Win32Compat.h>

#include <cstdint>

// Marks the library's exported interface (everything else is hidden).
#define HELPERLIB_API __attribute__((visibility("default")))

// Opaque handles of the interface: a module is an address inside a loaded object (or a loaded
// localized string table); a window is the host's, handed through untouched.
using HMODULE = void*;
using HWND = void*;
