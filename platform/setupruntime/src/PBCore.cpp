#include "Runtime.h"

#include "setupruntime/Text.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

namespace setupruntime {

namespace {

struct Store {
    std::map<std::u16string, std::u16string> variables;
    std::vector<std::u16string> arguments; // behind PARAMS: the command line without the program
    std::u16string lastEvaluation;
    std::vector<std::unique_ptr<Dialog>> progressWindows;
};

Store& store() {
    static Store instance;
    return instance;
}

// The #Key texts (English).
const std::map<std::u16string, std::u16string>& keyTexts() {
    static const std::map<std::u16string, std::u16string> texts = {
        {u"Next", u"Next >"},
        {u"BrowseFolders", u"Choose the folder the setup files are unpacked into."},
        {u"WizDirTitle", u"Destination folder"},
        {u"AskBrowseFolders", u"Select the destination folder"},
        {u"FolderWarning", u"Please enter a destination folder."},
        {u"Extracting", u"Extracting files"},
        {u"ErrorUnpacking", u"The setup files could not be unpacked. Error code:"},
        {u"DefTaskDesc", u"Start the product's setup program"},
        {u"errorcreatefile", u"Cannot create the file "},
        {u"askcancelext", u"Do you want to cancel the extraction?"},
        {u"Location", u"Location:"},
        {u"Bytes", u"bytes"},
        {u"Modified", u"modified"},
    };
    return texts;
}

bool isNameUnit(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

std::u16string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return toUTF16(home);
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return toUTF16(entry->pw_dir);
    return u"/";
}

std::vector<std::u16string> commandLineArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> arguments;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        arguments.push_back(toUTF16(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!arguments.empty())
        arguments.erase(arguments.begin()); // the program
    return arguments;
}

std::u16string joined(const std::vector<std::u16string>& parts) {
    std::u16string text;
    for (const std::u16string& part : parts)
        text += (text.empty() ? u"" : u" ") + part;
    return text;
}

} // namespace

std::u16string variable(const std::u16string& name) {
    const auto found = store().variables.find(name);
    return found != store().variables.end() ? found->second : std::u16string();
}

std::u16string expand(std::u16string_view expression) {
    const auto& variables = store().variables;
    std::u16string out;
    out.reserve(expression.size());
    for (std::size_t i = 0; i < expression.size();) {
        const char16_t c = expression[i];
        if (c == u'%') {
            std::size_t end = i + 1;
            while (end < expression.size() && isNameUnit(expression[end]))
                ++end;
            if (end > i + 1 && end < expression.size() && expression[end] == u'%') {
                const auto found = variables.find(std::u16string(expression.substr(i + 1, end - i - 1)));
                if (found != variables.end()) {
                    out += found->second;
                    i = end + 1;
                    continue;
                }
            }
        } else if (c == u'#') {
            std::size_t end = i + 1;
            while (end < expression.size() && isNameUnit(expression[end]) && expression[end] != u'_')
                ++end;
            const auto found = keyTexts().find(std::u16string(expression.substr(i + 1, end - i - 1)));
            if (found != keyTexts().end()) {
                out += found->second;
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace setupruntime

using namespace setupruntime;

PBWindowRecord& Dialog::control(int number) {
    std::unique_ptr<PBWindowRecord>& record = controls[number];
    if (!record) {
        record = std::make_unique<PBWindowRecord>();
        record->dialog = this;
        record->control = number;
    }
    return *record;
}

int Dialog::send(int event, int controlNumber) {
    return callback != nullptr ? callback(event, &window, controlNumber) : 0;
}

namespace {

std::unique_ptr<Dialog> makeDialog(const std::u16string& name, PBDialogCallback callback) {
    auto dialog = std::make_unique<Dialog>();
    dialog->name = name;
    dialog->callback = callback;
    dialog->window.dialog = dialog.get();
    // What the runtime's dialog templates show before the callback sets them up.
    if (name == u"dlgwizseldir")
        dialog->control(20).text = variable(u"DLGSELPATH");
    return dialog;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void SetVar(const char16_t* name, const char16_t* value) {
    if (name == nullptr)
        return;
    std::u16string& stored = store().variables[name];
    stored = expand(value != nullptr ? value : u"");
    dialogEngine().variableSet(name, stored);
}

__attribute__((visibility("default"))) const char16_t* EvalVar(const char16_t* expression) {
    store().lastEvaluation = expand(expression != nullptr ? expression : u"");
    return store().lastEvaluation.c_str();
}

__attribute__((visibility("default"))) void EvalVarBuf(const char16_t* expression, char16_t* buffer, int bytes) {
    if (buffer == nullptr || bytes < 2)
        return;
    copyText(expand(expression != nullptr ? expression : u""), buffer, static_cast<std::size_t>(bytes) / 2);
}

__attribute__((visibility("default"))) const char16_t* PBFindString(const char16_t* text, const char16_t* sought,
                                                                    int whole, int /*from*/) {
    static std::u16string answer;
    const std::u16string haystack = expand(text != nullptr ? text : u"");
    const std::u16string needle = sought != nullptr ? sought : u"";
    long long position = 0;
    if (whole == 1) {
        // Whole arguments: those of the command line when the text is PARAMS, else blank-separated words.
        std::vector<std::u16string> words;
        if (haystack == variable(u"PARAMS")) {
            words = store().arguments;
        } else {
            std::u16string word;
            for (char16_t c : haystack + u" ") {
                if (c == u' ') {
                    if (!word.empty())
                        words.push_back(word);
                    word.clear();
                } else {
                    word += c;
                }
            }
        }
        for (std::size_t i = 0; i < words.size() && position == 0; ++i)
            if (words[i] == needle)
                position = static_cast<long long>(i) + 1;
    } else if (const std::size_t at = haystack.find(needle); !needle.empty() && at != std::u16string::npos) {
        position = static_cast<long long>(at) + 1;
    }
    answer = decimal(position);
    return answer.c_str();
}

__attribute__((visibility("default"))) int InitSFX(void* /*instance*/) {
    Store& state = store();
    state.arguments = commandLineArguments();
    for (std::size_t i = 0; i < state.arguments.size(); ++i)
        state.variables[u"PARAM" + decimal(static_cast<long long>(i) + 1)] = state.arguments[i];
    for (std::size_t i = state.arguments.size(); i < 9; ++i)
        state.variables[u"PARAM" + decimal(static_cast<long long>(i) + 1)] = u"";
    state.variables[u"PARAMS"] = joined(state.arguments);
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    state.variables[u"MYDOCDIR"] =
        documents != nullptr && *documents != '\0' ? toUTF16(documents) : homeFolder() + u"/Documents";
    return 1;
}

__attribute__((visibility("default"))) int ShowDialogBox(const char16_t* name, PBDialogCallback callback) {
    std::unique_ptr<Dialog> dialog = makeDialog(name != nullptr ? name : u"", callback);
    if (const int answer = dialog->send(0, 0); answer != 0)
        return answer;
    const int answer = dialogEngine().runDialog(*dialog);
    dialog->closed = true;
    return answer;
}

__attribute__((visibility("default"))) PBWindow ShowProgressBox(PBDialogCallback callback) {
    store().progressWindows.push_back(makeDialog(u"progress", callback));
    Dialog& dialog = *store().progressWindows.back();
    dialogEngine().progressOpened(dialog);
    dialog.send(0, 0);
    return &dialog.window;
}

__attribute__((visibility("default"))) PBWindow PBDlgGetDlgItem(PBWindow dialog, int control) {
    if (dialog == nullptr || dialog->dialog == nullptr)
        return nullptr;
    return &dialog->dialog->control(control);
}

__attribute__((visibility("default"))) int CheckFileProp(int /*what*/, char16_t* name, int bytes) {
    if (name == nullptr || bytes < 2)
        return 1;
    std::u16string text = name;
    const int answer = dialogEngine().fileProperties(text);
    if (answer == 2)
        copyText(text, name, static_cast<std::size_t>(bytes) / 2);
    return answer;
}

__attribute__((visibility("default"))) int ReplaceVarInFile(const char16_t* source, const char16_t* target,
                                                            int /*mode*/) {
    if (source == nullptr || target == nullptr)
        return 0;
    std::ifstream in(toUTF8(source), std::ios::binary);
    if (!in)
        return 0;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(toUTF8(target), std::ios::binary | std::ios::trunc);
    out << toUTF8(expand(toUTF16(bytes)));
    return out.good() ? 1 : 0;
}

__attribute__((visibility("default"))) std::intptr_t PBSendMessage(PBWindow window, unsigned message, std::intptr_t w,
                                                                   std::intptr_t /*l*/) {
    if (window == nullptr || window->dialog == nullptr)
        return 0;
    if (message == PB_PBM_SETPOS) {
        const int previous = window->position;
        window->position = static_cast<int>(w);
        dialogEngine().progressChanged(*window->dialog, window->position);
        return previous;
    }
    return 0;
}

__attribute__((visibility("default"))) int PBPostMessage(PBWindow window, unsigned message, std::intptr_t,
                                                         std::intptr_t) {
    if (window == nullptr || window->dialog == nullptr)
        return 0;
    if (message == PB_WM_CLOSEPROGRESS && !window->dialog->closed) {
        window->dialog->closed = true;
        dialogEngine().progressClosed(*window->dialog);
    }
    return 1;
}

__attribute__((visibility("default"))) void PBEnableWindow(PBWindow window, int enable) {
    if (window == nullptr)
        return;
    window->enabled = enable != 0;
    dialogEngine().controlChanged(*window, "enable");
}

__attribute__((visibility("default"))) void PBShowWindow(PBWindow window, int show) {
    if (window == nullptr)
        return;
    window->visible = show != 0;
    dialogEngine().controlChanged(*window, "show");
}

__attribute__((visibility("default"))) void PBSetFocus(PBWindow window) {
    if (window != nullptr && window->dialog != nullptr)
        window->dialog->focus = window->control;
}

__attribute__((visibility("default"))) int PBGetWindowText(PBWindow window, char16_t* text, int units) {
    if (text == nullptr || units < 1)
        return 0;
    return static_cast<int>(copyText(window != nullptr ? window->text : u"", text, static_cast<std::size_t>(units)));
}

__attribute__((visibility("default"))) void PBSetWindowText(PBWindow window, const char16_t* text) {
    if (window == nullptr)
        return;
    window->text = text != nullptr ? text : u"";
    dialogEngine().controlChanged(*window, "text");
}

__attribute__((visibility("default"))) int PBIsChecked(PBWindow window) {
    return window != nullptr && window->checked ? 1 : 0;
}

__attribute__((visibility("default"))) void PBSetChecked(PBWindow window, int checked) {
    if (window == nullptr)
        return;
    window->checked = checked != 0;
    dialogEngine().controlChanged(*window, "check");
}

__attribute__((visibility("default"))) int PBMessageBox(PBWindow owner, const char16_t* text, const char16_t* title,
                                                        unsigned flags) {
    return dialogEngine().messageBox(owner != nullptr ? owner->dialog : nullptr, text != nullptr ? text : u"",
                                     title != nullptr ? title : u"", flags);
}

} // extern "C"
