// The shipped dialog engine: a text dialogue on the controlling terminal. Without a terminal
// every dialog and message box answers 2.
#include "Runtime.h"

#include "setupruntime/Text.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace setupruntime {

namespace {

// Each page function asks its questions once, stores the input in the dialog's controls and sends
// one event; the callback's answer is its result. runDialog repeats the page until that answer is
// not 0. The helpers say and ask need an open terminal, so the public methods test mTerminal
// before using them.
class TerminalEngine : public DialogEngine {
public:
    // Opening /dev/tty keeps the dialogue on the terminal even when standard input or output is
    // redirected.
    TerminalEngine() : mTerminal(std::fopen("/dev/tty", "r+")) {}
    ~TerminalEngine() override {
        if (mTerminal != nullptr)
            std::fclose(mTerminal);
    }

    int runDialog(Dialog& dialog) override {
        if (mTerminal == nullptr)
            return PB_IDCANCEL;
        for (;;) {
            int answer = 0;
            if (dialog.name == u"dlgwizseldir")
                answer = destinationPage(dialog);
            else if (dialog.name == u"dlgwizfinal")
                answer = finalPage(dialog);
            else if (dialog.name == u"dlgoverwrite")
                answer = overwriteQuestion(dialog);
            else if (dialog.name == u"dlgstdpwd")
                answer = passwordQuestion(dialog);
            else
                return PB_IDCANCEL;
            // With 0 the callback keeps the dialog open, so the same page is asked again with the
            // controls as they now stand.
            if (answer != 0)
                return answer;
        }
    }

    int messageBox(Dialog*, const std::u16string& text, const std::u16string& title, unsigned flags) override {
        if (mTerminal == nullptr) {
            // Without a terminal the text still reaches standard error, so a message is not lost
            // with the cancelled answer.
            std::fprintf(stderr, "%s: %s\n", toUTF8(title).c_str(), toUTF8(text).c_str());
            return PB_IDCANCEL;
        }
        say(toUTF8(title) + ": " + toUTF8(text) + "\n");
        switch (flags & PB_MB_BUTTONS) {
        case PB_MB_YESNO: {
            // The capital letter marks what Enter chooses: yes normally, no with PB_MB_DEFBUTTON2.
            // The end of input comes back as "\x04", which is not empty, so it means no in both
            // cases.
            const std::string line = ask((flags & PB_MB_DEFBUTTON2) != 0 ? "[y/N] " : "[Y/n] ");
            if (line == "y" || line == "Y")
                return PB_IDYES;
            if (line.empty() && (flags & PB_MB_DEFBUTTON2) == 0)
                return PB_IDYES;
            return PB_IDNO;
        }
        case PB_MB_CANCELTRYCONTINUE: {
            const std::string line = ask("[c]ancel, [t]ry again, co[n]tinue? ");
            // Enter and unknown letters count as trying again.
            return line == "c" ? PB_IDCANCEL : line == "n" ? PB_IDCONTINUE : PB_IDTRYAGAIN;
        }
        default:
            ask("[Enter] ");
            return PB_IDOK;
        }
    }

    void progressChanged(Dialog& dialog, int position) override {
        if (mTerminal == nullptr)
            return;
        // The carriage return overwrites the previous percentage on the same line. progressClosed
        // later ends that line.
        std::fprintf(mTerminal, "\r%s %3d%%", toUTF8(dialog.control(21).text).c_str(), position);
        std::fflush(mTerminal);
    }

    void progressClosed(Dialog&) override {
        if (mTerminal != nullptr)
            say("\n");
    }

private:
    void say(const std::string& text) {
        std::fputs(text.c_str(), mTerminal);
        // Prompts have no newline to push them out, and a stream opened for both reading and
        // writing must be flushed before input follows output.
        std::fflush(mTerminal);
    }

    // A line from the terminal, or "\x04" at its end.
    std::string ask(const std::string& prompt, bool echo = true) {
        say(prompt);
        termios saved{};
        // True when hiding was asked for and the terminal's settings could be read; otherwise
        // nothing is changed and nothing needs restoring.
        const bool hidden = !echo && ::tcgetattr(::fileno(mTerminal), &saved) == 0;
        if (hidden) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(::fileno(mTerminal), TCSAFLUSH, &quiet);
        }
        std::string line;
        // An int, because EOF must stay distinct from every byte value.
        int c;
        while ((c = std::fgetc(mTerminal)) != EOF && c != '\n')
            line += static_cast<char>(c);
        if (hidden) {
            ::tcsetattr(::fileno(mTerminal), TCSAFLUSH, &saved);
            // The user's Enter was not echoed, so the line break is written here.
            say("\n");
        }
        // Characters typed before the end of input still count as a line. The marker lets callers
        // tell the end of input from a bare Enter.
        return c == EOF && line.empty() ? std::string("\x04") : line;
    }

    int destinationPage(Dialog& dialog) {
        say(toUTF8(expand(u"%PBDLGCAPTION%")) + "\n" + toUTF8(expand(u"%DLGSELPROMPT%")) + "\n");
        PBWindowRecord& field = dialog.control(20);
        // A disabled field shows no folder and its text can't be changed, though q still cancels.
        // With an enabled field, Enter keeps the text shown in brackets.
        const std::string line = field.enabled ? ask("[" + toUTF8(field.text) + "] (q to cancel): ") : ask("[Enter] ");
        if (line == "\x04" || line == "q")
            return dialog.send(1, 2);
        if (!line.empty() && field.enabled)
            field.text = toUTF16(line);
        return dialog.send(1, 1);
    }

    int finalPage(Dialog& dialog) {
        PBWindowRecord& task = dialog.control(6);
        // A hidden task is not asked about and keeps its tick. For a visible one, input other than
        // y or n leaves the state that the capital letter shows.
        if (task.visible) {
            const std::string line = ask(toUTF8(expand(u"%PBRUNTASK1C%")) + (task.checked ? " [Y/n] " : " [y/N] "));
            if (line == "y" || line == "Y")
                task.checked = true;
            else if (line == "n" || line == "N")
                task.checked = false;
        }
        return dialog.send(1, 1);
    }

    int overwriteQuestion(Dialog& dialog) {
        say(toUTF8(expand(u"%PBDLGOVERFILE2%")) + "\n  " + toUTF8(expand(u"%PBDLGOVERFILE1%")) + "\n  " +
            toUTF8(expand(u"%PBDLGOVERFILE3%")) + "\n");
        const std::string line = ask("[o]verwrite, [s]kip, [O]verwrite all, [S]kip all, [c]ancel? ");
        if (line == "\x04" || line == "c")
            return dialog.send(1, 0);
        // Set before the event goes out, so the callback sees the new tick. "S" ticks control 12
        // and sends 11, "O" ticks it and sends 10, "s" and "o" clear it; Enter or an unknown
        // letter acts like "o".
        dialog.control(12).checked = line == "O" || line == "S";
        return dialog.send(1, line == "s" || line == "S" ? 11 : 10);
    }

    int passwordQuestion(Dialog& dialog) {
        const std::string line = ask("Password: ", false);
        // The end of input sends control 1 and leaves the field alone; an empty line is still
        // stored as a password and sends control 0.
        if (line == "\x04")
            return dialog.send(1, 1);
        dialog.control(5).text = toUTF16(line);
        return dialog.send(1, 0);
    }

    // Null when /dev/tty could not be opened; otherwise owned here and closed by the destructor.
    std::FILE* mTerminal;
};

} // namespace

// The terminal is opened at the first call and stays open for later dialogs until the static
// object is destroyed.
DialogEngine& dialogEngine() {
    static TerminalEngine engine;
    return engine;
}

} // namespace setupruntime
