#include "SetupScript.h"

#include "PathUtils.h"
#include "PayloadUnpack.h"
#include "Runtime.h"

#include "setupruntime/Text.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace setup {

using namespace setupruntime;

namespace {

PBWindow item(PBWindow dialog, int control) {
    return core().PBDlgGetDlgItem(dialog, control);
}

// The decimal value of the text: leading white space and a sign accepted; no digits give 0.
int decimalValue(const std::u16string& text) {
    const std::string bytes = toUTF8(text);
    return static_cast<int>(std::strtol(bytes.c_str(), nullptr, 10));
}

bool flagIs(const std::u16string& expression, const std::u16string& value) {
    return evalVarBuf(expression, 8) == value;
}

std::u16string gBrowseInitial;
std::u16string gBrowseChosen;

int BrowsePageProc(int event, PBWindow dialog, int control) {
    if (event == 0) {
        core().PBSetWindowText(item(dialog, 20), gBrowseInitial.c_str());
        return 0;
    }
    if (event == 1 && control == 1) {
        gBrowseChosen = windowText(item(dialog, 20), 520);
        return 1;
    }
    if (event == 1 && control == 2)
        return 2;
    return 0;
}

std::string realPath(const std::string& path) {
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

int& pageCounter() {
    static int counter = 0;
    return counter;
}

std::u16string& programPath() {
    static std::u16string path;
    return path;
}

bool SetVarFromEnvironment(const char* environmentName, const std::u16string& variableName) {
    const char* value = std::getenv(environmentName);
    if (value == nullptr)
        return false;
    setVar(variableName, toUTF16(value));
    return true;
}

bool CompareExpanded(const std::u16string& a, const std::u16string& b) {
    return evalVarBuf(a, 8192) == evalVarBuf(b, 8192);
}

bool BrowseForFolder(PBWindow, const std::u16string& prompt, const std::u16string& initial, std::u16string& out) {
    gBrowseInitial = initial;
    gBrowseChosen.clear();
    setVar(u"PBDLGBROWSEPROMPT", prompt);
    const int answer = core().ShowDialogBox(u"dlgbrowse", BrowsePageProc);
    out = answer == 1 ? gBrowseChosen : std::u16string();
    return !out.empty();
}

bool LaunchProductSetup(const std::u16string& program, const std::u16string& destination) {
    const std::string resolved = realPath(toUTF8(program));
    std::string inside = realPath(toUTF8(destination));
    struct stat status {};
    if (resolved.empty() || inside.empty() || ::stat(resolved.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::access(resolved.c_str(), X_OK) != 0)
        return false;
    if (inside.back() != '/')
        inside += '/';
    if (resolved.rfind(inside, 0) != 0)
        return false;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* arguments[] = {const_cast<char*>(resolved.c_str()), nullptr};
    pid_t child = 0;
    const int started = ::posix_spawn(&child, resolved.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return started == 0;
}

int RunSetupScript() {
    UnpackState& state = unpackState();
    state.extractedFiles = 0;
    for (const char16_t* name : {u"EXITCODE", u"TOTALEXTFILE", u"NEEDREBOOT", u"SILENT"})
        setVar(name, u"0");
    setVar(u"ARCFILEVER", u"2022.1.0.8538");
    setVar(u"ARCPRODVER", u"2022.1.0.8538");
    SetVarFromEnvironment("USERPROFILE", u"USERPROFILE");
    setVar(u"SELLANG", u"English");
    setVar(u"PBLANGID", u"1033");
    setVar(u"DESTPATH", u"");
    setVar(u"VCOMPMAIN", u"1");
    setVar(u"PBDLGWIZLOOK", u"1");
    setVar(u"PBWIZLABEL", u"");
    setVar(u"PBDLGNEXTC", u"#Next");
    pageCounter() = 0;

    // The switches are whole arguments of the command line.
    setVar(u"RES1", core().PBFindString(u"%PARAMS%", u"/s", 1, 0));
    if (!CompareExpanded(u"%RES1%", u"0"))
        setVar(u"SILENT", u"1");
    setVar(u"RES2", core().PBFindString(u"%PARAMS%", u"/d", 1, 0));
    setVar(u"DPATH", u"%MYDOCDIR%");
    if (!CompareExpanded(u"%RES2%", u"0") && !CompareExpanded(u"%PARAM3%", u""))
        setVar(u"DPATH", u"%PARAM3%");
    setVar(u"RES3", core().PBFindString(u"%PARAMS%", u"/l", 1, 0));
    if (!CompareExpanded(u"%RES3%", u"0"))
        setVar(u"LAUNCH", u"1");

    setVar(u"DESTPATH", u"%DPATH%/Tervix Quarnel 2022.1");
    setVar(u"PBWIZHEADER", u"%PBSFXPATH%pbheader.bmp");

    setVar(u"DLGSELPROMPT", u"#BrowseFolders");
    setVar(u"DLGSELPATH", u"%DESTPATH%");
    setVar(u"PBDLGCAPTION", u"#WizDirTitle");
    setVar(u"DLGSELPROMPT2", u"#AskBrowseFolders");
    if (evalVar(u"%SILENT%") != u"1") {
        const int answer = core().ShowDialogBox(u"dlgwizseldir", SelectDirPageProc);
        if (answer == 2)
            return 2;
        if (answer == 4)
            return 3;
        setVar(u"DESTPATH", u"%DLGSELPATH%");
        ++pageCounter();
    }

    const bool silent = evalVar(u"%SILENT%") == u"1";
    setVar(u"PBEXTTEXT", u"#Extracting");
    setVar(u"PBEXTHC", u"0");
    const std::u16string destination = evalVarBuf(u"%DESTPATH%", 1564);
    const int result = UnpackPayload(programPath(), destination, nullptr, silent, ProgressDialogProc, CheckTargetFile);
    setVar(u"TOTALEXTFILE", decimal(state.extractedFiles));
    if (state.cancelled)
        return 2;
    if (result != 0) {
        setVar(u"PBEXTERR", decimal(result));
        messageBox(nullptr, evalVar(u"#ErrorUnpacking %PBEXTERR%"), TITLE, PB_MB_ICONERROR);
        return 1;
    }

    int answer = 0;
    for (;;) {
        pageCounter() = 0;
        if (evalVar(u"%SILENT%") == u"1" && evalVar(u"%LAUNCH%") != u"1")
            return decimalValue(evalVar(u"%EXITCODE%"));
        setVar(u"PBWIZWATERM", u"%PBSFXPATH%pbwaterm.bmp");
        core().ReplaceVarInFile(evalVar(u"%PBSFXPATH%pbfin%SELLANG%.rtf").c_str(),
                                evalVar(u"%PBSFXPATH%pbfin%SELLANG%srv.rtf").c_str(), 1);
        setVar(u"PBDLGRICHTEXT", u"%PBSFXPATH%pbfin%SELLANG%srv.rtf");
        setVar(u"PBRUNTASK1V", u"1");
        setVar(u"PBRUNTASK1S", u"1");
        setVar(u"PBRUNTASK1C", u"#DefTaskDesc");
        answer = evalVar(u"%SILENT%") != u"1" ? core().ShowDialogBox(u"dlgwizfinal", FinalPageProc) : 0;
        if (answer == 3) {
            --pageCounter();
            continue;
        }
        if (answer == 4)
            return 3;
        ++pageCounter();
        break;
    }

    const std::u16string folder = evalVarBuf(u"%DESTPATH%/", 1564);
    if (::chdir(toUTF8(folder).c_str()) == 0 && flagIs(u"%PBRUNTASK1S%", u"1"))
        LaunchProductSetup(evalVarBuf(u"%DESTPATH%/Quarnel2022.1/Setup", 1564), evalVarBuf(u"%DESTPATH%", 1564));
    if (answer == -5001)
        return 3;
    return decimalValue(evalVar(u"%EXITCODE%"));
}

int SelectDirPageProc(int event, PBWindow dialog, int control) {
    if (event == 0) {
        core().PBSetFocus(item(dialog, 20));
        if (pageCounter() == 0)
            core().PBEnableWindow(item(dialog, 3), 0);
        if (flagIs(u"%PBDISABDIR%", u"1")) {
            core().PBEnableWindow(item(dialog, 20), 0);
            core().PBEnableWindow(item(dialog, 21), 0);
        }
        return 0;
    }
    if (event == 3)
        return SelectDirPageProc(1, dialog, 1);
    if (event != 1)
        return 0;
    switch (control) {
    case 1: {
        const std::u16string folder = windowText(item(dialog, 20), 520);
        if (folder.empty()) {
            messageBox(dialog, evalVarBuf(u"#FolderWarning", 1040), u"", PB_MB_ICONERROR);
            return 0;
        }
        setVar(u"DLGSELPATH", folder);
        return 1;
    }
    case 2:
        return 2;
    case 3:
        return 3;
    case 21: {
        const std::u16string initial = windowText(item(dialog, 20), 520);
        std::u16string chosen;
        if (BrowseForFolder(dialog, evalVarBuf(u"#AskBrowseFolders", 1040), initial, chosen))
            core().PBSetWindowText(item(dialog, 20), chosen.c_str());
        return 0;
    }
    default:
        return 0;
    }
}

int FinalPageProc(int event, PBWindow dialog, int control) {
    if (event == 0) {
        if (!flagIs(u"%PBRUNTASK1V%", u"1"))
            core().PBShowWindow(item(dialog, 6), 0);
        if (!flagIs(u"%PBRUNTASK2V%", u"1"))
            core().PBShowWindow(item(dialog, 7), 0);
        core().PBSetChecked(item(dialog, 6), flagIs(u"%PBRUNTASK1S%", u"1"));
        core().PBSetChecked(item(dialog, 7), flagIs(u"%PBRUNTASK2S%", u"1"));
        if (pageCounter() == 0)
            core().PBEnableWindow(item(dialog, 3), 0);
        core().PBShowWindow(item(dialog, 2), 0);
        return 0;
    }
    if (event != 1)
        return 0;
    if (control == 1 || control == 2) {
        setVar(u"PBRUNTASK1S", core().PBIsChecked(item(dialog, 6)) ? u"1" : u"0");
        setVar(u"PBRUNTASK2S", core().PBIsChecked(item(dialog, 7)) ? u"1" : u"0");
        return 1;
    }
    return control == 3 ? 3 : 0;
}

} // namespace setup
