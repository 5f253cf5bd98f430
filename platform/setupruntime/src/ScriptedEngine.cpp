// The tests' dialog engine: the user's answers come from the file named by SETUP_RUNTIME_SCRIPT,
// and what was shown goes to the file named by SETUP_RUNTIME_LOG, a line each.
//   dialog <name> [<step>; <step>...]   the next modal dialog: it must be <name>. Steps:
//       set <control> <text> | tick <control> <0|1> | cmd <control> | event3 | answer <n>
//     (the dialog answers 2 when its steps run out while it is open)
//   msgbox <answer>                     the next message box's answer (2 when none is left)
//   fileprop <file name> skip | fileprop <file name> rename <new file name>
//   progress cancel-at <n>              the Cancel button of the progress window at its n-th position
// The log also holds every variable set ("var NAME=value").
#include "Runtime.h"

#include "setupruntime/Text.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace setupruntime {

namespace {

// Strips spaces but not tabs: "  a b " has first 2 and last 4, giving "a b". A text of spaces
// alone finds no first character and gives an empty string.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The constructor reads the whole script; afterwards dialogs and message boxes take their lines
// from one queue, while file answers are looked up by name and may be used repeatedly. Without a
// script each dialog and message box is cancelled.
class ScriptedEngine : public DialogEngine {
public:
    ScriptedEngine() {
        if (const char* path = std::getenv("SETUP_RUNTIME_SCRIPT")) {
            std::ifstream script(path);
            std::string line;
            while (std::getline(script, line)) {
                std::istringstream words(line);
                std::string kind;
                words >> kind;
                if (kind == "dialog" || kind == "msgbox") {
                    // The line is kept whole and parsed when it is used. Both kinds share the
                    // queue, so their order in the script must be the order in which they are
                    // shown.
                    mSteps.push_back(line);
                } else if (kind == "fileprop") {
                    std::string name, action, renamed;
                    words >> name >> action >> renamed;
                    // An empty value means skip. A later line for the same file name replaces the
                    // earlier one, and names can't hold spaces because they are read as single
                    // words.
                    mFileProperties[name] = action == "skip" ? std::string() : renamed;
                } else if (kind == "progress") {
                    std::string what;
                    words >> what >> mCancelAt;
                }
            }
        }
        // Appending lets several runs write to one log.
        if (const char* path = std::getenv("SETUP_RUNTIME_LOG"))
            mLog.open(path, std::ios::app);
    }

    int runDialog(Dialog& dialog) override {
        log("dialog " + toUTF8(dialog.name));
        std::string line = next("dialog");
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        // Also reached when next() found no dialog line, as the name is then empty. A line naming
        // another dialog has already left the queue at this point.
        if (name != toUTF8(dialog.name)) {
            log("unexpected dialog " + toUTF8(dialog.name) + " (script: " + line + ")");
            return PB_IDCANCEL;
        }
        std::string rest;
        std::getline(words, rest);
        std::istringstream steps(rest);
        std::string step;
        // With "set 20 /tmp/x; cmd 1" the first step puts "/tmp/x" into control 20 and the second
        // sends event 1 for control 1. A text can't contain a semicolon, as it would end the step.
        while (std::getline(steps, step, ';')) {
            std::istringstream parts(trimmed(step));
            std::string verb;
            int control = 0;
            parts >> verb;
            if (verb == "set") {
                parts >> control;
                std::string text;
                std::getline(parts, text);
                dialog.control(control).text = toUTF16(trimmed(text));
            } else if (verb == "tick") {
                int value = 0;
                parts >> control >> value;
                dialog.control(control).checked = value != 0;
            } else if (verb == "cmd" || verb == "event3") {
                if (verb == "cmd")
                    parts >> control;
                // An answer of 0 leaves the dialog open and the next step runs; another answer
                // closes it and drops the remaining steps. For event3 the control stays 0.
                if (const int answer = dialog.send(verb == "cmd" ? 1 : 3, control); answer != 0)
                    return answer;
            } else if (verb == "answer") {
                int answer = 0;
                parts >> answer;
                // Closes the dialog without sending anything to its callback.
                return answer;
            }
        }
        return PB_IDCANCEL;
    }

    int messageBox(Dialog* owner, const std::u16string& text, const std::u16string& title, unsigned flags) override {
        std::ostringstream line;
        line << "msgbox " << std::hex << flags << std::dec
             << " owner=" << (owner != nullptr ? toUTF8(owner->name) : "none") << " title=" << toUTF8(title)
             << " text=" << toUTF8(text);
        log(line.str());
        std::istringstream words(next("msgbox"));
        std::string kind;
        int answer = PB_IDCANCEL;
        words >> kind >> answer;
        // When the front of the queue is not a msgbox line, kind is empty and the box is
        // cancelled; that line stays for its own dialog.
        return kind == "msgbox" ? answer : PB_IDCANCEL;
    }

    void progressOpened(Dialog&) override { log("progress open"); }
    void progressClosed(Dialog&) override { log("progress close"); }
    void progressChanged(Dialog& dialog, int position) override {
        log("progress " + std::to_string(position));
        // Counts the calls, not the percentage, and the count is not reset when another progress
        // window opens. With cancel-at 3 the third call sends event 1 for control 2. The count is
        // raised before the comparison, so the default 0 doesn't match the first call.
        if (++mPositions == mCancelAt)
            dialog.send(1, 2);
    }
    void controlChanged(PBWindowRecord& window, const char* what) override {
        // The conversion to std::string makes this compare characters rather than pointers. The
        // three known kinds log 0 or 1; -1 marks the others, which log the window's text instead.
        const int value = std::string(what) == "enable"  ? window.enabled
                          : std::string(what) == "show"  ? window.visible
                          : std::string(what) == "check" ? window.checked
                                                         : -1;
        log(std::string(what) + " " + toUTF8(window.dialog->name) + " " + std::to_string(window.control) +
            (value >= 0 ? " " + std::to_string(value) : " " + toUTF8(window.text)));
    }

    void variableSet(const std::u16string& name, const std::u16string& value) override {
        log("var " + toUTF8(name) + "=" + toUTF8(value));
    }

    int fileProperties(std::u16string& name) override {
        const std::string path = toUTF8(name);
        const std::size_t slash = path.find_last_of('/');
        // The lookup uses the part after the last slash, and a rename keeps the folder:
        // "/opt/a.txt" with "rename b.txt" becomes "/opt/b.txt".
        const auto found = mFileProperties.find(slash == std::string::npos ? path : path.substr(slash + 1));
        if (found == mFileProperties.end())
            return 1;
        if (found->second.empty())
            return 0;
        name = toUTF16((slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + found->second);
        return 2;
    }

private:
    // Takes the front line if it starts with the kind. Otherwise the queue is left as it is and
    // the result is empty, so one unexpected window doesn't use up another's line.
    std::string next(const std::string& kind) {
        if (mSteps.empty() || mSteps.front().rfind(kind, 0) != 0)
            return std::string();
        std::string line = mSteps.front();
        mSteps.pop_front();
        return line;
    }

    void log(const std::string& line) {
        if (mLog.is_open())
            mLog << line << std::endl;
    }

    std::deque<std::string> mSteps;
    std::map<std::string, std::string> mFileProperties;
    int mCancelAt = 0;
    int mPositions = 0;
    std::ofstream mLog;
};

} // namespace

// Built at the first call, which is when both environment variables are read; setting them later
// has no effect.
DialogEngine& dialogEngine() {
    static ScriptedEngine engine;
    return engine;
}

} // namespace setupruntime
