#pragma once

#include <win32compat/Win32Compat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the helper library asks of the desktop: opening documents, modal dialogs and the system
// sounds. A host may install a provider of its own: the helper library exports this interface,
// so a host linked against it derives its provider from these classes and installs it there.
#define UI_API __attribute__((visibility("default")))

namespace ui {

enum class OpenResult {
    Opened,     // handed to the desktop's handler
    NotAFile,   // no existing regular local file of that name
    Unavailable // the desktop's handler cannot run
};

// The system sounds of message boxes and dialogs.
enum class Sound { Default, Information, Question, Warning, Error };

// A dialog resource: its id, caption and controls. Sizes, positions and fonts have no meaning
// without a display and are not kept.
enum class ControlKind { Static, Edit, PasswordEdit, Button, DefaultButton, CheckBox, ListBox, Link };

// The id of a control the logic never addresses (a label).
inline constexpr int UNADDRESSED_CONTROL = -1;

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::u16string text;
};

struct DialogTemplate {
    int id;
    std::u16string caption;
    std::vector<ControlTemplate> controls;
};

// A dialog's window as its logic sees it: the title and the controls, addressed by resource id.
// A control not set yet has an empty text, is enabled and visible, and is not checked.
class UI_API DialogWindow {
public:
    virtual ~DialogWindow() = default;
    virtual void setTitle(std::u16string_view title) = 0;
    virtual std::u16string title() const = 0;
    virtual void setText(int id, std::u16string_view text) = 0;
    virtual std::u16string text(int id) const = 0;
    virtual void setEnabled(int id, bool enabled) = 0;
    virtual bool enabled(int id) const = 0;
    virtual void setVisible(int id, bool visible) = 0;
    virtual bool visible(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual bool checked(int id) const = 0;
    // Ends the modal run with the result (an id such as IDOK or IDCANCEL).
    virtual void end(int result) = 0;
    // A progress bar's range and position.
    virtual void setProgress(int id, std::int64_t maximum, std::int64_t position) = 0;
    virtual std::pair<std::int64_t, std::int64_t> progress(int id) const = 0;
    // A list box's lines, in order, and its single selection (-1: none). Changing the lines
    // clears the selection.
    virtual void setLines(int id, std::vector<std::u16string> lines) = 0;
    virtual std::vector<std::u16string> lines(int id) const = 0;
    virtual void setSelection(int id, int index) = 0;
    virtual int selection(int id) const = 0;
};

// A dialog's logic: what it does when its window opens and when a control is used.
class UI_API DialogLogic {
public:
    virtual ~DialogLogic() = default;
    virtual void onInit(DialogWindow& window) = 0;
    // A command of a control: a button pressed (IDOK, IDCANCEL, ...), a box checked, a link
    // clicked, a list box's selection changed by the user.
    virtual void onCommand(DialogWindow& window, int id) = 0;
    // A double click on a list box's line (selected first).
    virtual void onDoubleClick(DialogWindow& /*window*/, int /*id*/) {}
};

// The controls' states of a window, kept by id: the store a provider's window can keep them in.
// It starts from the resource's caption and texts; its texts are wiped when it goes.
class UI_API DialogState : public DialogWindow {
public:
    explicit DialogState(const DialogTemplate& resource);
    DialogState(const DialogState&) = default;
    DialogState& operator=(const DialogState&) = default;
    ~DialogState() override;

    void setTitle(std::u16string_view title) override { title_ = title; }
    std::u16string title() const override { return title_; }
    void setText(int id, std::u16string_view text) override { controls_[id].text = text; }
    std::u16string text(int id) const override;
    void setEnabled(int id, bool enabled) override { controls_[id].enabled = enabled; }
    bool enabled(int id) const override;
    void setVisible(int id, bool visible) override { controls_[id].visible = visible; }
    bool visible(int id) const override;
    void setChecked(int id, bool checked) override { controls_[id].checked = checked; }
    bool checked(int id) const override;
    void end(int result) override {
        result_ = result;
        ended_ = true;
    }
    void setProgress(int id, std::int64_t maximum, std::int64_t position) override {
        controls_[id].maximum = maximum;
        controls_[id].position = position;
    }
    std::pair<std::int64_t, std::int64_t> progress(int id) const override;
    void setLines(int id, std::vector<std::u16string> lines) override;
    std::vector<std::u16string> lines(int id) const override;
    void setSelection(int id, int index) override;
    int selection(int id) const override;

    bool ended() const { return ended_; }
    int result() const { return result_; }

private:
    struct Control {
        std::u16string text;
        bool enabled = true;
        bool visible = true;
        bool checked = false;
        std::int64_t maximum = 0;
        std::int64_t position = 0;
        std::vector<std::u16string> lines;
        int selection = -1;
    };
    const Control* find(int id) const;

    std::u16string title_;
    std::map<int, Control> controls_;
    bool ended_ = false;
    int result_ = IDCANCEL;
};

// A modeless window (a progress window) over its logic, shown until it goes.
class UI_API ModelessWindow {
public:
    virtual ~ModelessWindow() = default;
    virtual DialogWindow& window() = 0;
    virtual void show(bool visible) = 0;
    virtual bool shown() const = 0;
};

class UI_API UIProvider {
public:
    virtual ~UIProvider() = default;
    // Opens a local document with the desktop's handler for its kind.
    virtual OpenResult openDocument(const std::filesystem::path& file) = 0;
    // Shows the dialog modally over the active window, its logic initialising it and handling its
    // commands, and answers the id that ended it. Without a display (this default) the run ends
    // at once with IDCANCEL.
    virtual int runModal(const DialogTemplate& resource, DialogLogic& logic);
    // Plays a system sound (the message beep of its kind); without a display, nothing.
    virtual void playSound(Sound sound);
    // Makes a modeless window of the resource, initialised by its logic and hidden. Without a
    // display the window only keeps its controls' states.
    virtual std::unique_ptr<ModelessWindow> createModeless(const DialogTemplate& resource, DialogLogic& logic);
    // A message box (MB_* flags); without a display nothing is shown and the answer is IDOK.
    virtual int messageBox(std::u16string_view text, std::u16string_view caption, UINT flags);
    // Dispatches at most one pending message of the calling thread's windows.
    virtual void dispatchPendingMessage();
};

// The provider in use: the one installed last, else the default, which runs xdg-open and has no
// display for dialogs.
UI_API UIProvider& provider();
// Installs a provider (not owned; null restores the default).
UI_API void setProvider(UIProvider* provider);
// True while a provider is installed; the default shows no dialog.
UI_API bool hasInstalledProvider();

// Overwrites the text's characters before it is emptied (for entered secrets).
UI_API void wipe(std::u16string& text);

} // namespace ui
