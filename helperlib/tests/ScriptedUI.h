#pragma once

#include <ui/UIProvider.h>

#include <functional>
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
        if (script)
            script(dialog);
        return window.ended() ? window.result() : IDCANCEL;
    }

    void playSound(ui::Sound sound) override { sounds.push_back(sound); }

    Script script;
    std::vector<int> dialogs;
    std::optional<ui::DialogState> afterInit; // of the last dialog run
    std::vector<ui::Sound> sounds;
};

} // namespace helperlibtest
