#include "Runtime.h"

#include "setupruntime/Text.h"

#include <dlfcn.h>

#include <cstdio>
#include <vector>

namespace setup {

Core& core() {
    static Core instance;
    return instance;
}

Unpacker& unpacker() {
    static Unpacker instance;
    return instance;
}

namespace {

template <typename Function> bool bind(void* handle, const char* name, Function& out) {
    out = reinterpret_cast<Function>(::dlsym(handle, name));
    return out != nullptr;
}

} // namespace

bool bindCore(void* handle, Core& out) {
    Core bound;
    const bool complete =
        bind(handle, "SetVar", bound.SetVar) && bind(handle, "EvalVar", bound.EvalVar) &&
        bind(handle, "EvalVarBuf", bound.EvalVarBuf) && bind(handle, "PBFindString", bound.PBFindString) &&
        bind(handle, "ShowDialogBox", bound.ShowDialogBox) && bind(handle, "ShowProgressBox", bound.ShowProgressBox) &&
        bind(handle, "PBDlgGetDlgItem", bound.PBDlgGetDlgItem) && bind(handle, "CheckFileProp", bound.CheckFileProp) &&
        bind(handle, "ReplaceVarInFile", bound.ReplaceVarInFile) && bind(handle, "InitSFX", bound.InitSFX) &&
        bind(handle, "PBSendMessage", bound.PBSendMessage) && bind(handle, "PBPostMessage", bound.PBPostMessage) &&
        bind(handle, "PBEnableWindow", bound.PBEnableWindow) && bind(handle, "PBShowWindow", bound.PBShowWindow) &&
        bind(handle, "PBSetFocus", bound.PBSetFocus) && bind(handle, "PBGetWindowText", bound.PBGetWindowText) &&
        bind(handle, "PBSetWindowText", bound.PBSetWindowText) && bind(handle, "PBIsChecked", bound.PBIsChecked) &&
        bind(handle, "PBSetChecked", bound.PBSetChecked) && bind(handle, "PBMessageBox", bound.PBMessageBox);
    if (complete)
        out = bound;
    return complete;
}

bool bindUnpacker(void* handle, Unpacker& out) {
    Unpacker bound;
    const bool complete =
        bind(handle, "SetRequest", bound.SetRequest) && bind(handle, "GUnpackArchive", bound.GUnpackArchive);
    if (complete)
        out = bound;
    return complete;
}

void* loadModule(const std::u16string& path) {
    const std::string bytes = setupruntime::toUTF8(path);
    if (bytes.empty() || bytes.front() != '/')
        return nullptr;
    return ::dlopen(bytes.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void releaseModule(void* handle) {
    if (handle != nullptr)
        ::dlclose(handle);
}

void setVar(const std::u16string& name, const std::u16string& value) {
    core().SetVar(name.c_str(), value.c_str());
}

std::u16string evalVar(const std::u16string& expression) {
    const char16_t* text = core().EvalVar(expression.c_str());
    return text != nullptr ? std::u16string(text) : std::u16string();
}

std::u16string evalVarBuf(const std::u16string& expression, int bytes) {
    std::vector<char16_t> buffer(static_cast<std::size_t>(bytes) / 2 + 1, u'\0');
    core().EvalVarBuf(expression.c_str(), buffer.data(), bytes);
    return buffer.data();
}

std::u16string windowText(PBWindow window, int units) {
    std::vector<char16_t> buffer(static_cast<std::size_t>(units) + 1, u'\0');
    core().PBGetWindowText(window, buffer.data(), units);
    return buffer.data();
}

int messageBox(PBWindow owner, const std::u16string& text, const std::u16string& title, unsigned flags) {
    if (core().PBMessageBox != nullptr)
        return core().PBMessageBox(owner, text.c_str(), title.c_str(), flags);
    std::fprintf(stderr, "%s: %s\n", setupruntime::toUTF8(title).c_str(), setupruntime::toUTF8(text).c_str());
    return setupruntime::PB_IDCANCEL;
}

} // namespace setup
