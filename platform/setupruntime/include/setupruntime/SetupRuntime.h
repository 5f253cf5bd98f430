#pragma once

#include <cstdint>

// The interface of the setup runtime: the modules PBCore.so (variables, dialogs, runtime start)
// and pb3dll.so (payload unpacker), which the setup program loads from its private runtime folder
// and binds by name. Texts are zero-terminated UTF-16; buffer sizes are in bytes.
//
// Dialogs: a dialog callback gets an event number, the dialog's window and a control number.
// Event 0: the dialog is set up. Event 1: a command came from that control. Event 3: a further
// notification of the runtime (the Enter key on a wizard page, the close box of the progress
// window). Answer 0 keeps the dialog open; a non-zero answer closes it and becomes
// ShowDialogBox's result. ShowDialogBox may also answer 4 (closed) or -5001 by itself.
//
// Windows: the controls of a dialog are reached through PBDlgGetDlgItem and handled with the
// window functions below, which stand for the window system's own.
extern "C" {

typedef struct PBWindowRecord* PBWindow;
typedef int (*PBDialogCallback)(int event, PBWindow dialog, int control);

// pb3dll's callbacks. Notification codes: 1 total (a + b * 2^32), 2 progress (the same form),
// 3 archive password needed, 4 a target file cannot be created (c its path; answers 2 cancel,
// 10 try again, 11 continue), 5 an item was written (c its path). Answer -1 stops the unpacking.
typedef int (*PBUnpackNotify)(int code, std::uint32_t a, std::uint32_t b, const char16_t* c);
// Per file: its target path (the destination folder joined with the item's name), its size and
// modification time (a file time: 100 ns units since 1601-01-01 UTC, low and high halves).
// Answers: 0 write, 1 skip, 2 abort, 3 write under the name given by SetRequest(1, ...).
typedef int (*PBUnpackItem)(int ignored, const char16_t* item, std::uint32_t sizeLow, std::uint32_t sizeHigh,
                            std::uint32_t timeLow, std::uint32_t timeHigh);

// PBCore.so
typedef void (*PBSetVarFn)(const char16_t* name, const char16_t* value);
// The expansion stays valid until the next EvalVar call.
typedef const char16_t* (*PBEvalVarFn)(const char16_t* expression);
typedef void (*PBEvalVarBufFn)(const char16_t* expression, char16_t* buffer, int bytes);
typedef const char16_t* (*PBFindStringFn)(const char16_t* text, const char16_t* sought, int whole, int from);
typedef int (*PBShowDialogBoxFn)(const char16_t* name, PBDialogCallback callback);
typedef PBWindow (*PBShowProgressBoxFn)(PBDialogCallback callback);
typedef PBWindow (*PBDlgGetDlgItemFn)(PBWindow dialog, int control);
typedef int (*PBCheckFilePropFn)(int what, char16_t* name, int bytes);
typedef int (*PBReplaceVarInFileFn)(const char16_t* source, const char16_t* target, int mode);
typedef int (*PBInitSFXFn)(void* instance);
// Window functions.
typedef std::intptr_t (*PBSendMessageFn)(PBWindow window, unsigned message, std::intptr_t w, std::intptr_t l);
typedef int (*PBPostMessageFn)(PBWindow window, unsigned message, std::intptr_t w, std::intptr_t l);
typedef void (*PBEnableWindowFn)(PBWindow window, int enable);
typedef void (*PBShowWindowFn)(PBWindow window, int show);
typedef void (*PBSetFocusFn)(PBWindow window);
// Copies the window's text cut to `units` UTF-16 units with its zero; gives the units copied.
typedef int (*PBGetWindowTextFn)(PBWindow window, char16_t* text, int units);
typedef void (*PBSetWindowTextFn)(PBWindow window, const char16_t* text);
typedef int (*PBIsCheckedFn)(PBWindow window);
typedef void (*PBSetCheckedFn)(PBWindow window, int checked);
// Shows a message box (owner may be null); gives the button pressed (PB_ID...).
typedef int (*PBMessageBoxFn)(PBWindow owner, const char16_t* text, const char16_t* title, unsigned flags);

// pb3dll.so
typedef void (*PBSetRequestFn)(int kind, const char16_t* text);
typedef int (*PBGUnpackArchiveFn)(void* instance, const char16_t* program, const char16_t* destination, int flags,
                                  PBUnpackNotify notify, PBUnpackItem item);

} // extern "C"

namespace setupruntime {

// Message-box flags and answers, as the window system numbers them.
inline constexpr unsigned PB_MB_OK = 0x0;
inline constexpr unsigned PB_MB_YESNO = 0x4;
inline constexpr unsigned PB_MB_CANCELTRYCONTINUE = 0x6;
inline constexpr unsigned PB_MB_BUTTONS = 0xF;
inline constexpr unsigned PB_MB_ICONERROR = 0x10;
inline constexpr unsigned PB_MB_ICONWARNING = 0x30;
inline constexpr unsigned PB_MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned PB_MB_TOPMOST = 0x40000;
inline constexpr int PB_IDOK = 1;
inline constexpr int PB_IDCANCEL = 2;
inline constexpr int PB_IDYES = 6;
inline constexpr int PB_IDNO = 7;
inline constexpr int PB_IDTRYAGAIN = 10;
inline constexpr int PB_IDCONTINUE = 11;

// Window messages the setup program sends.
inline constexpr unsigned PB_PBM_SETPOS = 1026;       // progress bar position, w in 0..100
inline constexpr unsigned PB_WM_CLOSEPROGRESS = 1038; // closes the progress window

// SetRequest kinds.
inline constexpr int PB_REQUEST_ITEM_NAME = 1;
inline constexpr int PB_REQUEST_PASSWORD = 2;
inline constexpr int PB_REQUEST_TITLE = 3;

// GUnpackArchive's error results (0 is success).
inline constexpr int PB_UNPACK_NO_PAYLOAD = 1;   // the program file holds no readable payload
inline constexpr int PB_UNPACK_BAD_ARCHIVE = 2;  // the payload cannot be read (corrupt, data or CRC error)
inline constexpr int PB_UNPACK_REFUSED_NAME = 3; // an item name leads outside the destination
inline constexpr int PB_UNPACK_WRITE_FAILED = 4; // a target could not be written and the user cancelled
inline constexpr int PB_UNPACK_ABORTED = 5;      // stopped by -1 to a notification or 2 to an item

// The export names.
inline constexpr const char* PBCORE_MODULE = "PBCore.so";
inline constexpr const char* PB3DLL_MODULE = "pb3dll.so";

} // namespace setupruntime
