#pragma once

#include <string>

// Loading of extension libraries. A module handle stands either for a probe, which only read the
// file's dynamic symbol table and ran none of its code, or for a library loaded with dlopen.
// Every failure is a std::runtime_error whose text ends with the reason; nothing here logs.
namespace util {

struct Module;
using ModuleHandle = Module*;

enum LoadMode : int {
    LOAD_PROBE = 0, // read the exported function names of an ELF64 x86-64 shared object
    LOAD_FULL = 1   // dlopen with RTLD_NOW | RTLD_LOCAL
};

// Never returns null. The wide path is taken as UTF-8 and made absolute, so the dynamic loader
// never searches its own path list for it. Throws "error while loading library '<path>': ...".
ModuleHandle loadLibrary(const std::wstring& path, int mode);

// The address of an exported function; never null. For a probe the value only says that the name
// exists and must never be called. Throws "error while loading function '<name>': ...".
void* loadFunction(ModuleHandle module, const std::string& name);

// Keeps a fully loaded library mapped until the process ends: a later unloadLibrary releases the
// handle and unmaps nothing. Probes and null are left alone. Throws "error while pinning library
// '<path>': ..." when the loader refuses.
void pinLibrary(ModuleHandle module);

// Null is left alone. Otherwise releases the module and clears the handle; on failure throws
// "!!! error while unloading extension library: ..." and leaves the handle as it was.
void unloadLibrary(ModuleHandle& module);

// The absolute path of the shared object that holds this code (the runtime library, or the
// executable that links the geometry library statically).
void getCurrentModulePath(std::wstring& path);

// True for a handle made in probe mode.
bool isProbe(ModuleHandle module);

} // namespace util
