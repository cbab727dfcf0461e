// The real gor in a real terminal: a tmux server of its own per test, a
// pane of a chosen size running gor through a small wrapper that records the
// terminal's modes before and after and the exit status.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/shell.h"  // run_command, for the tests that use tmux

// One cell as tmux shows it: its text and colours (-1 the default colour,
// 0-255 palette entries).
struct TerminalCell {
    std::string text = " ";
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
};
using TerminalScreen = std::vector<std::vector<TerminalCell>>;

class TmuxTerminal {
public:
    // environment: extra "NAME=value" words for gor's environment (TERM, LANG...);
    // prepare: called with the work directory before gor starts in it;
    // launcher: words put before gor's path (e.g. setpriv to run as another user).
    TmuxTerminal(int columns, int rows, const std::vector<std::string>& environment = {},
                 const std::function<void(const std::filesystem::path&)>& prepare = nullptr,
                 const std::vector<std::string>& launcher = {});
    ~TmuxTerminal();
    TmuxTerminal(const TmuxTerminal&) = delete;
    TmuxTerminal& operator=(const TmuxTerminal&) = delete;

    // The directory gor runs in (its gor.rep goes there).
    const std::filesystem::path& work_directory() const { return work_; }

    // Types keys written in the tests' one notation ("Иван<Enter><Right>",
    // tests/support/keys.h): text as it stands, each named key as the
    // terminal's own key (a Ctrl form as tmux's C-); mouse events and <^Name>
    // have no tmux key and throw std::invalid_argument.
    void type(const std::string& keys);
    // Keys by tmux's own names, for the chords the notation has no name for
    // ("C-c", "M-n"), or literal text (-l).
    void send_keys(const std::vector<std::string>& keys);
    void send_text(const std::string& text);
    // Pastes a file's bytes into the pane, as a terminal's paste would.
    bool paste_file(const std::filesystem::path& file);
    void resize(int columns, int rows);

    std::string capture_text();
    TerminalScreen capture_screen();
    std::string display(const std::string& format);

    bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);
    bool wait_for_text(const std::string& text, int timeout_ms = 5000);

    // After gor has ended.
    bool wait_for_exit(int timeout_ms = 5000);
    int exit_status();
    bool terminal_modes_restored();
    pid_t gor_pid();
    std::string read_file(const std::string& name) const;

private:
    std::string tmux(const std::string& arguments);
    std::string socket_;
    std::filesystem::path root_;
    std::filesystem::path work_;
    std::filesystem::path control_;
};
