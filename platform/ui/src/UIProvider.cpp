/*
 * Supplies the behaviour used when no host provider is installed: documents go to xdg-open, while
 * dialogs, sounds and message boxes get fixed answers. Callers reach it through provider(), which
 * reads one atomic pointer on each call, so an installation takes effect at the next call. Dialog
 * state lives in a map keyed by control id; setters create an entry on first use, while getters go
 * through find() and answer defaults for an unknown id. Text held there passes through wipe()
 * before it is dropped by setLines() or the destructor.
 */
#include "ui/UIProvider.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace ui {

namespace {

// xdg-open's exit status when a tool it needs is missing.
constexpr int XDG_OPEN_TOOL_MISSING = 3;

class DesktopProvider final : public UIProvider {
public:
    OpenResult openDocument(const std::filesystem::path& file) override {
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file passes, while a directory or a
        // relative path does not.
        if (!file.is_absolute() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return OpenResult::NotAFile;
        // An argument vector, never a shell: the path reaches xdg-open as one argument.
        std::string program = "xdg-open";
        std::string path = file.string();
        char* argv[] = {program.data(), path.data(), nullptr};
        pid_t pid = 0;
        // posix_spawnp returns the error number itself, so the result is compared with 0 and errno
        // is not consulted.
        if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
            return OpenResult::Unavailable;
        int status = 0;
        // Blocks until xdg-open exits, which also reaps the child. A signal merely restarts the
        // wait; any other failure leaves the exit status unknown, and since the child did start,
        // that counts as opened.
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR)
                return OpenResult::Opened;
        }
        // posix_spawnp reports a missing program as exit status 127 of the child.
        if (WIFEXITED(status) && (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == XDG_OPEN_TOOL_MISSING))
            return OpenResult::Unavailable;
        return OpenResult::Opened;
    }
};

std::atomic<UIProvider*> gInstalled{nullptr};

} // namespace

DialogState::DialogState(const DialogTemplate& resource) : title_(resource.caption) {
    for (const ControlTemplate& control : resource.controls) {
        // Labels share one id, so storing them would make each overwrite the text of the one
        // before.
        if (control.id != UNADDRESSED_CONTROL)
            controls_[control.id].text = control.text;
    }
}

DialogState::~DialogState() {
    wipe(title_);
    for (auto& [id, control] : controls_) {
        wipe(control.text);
        for (std::u16string& line : control.lines)
            wipe(line);
    }
}

void DialogState::setLines(int id, std::vector<std::u16string> lines) {
    Control& control = controls_[id];
    // The old lines are wiped before the assignment, which would otherwise release their memory
    // with the characters still in it.
    for (std::u16string& line : control.lines)
        wipe(line);
    control.lines = std::move(lines);
    control.selection = -1;
}

std::vector<std::u16string> DialogState::lines(int id) const {
    const Control* control = find(id);
    return control == nullptr ? std::vector<std::u16string>() : control->lines;
}

void DialogState::setSelection(int id, int index) {
    Control& control = controls_[id];
    // With three lines, index 2 is kept while 3 or -5 becomes -1. Lines therefore have to be set
    // before the selection.
    control.selection = index >= 0 && static_cast<std::size_t>(index) < control.lines.size() ? index : -1;
}

int DialogState::selection(int id) const {
    const Control* control = find(id);
    return control == nullptr ? -1 : control->selection;
}

const DialogState::Control* DialogState::find(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

std::pair<std::int64_t, std::int64_t> DialogState::progress(int id) const {
    const Control* control = find(id);
    return control == nullptr ? std::pair<std::int64_t, std::int64_t>{0, 0}
                              : std::pair<std::int64_t, std::int64_t>{control->maximum, control->position};
}

namespace {

class StateOnlyWindow final : public ModelessWindow {
public:
    explicit StateOnlyWindow(const DialogTemplate& resource) : state_(resource) {}
    DialogWindow& window() override { return state_; }
    void show(bool visible) override { shown_ = visible; }
    bool shown() const override { return shown_; }

private:
    DialogState state_;
    bool shown_ = false;
};

} // namespace

std::unique_ptr<ModelessWindow> UIProvider::createModeless(const DialogTemplate& resource, DialogLogic& logic) {
    auto window = std::make_unique<StateOnlyWindow>(resource);
    // The logic is used for this call and not kept, so the window sends it no commands later.
    logic.onInit(window->window());
    return window;
}

int UIProvider::messageBox(std::u16string_view, std::u16string_view, UINT) {
    return IDOK;
}

void UIProvider::dispatchPendingMessage() {}

std::u16string DialogState::text(int id) const {
    const Control* control = find(id);
    return control == nullptr ? std::u16string() : control->text;
}

bool DialogState::enabled(int id) const {
    const Control* control = find(id);
    // An unknown id answers as a fresh Control would: enabled.
    return control == nullptr || control->enabled;
}

bool DialogState::visible(int id) const {
    const Control* control = find(id);
    return control == nullptr || control->visible;
}

bool DialogState::checked(int id) const {
    const Control* control = find(id);
    return control != nullptr && control->checked;
}

// Returns without calling onInit or onCommand, so the logic cannot count on having been
// initialised.
int UIProvider::runModal(const DialogTemplate& /*resource*/, DialogLogic& /*logic*/) {
    return IDCANCEL;
}

void UIProvider::playSound(Sound /*sound*/) {}

UIProvider& provider() {
    if (UIProvider* installed = gInstalled.load())
        return *installed;
    static DesktopProvider desktop;
    return desktop;
}

void setProvider(UIProvider* provider) {
    gInstalled.store(provider);
}

bool hasInstalledProvider() {
    return gInstalled.load() != nullptr;
}

// explicit_bzero is not optimised away as a plain memset could be. It has to precede clear(),
// which sets the size to 0.
void wipe(std::u16string& text) {
    ::explicit_bzero(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

} // namespace ui
