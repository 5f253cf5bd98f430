#pragma once

#include "setupruntime/SetupRuntime.h"

#include <string>

// The setup runtime's operations as the program binds them: PBCore.so's while the runtime is
// loaded, pb3dll.so's during an unpacking. Tests bind doubles.
namespace setup {

struct Core {
    PBSetVarFn SetVar = nullptr;
    PBEvalVarFn EvalVar = nullptr;
    PBEvalVarBufFn EvalVarBuf = nullptr;
    PBFindStringFn PBFindString = nullptr;
    PBShowDialogBoxFn ShowDialogBox = nullptr;
    PBShowProgressBoxFn ShowProgressBox = nullptr;
    PBDlgGetDlgItemFn PBDlgGetDlgItem = nullptr;
    PBCheckFilePropFn CheckFileProp = nullptr;
    PBReplaceVarInFileFn ReplaceVarInFile = nullptr;
    PBInitSFXFn InitSFX = nullptr;
    PBSendMessageFn PBSendMessage = nullptr;
    PBPostMessageFn PBPostMessage = nullptr;
    PBEnableWindowFn PBEnableWindow = nullptr;
    PBShowWindowFn PBShowWindow = nullptr;
    PBSetFocusFn PBSetFocus = nullptr;
    PBGetWindowTextFn PBGetWindowText = nullptr;
    PBSetWindowTextFn PBSetWindowText = nullptr;
    PBIsCheckedFn PBIsChecked = nullptr;
    PBSetCheckedFn PBSetChecked = nullptr;
    PBMessageBoxFn PBMessageBox = nullptr;
};

struct Unpacker {
    PBSetRequestFn SetRequest = nullptr;
    PBGUnpackArchiveFn GUnpackArchive = nullptr;
};

Core& core();
Unpacker& unpacker();

// Binds every operation of the module `handle` (from dlopen); false when one is missing.
bool bindCore(void* handle, Core& out);
bool bindUnpacker(void* handle, Unpacker& out);

// Loads a module by its absolute path only (never searched for); null on failure.
void* loadModule(const std::u16string& path);
void releaseModule(void* handle);

// Helpers over the bound runtime.
void setVar(const std::u16string& name, const std::u16string& value);
std::u16string evalVar(const std::u16string& expression);
// The expansion cut to a buffer of `bytes` bytes, as EvalVarBuf gives it.
std::u16string evalVarBuf(const std::u16string& expression, int bytes);
// The window's text, read into a buffer of `units` units.
std::u16string windowText(PBWindow window, int units);
// A message box of the runtime when it is loaded, else on the standard error stream.
int messageBox(PBWindow owner, const std::u16string& text, const std::u16string& title, unsigned flags);

// Text 0 of the program's string table: the title of every message box, APPTITLE.
inline const std::u16string TITLE = u"Tervix Quarnel";

} // namespace setup
