#pragma once

#include <ui/UIProvider.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A UI provider that plays a script against each modal dialog instead of showing it: the script
// types into controls, clicks them and reads their states. It records the dialogs run, the state
// each had after its initialisation and the sounds played. Installed for its lifetime.
namespace helperlibtest {

class ScriptedDialog {
public:
    ScriptedDialog(ui::DialogState& window, ui::DialogLogic& logic) : window_(window), logic_(logic) {}
    void type(int id, std::u16string_view text) { window_.setText(id, text); }
    void check(int id, bool checked) {
        window_.setChecked(id, checked);
        logic_.onCommand(window_, id);
    }
    void click(int id) { logic_.onCommand(window_, id); }
    // Types into an edit box as the user does: the box reports its change.
    void edit(int id, std::u16string_view text) {
        window_.setText(id, text);
        logic_.onCommand(window_, id);
    }
    // The user selects a list box's line (-1: none), or double-clicks it.
    void select(int id, int index) {
        window_.setSelection(id, index);
        logic_.onCommand(window_, id);
    }
    void doubleClick(int id, int index) {
        select(id, index);
        logic_.onDoubleClick(window_, id);
    }
    const ui::DialogState& window() const { return window_; }

private:
    ui::DialogState& window_;
    ui::DialogLogic& logic_;
};

class ScriptedProvider final : public ui::UIProvider {
public:
    using Script = std::function<void(ScriptedDialog&)>;

    ScriptedProvider() { ui::setProvider(this); }
    ~ScriptedProvider() override { ui::setProvider(nullptr); }
    ScriptedProvider(const ScriptedProvider&) = delete;
    ScriptedProvider& operator=(const ScriptedProvider&) = delete;

    ui::OpenResult openDocument(const std::filesystem::path&) override { return ui::OpenResult::Unavailable; }

    int runModal(const ui::DialogTemplate& resource, ui::DialogLogic& logic) override {
        dialogs.push_back(resource.id);
        ui::DialogState window(resource);
        logic.onInit(window);
        afterInit.emplace(window);
        ScriptedDialog dialog(window, logic);
        const auto own = scriptFor.find(resource.id);
        if (own != scriptFor.end())
            own->second(dialog);
        else if (script)
            script(dialog);
        return window.ended() ? window.result() : IDCANCEL;
    }

    void playSound(ui::Sound sound) override { sounds.push_back(sound); }

    struct Box {
        std::u16string text;
        std::u16string caption;
        UINT flags;
    };
    int messageBox(std::u16string_view text, std::u16string_view caption, UINT flags) override {
        boxes.push_back({std::u16string(text), std::u16string(caption), flags});
        return IDOK;
    }

    // A modeless window keeps its states; `onModelessUpdate` runs at each pending-message
    // dispatch while one exists (to click its buttons).
    class Window final : public ui::ModelessWindow {
    public:
        Window(ScriptedProvider& owner, const ui::DialogTemplate& resource, ui::DialogLogic& logic)
            : state(resource), logic(logic), owner(owner) {}
        ~Window() override {
            owner.closedWindow.emplace(state);
            if (owner.lastWindow == this)
                owner.lastWindow = nullptr;
        }
        ui::DialogWindow& window() override { return state; }
        void show(bool visible) override { shownNow = visible; }
        bool shown() const override { return shownNow; }
        ui::DialogState state;
        ui::DialogLogic& logic;
        bool shownNow = false;
        ScriptedProvider& owner;
    };
    std::unique_ptr<ui::ModelessWindow> createModeless(const ui::DialogTemplate& resource,
                                                       ui::DialogLogic& logic) override {
        auto window = std::make_unique<Window>(*this, resource, logic);
        logic.onInit(window->state);
        lastWindow = window.get();
        modeless.push_back(resource.id);
        return window;
    }
    void dispatchPendingMessage() override {
        ++dispatched;
        if (lastWindow != nullptr && onDispatch)
            onDispatch(*lastWindow);
    }

    Script script;
    std::map<int, Script> scriptFor; // by dialog id, before `script`
    std::vector<int> dialogs;
    std::optional<ui::DialogState> afterInit; // of the last dialog run
    std::vector<ui::Sound> sounds;
    std::vector<Box> boxes;
    std::vector<int> modeless;
    Window* lastWindow = nullptr; // valid while its owner keeps it
    std::function<void(Window&)> onDispatch;
    int dispatched = 0;
    std::optional<ui::DialogState> closedWindow; // the last modeless window's states when it went
};

} // namespace helperlibtest
