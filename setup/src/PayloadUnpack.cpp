#include "PayloadUnpack.h"

#include "PathUtils.h"
#include "Runtime.h"

#include "setupruntime/Text.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <cwchar>

namespace setup {

using namespace setupruntime;

UnpackState& unpackState() {
    static UnpackState state;
    return state;
}

namespace {

PBWindow item(PBWindow dialog, int control) {
    return core().PBDlgGetDlgItem(dialog, control);
}

// "<name> (<size> bytes), modified mm/dd/yyyy hh:mm" with the time in local time. The name is
// inserted as data: nothing in it is read as a format.
std::u16string describeFile(const std::u16string& name, std::uint64_t size, std::time_t modified) {
    std::tm local{};
    ::localtime_r(&modified, &local);
    char date[64];
    std::snprintf(date, sizeof date, "%02d/%02d/%d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  local.tm_hour, local.tm_min);
    std::u16string text = name + u" (" + decimal(static_cast<long long>(size)) + u" " + evalVarBuf(u"#Bytes", 1564) +
                          u"), " + evalVarBuf(u"#Modified", 1564) + u" " + toUTF16(date);
    return text.substr(0, NAME_UNITS - 1);
}

std::time_t fromFileTime(std::uint32_t high, std::uint32_t low) {
    const std::uint64_t ticks = (std::uint64_t(high) << 32) | low;
    constexpr std::uint64_t EPOCH_DIFFERENCE = 11644473600ULL;
    const std::uint64_t seconds = ticks / 10000000ULL;
    return seconds > EPOCH_DIFFERENCE ? static_cast<std::time_t>(seconds - EPOCH_DIFFERENCE) : 0;
}

int notifyTrampoline(int code, std::uint32_t a, std::uint32_t b, const char16_t* c) {
    return OnUnpackNotify(code, a, b, c);
}

int itemTrampoline(int ignored, const char16_t* name, std::uint32_t sizeLow, std::uint32_t sizeHigh,
                   std::uint32_t timeLow, std::uint32_t timeHigh) {
    return OnUnpackFile(ignored, name, sizeLow, sizeHigh, timeLow, timeHigh);
}

} // namespace

int UnpackPayload(const std::u16string& archive, const std::u16string& destination, const std::u16string* password,
                  bool silent, PBDialogCallback progressCallback, ItemCheck check) {
    UnpackState& state = unpackState();
    state.check = check;
    state.cancelled = false;
    if (silent)
        state.silent = true;
    const bool windowed = !state.silent;
    if (windowed)
        core().ShowProgressBox(progressCallback);
    void* module = loadModule((evalVarBuf(u"%PBSFXPATH%", 1564) + toUTF16(PB3DLL_MODULE)).substr(0, NAME_UNITS - 1));
    Unpacker bound;
    if (module == nullptr || !bindUnpacker(module, bound)) {
        releaseModule(module);
        messageBox(nullptr, u"Unable to load module pb3dll", TITLE, PB_MB_ICONERROR | PB_MB_TOPMOST);
        if (windowed && state.progress != nullptr)
            core().PBPostMessage(state.progress, PB_WM_CLOSEPROGRESS, 0, 0);
        return UNPACKER_MISSING;
    }
    unpacker() = bound;
    unpacker().SetRequest(PB_REQUEST_TITLE, TITLE.c_str());
    if (password != nullptr)
        unpacker().SetRequest(PB_REQUEST_PASSWORD, password->c_str());
    if (!FolderExists(destination))
        CreateDirectoryPath(destination);
    state.destination = destination;
    const int result =
        unpacker().GUnpackArchive(nullptr, archive.c_str(), destination.c_str(), 0, notifyTrampoline, itemTrampoline);
    if (windowed && state.progress != nullptr)
        core().PBPostMessage(state.progress, PB_WM_CLOSEPROGRESS, 0, 0);
    unpacker() = Unpacker{};
    releaseModule(module);
    return result;
}

int OnUnpackNotify(int code, std::uint32_t a, std::uint32_t b, const char16_t* c) {
    UnpackState& state = unpackState();
    if (state.cancelled)
        return -1;
    switch (code) {
    case 1:
        state.total = a + (std::uint64_t(b) << 32);
        return 0;
    case 2:
        state.done = a + (std::uint64_t(b) << 32);
        SetProgressPosition();
        return 0;
    case 3: {
        std::u16string password;
        if (AskArchivePassword(password) != 0) {
            state.cancelled = true;
            return 2;
        }
        unpacker().SetRequest(PB_REQUEST_PASSWORD, password.c_str());
        return 0;
    }
    case 4: {
        const std::u16string text =
            (evalVarBuf(u"#errorcreatefile", 1564) + (c != nullptr ? c : u"")).substr(0, NAME_UNITS - 1);
        return messageBox(nullptr, text, TITLE, PB_MB_CANCELTRYCONTINUE | PB_MB_ICONERROR | PB_MB_DEFBUTTON2);
    }
    default:
        return 0;
    }
}

int OnUnpackFile(int, const char16_t* item, std::uint32_t sizeLow, std::uint32_t sizeHigh, std::uint32_t timeLow,
                 std::uint32_t timeHigh) {
    UnpackState& state = unpackState();
    char16_t copy[NAME_UNITS];
    copyText(item != nullptr ? item : u"", copy, NAME_UNITS);
    SetProgressText(copy);
    const int answer = state.check != nullptr ? state.check(copy, sizeLow, sizeHigh, timeHigh, timeLow) : 0;
    if (answer == 1)
        return 1;
    if (answer == 2) {
        state.cancelled = true;
        return 2;
    }
    if (std::u16string_view(copy) != std::u16string_view(item != nullptr ? item : u"")) {
        unpacker().SetRequest(PB_REQUEST_ITEM_NAME, copy);
        return 3;
    }
    return 0;
}

int CheckTargetFile(char16_t* name, std::uint32_t sizeLow, std::uint32_t sizeHigh, std::uint32_t& timeHigh,
                    std::uint32_t& timeLow) {
    UnpackState& state = unpackState();
    char16_t work[NAME_UNITS];
    copyText(name, work, NAME_UNITS);
    const int property = core().CheckFileProp(0, work, 1564);
    if (property == 0)
        return 1;
    if (property == 2)
        copyText(work, name, NAME_UNITS);
    const std::u16string target = name;
    // Only what is below the destination without a link on the way is asked about; the
    // unpacker refuses to write through a link anyway.
    struct stat existing {};
    if (EntryBelow(state.destination, target, existing)) {
        if (state.overwriteMode == 1)
            return 1;
        if (state.overwriteMode == 2) {
            setVar(u"CURFILE", target);
            DescribeOverwriteFiles(target, sizeLow, sizeHigh, timeHigh, timeLow);
            setVar(u"PBDLGOVERFILE2", u"#Location %CURFILE%");
            switch (core().ShowDialogBox(u"dlgoverwrite", OverwriteDialogProc)) {
            case 2:
            case 4:
                return 2;
            case 6:
                return 1;
            case 7:
                state.overwriteMode = 0;
                break;
            case 8:
                state.overwriteMode = 1;
                return 1;
            default:
                break;
            }
        }
        // A read-only target needs no change: the unpacker removes the old entry, which needs a
        // writable folder only, and creates the item's missing folders relative to the
        // destination.
    }
    ++state.extractedFiles;
    return 0;
}

void SetProgressText(const std::u16string& itemName) {
    UnpackState& state = unpackState();
    setVar(u"EXTNAME", FileNamePart(itemName));
    if (state.silent || state.text == nullptr)
        return;
    core().PBSetWindowText(state.text, evalVarBuf(u"%PBEXTTEXT%", 1564).c_str());
}

void SetProgressPosition() {
    UnpackState& state = unpackState();
    if (state.silent || state.bar == nullptr || state.total == 0)
        return;
    const std::uint64_t position = state.done * 100 / state.total;
    core().PBSendMessage(state.bar, PB_PBM_SETPOS, static_cast<std::intptr_t>(position), 0);
}

int ProgressDialogProc(int event, PBWindow dialog, int control) {
    UnpackState& state = unpackState();
    switch (event) {
    case 0:
        state.progress = dialog;
        state.bar = item(dialog, 20);
        state.text = item(dialog, 21);
        core().PBEnableWindow(item(dialog, 3), 0);
        core().PBEnableWindow(item(dialog, 1), 0);
        if (evalVarBuf(u"%PBEXTHC%", 8) == u"1")
            core().PBShowWindow(item(dialog, 2), 0);
        return 0;
    case 1:
        if (control == 2 && AskCancelExtraction(dialog))
            state.cancelled = true;
        return 0;
    case 3:
        AskCancelExtraction(dialog);
        return 0;
    default:
        return 0;
    }
}

bool AskCancelExtraction(PBWindow owner) {
    return messageBox(owner, evalVarBuf(u"#askcancelext", 1040), TITLE,
                      PB_MB_YESNO | PB_MB_ICONWARNING | PB_MB_DEFBUTTON2) == PB_IDYES;
}

int AskArchivePassword(std::u16string& password) {
    const int answer = core().ShowDialogBox(u"dlgstdpwd", PasswordDialogProc);
    if (answer == 2 || answer == 4)
        return answer;
    password = evalVarBuf(u"%PBDLGPW%", 782);
    return 0;
}

int PasswordDialogProc(int event, PBWindow dialog, int control) {
    if (event == 0) {
        core().PBSetFocus(item(dialog, 5));
        return 0;
    }
    if (event == 3 || (event == 1 && control == 0)) {
        const std::u16string text = windowText(item(dialog, 5), static_cast<int>(NAME_UNITS) - 1);
        setVar(u"PBDLGPW", text);
        return 1;
    }
    if (event == 1 && control == 1)
        return 2;
    return 0;
}

int OverwriteDialogProc(int event, PBWindow dialog, int control) {
    if (event != 1)
        return 0;
    switch (control) {
    case 0:
        return AskCancelExtraction(dialog) ? 2 : 0;
    case 10:
        return core().PBIsChecked(item(dialog, 12)) ? 7 : 5;
    case 11:
        return core().PBIsChecked(item(dialog, 12)) ? 8 : 6;
    default:
        return 0;
    }
}

void DescribeOverwriteFiles(const std::u16string& target, std::uint32_t sizeLow, std::uint32_t sizeHigh,
                            std::uint32_t timeHigh, std::uint32_t timeLow) {
    const std::u16string name = FileNamePart(target);
    setVar(u"CURFILENAME", name);
    struct stat status {};
    if (!EntryBelow(unpackState().destination, target, status) || S_ISDIR(status.st_mode))
        return;
    setVar(u"PBDLGOVERFILE1", describeFile(name, static_cast<std::uint64_t>(status.st_size), status.st_mtime));
    setVar(u"PBDLGOVERFILE3",
           describeFile(name, (std::uint64_t(sizeHigh) << 32) | sizeLow, fromFileTime(timeHigh, timeLow)));
}

} // namespace setup
