#pragma once

#include "setupruntime/SetupRuntime.h"

#include <map>
#include <memory>
#include <string>

// The inside of PBCore.so: the variable store, the dialogs and their controls, and the engine
// that shows them (the terminal in the shipped module, a script in the tests' module).
struct PBWindowRecord {
    struct Dialog* dialog = nullptr;
    int control = 0; // 0 for the dialog itself
    std::u16string text;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    int position = 0;
};

struct Dialog {
    std::u16string name;
    PBDialogCallback callback = nullptr;
    PBWindowRecord window;
    std::map<int, std::unique_ptr<PBWindowRecord>> controls;
    int focus = 0;
    bool closed = false;

    PBWindowRecord& control(int number);
    // Sends an event to the dialog's callback; gives its answer.
    int send(int event, int control);
};

namespace setupruntime {

// Expands %NAME% (a known variable) and #Key (a text of the runtime) in one pass; unknown
// references stay as they are, and nothing inserted is expanded again.
std::u16string expand(std::u16string_view expression);
std::u16string variable(const std::u16string& name);

class DialogEngine {
public:
    virtual ~DialogEngine() = default;
    // Runs a modal dialog whose event 0 has been sent; gives its closing answer.
    virtual int runDialog(Dialog& dialog) = 0;
    virtual int messageBox(Dialog* owner, const std::u16string& text, const std::u16string& title, unsigned flags) = 0;
    virtual void progressOpened(Dialog&) {}
    virtual void progressChanged(Dialog&, int /*position*/) {}
    virtual void progressClosed(Dialog&) {}
    virtual void controlChanged(PBWindowRecord&, const char* /*what*/) {}
    virtual void variableSet(const std::u16string& /*name*/, const std::u16string& /*value*/) {}
    // CheckFileProp: 0 leaves the item out, 2 gives a new name in `name`, other answers go on.
    virtual int fileProperties(std::u16string& /*name*/) { return 1; }
};

// The module's engine (TerminalEngine.cpp or ScriptedEngine.cpp).
DialogEngine& dialogEngine();

} // namespace setupruntime
