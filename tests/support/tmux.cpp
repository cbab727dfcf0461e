// gor in a tmux server of its own: the server's socket, the pane, the
// wrapper that records the terminal's modes and the exit status, and the
// readers of capture-pane's cells with their colours.
#include "tests/support/tmux.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "tests/support/keys.h"

namespace {

// Drives gor inside a private tmux server and reads back what it shows. The constructor makes a
// temporary directory with a work part, where gor runs, and a control part with the script and the
// files it writes, then starts a detached session. Keys, resizes and captures are shell commands
// sent through tmux() to that socket and the session main. The pid, the terminal modes and the
// exit status come from the control files, which appear as the run goes on, so they have to be
// waited for.
int next_session_number = 0;

// A file that is missing or still empty gives "", which the readers of the control files take as
// "not there yet".
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Applies one SGR parameter list to the current colours.
void apply_sgr(const std::vector<int>& parameters, TerminalCell& pen) {
    // Codes 30-37 and 90-97 become palette entries 0-7 and 8-15, so 91 gives 9. A code not listed
    // leaves the pen as it is.
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int p = parameters[i];
        if (p == 0) pen = TerminalCell{};
        else if (p == 1) pen.bold = true;
        else if (p == 22) pen.bold = false;
        else if (p == 4) pen.underline = true;
        else if (p == 24) pen.underline = false;
        else if (p == 7) pen.reverse = true;
        else if (p == 27) pen.reverse = false;
        else if (p >= 30 && p <= 37) pen.foreground = p - 30;
        else if (p == 39) pen.foreground = -1;
        else if (p >= 40 && p <= 47) pen.background = p - 40;
        else if (p == 49) pen.background = -1;
        else if (p >= 90 && p <= 97) pen.foreground = p - 90 + 8;
        else if (p >= 100 && p <= 107) pen.background = p - 100 + 8;
        else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5) {
            (p == 38 ? pen.foreground : pen.background) = parameters[i + 2];
            // Steps over the 5 and the entry, so that they are not read as codes themselves: the
            // last 4 of 38;5;4 would turn underline on.
            i += 2;
        } else if ((p == 38 || p == 48) && i + 4 < parameters.size() && parameters[i + 1] == 2) {
            i += 4;  // direct colour: not used by gor
        }
    }
}

// A stray trail byte counts as 1, so the caller's loop moves on whatever the byte is.
std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

TmuxTerminal::TmuxTerminal(int columns, int rows, const std::vector<std::string>& environment,
                           const std::function<void(const std::filesystem::path&)>& prepare,
                           const std::vector<std::string>& launcher) {
    // The process id keeps test programs running side by side on separate servers, the counter the
    // terminals within one program.
    socket_ = "gor-test-" + std::to_string(getpid()) + "-" + std::to_string(next_session_number++);
    std::string pattern = (std::filesystem::temp_directory_path() / "gor-tmux-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so pattern names the new directory afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    work_ = root_ / "work";
    control_ = root_ / "control";
    std::filesystem::create_directories(work_);
    std::filesystem::create_directories(control_);

    if (prepare) prepare(work_);
    // The unnamed stream closes at the end of the statement, so the file is complete before tmux
    // reads it. With the status line off the pane has all the rows asked for.
    std::ofstream(control_ / "tmux.conf") << "set -g default-terminal tmux-256color\n"
                                             "set -g remain-on-exit on\n"
                                             "set -g status off\n"
                                             "set -g escape-time 0\n";
    std::string env_words;
    for (const std::string& word : environment) env_words += " " + shell_quoted(word);
    // All these words follow env in run.sh, so the NAME=value words must come first: env takes the
    // first word without = as the command. The inner sh writes its own pid and then execs, which
    // keeps the pid. The sleep at the script's end keeps the pane open for questions after gor has
    // ended.
    for (const std::string& word : launcher) env_words += " " + shell_quoted(word);
    // clang-format off
    std::ofstream(control_ / "run.sh")
        << "cd " << shell_quoted(work_.string()) << " || exit 99\n"
        << "stty -g > " << shell_quoted((control_ / "tty-before").string()) << "\n"
        << "sh -c 'echo $$ > \"$1\"; shift; exec env \"$@\"' sh " << shell_quoted((control_ / "pid").string())
        << env_words << " " << shell_quoted(GOR_BINARY) << "\n"
        << "status=$?\n"
        << "stty -g > " << shell_quoted((control_ / "tty-after").string()) << "\n"
        << "echo $status > " << shell_quoted((control_ / "status").string()) << "\n"
        << "exec sleep 100000\n";
    // clang-format on
    tmux("-f " + shell_quoted((control_ / "tmux.conf").string()) + " new-session -d -s main -x " +
         std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         shell_quoted("sh " + shell_quoted((control_ / "run.sh").string())));
}

TmuxTerminal::~TmuxTerminal() {
    // The server goes first, so that nothing runs in the directory while it is removed. The
    // owner's permissions are added back in case a test took them from the work directory, and the
    // error codes keep the destructor from throwing.
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::permissions(work_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
}

std::string TmuxTerminal::tmux(const std::string& arguments) {
    // The arguments reach the shell as they are, so callers quote their own words. With the error
    // output dropped, a failed command shows only as missing output.
    return run_command("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxTerminal::send_keys(const std::vector<std::string>& keys) {
    std::string words;
    for (const std::string& key : keys) words += " " + shell_quoted(key);
    tmux("send-keys -t main" + words);
}

namespace {

// tmux's names of keys where they are not the notation's.
const std::map<std::string, std::string> tmux_key_names = {
    {"Esc", "Escape"}, {"BS", "BSpace"}, {"PgUp", "PPage"}, {"PgDn", "NPage"}, {"Ins", "IC"}, {"Del", "DC"},
};

}  // namespace

void TmuxTerminal::type(const std::string& keys) {
    std::vector<std::string> named;
    for (const KeyStep& step : key_steps(keys)) {
        if (step.kind == KeyStep::Kind::text) {
            // Named keys are gathered into one command and must go out before the text that
            // follows them, or the order is lost: "<Up>a<Down>" is sent as Up, a, Down.
            if (!named.empty()) send_keys(named);
            named.clear();
            send_text(step.text);
            continue;
        }
        const std::string name = typist_key_name(step, tmux_key_names, "C-");
        if (name.empty()) throw std::invalid_argument("keys \"" + keys + "\": no tmux key for <" + step.name + ">");
        named.push_back(name);
    }
    if (!named.empty()) send_keys(named);
}

void TmuxTerminal::send_text(const std::string& text) {
    // With -l a text such as "Enter" is typed as five letters, not pressed as a key.
    tmux("send-keys -t main -l " + shell_quoted(text));
}

bool TmuxTerminal::paste_file(const std::filesystem::path& file) {
    // tmux() returns output and no exit status, so the echoed word, reached only when both
    // commands succeed, is the sign of success. The second tmux needs the socket named again.
    const std::string status = tmux("load-buffer -b paste " + shell_quoted(file.string()) + " && tmux -L " + socket_ +
                                    " paste-buffer -d -b paste -t main && echo pasted");
    return status.find("pasted") != std::string::npos;
}

void TmuxTerminal::resize(int columns, int rows) {
    tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxTerminal::capture_text() {
    return tmux("capture-pane -p -t main");
}

TerminalScreen TmuxTerminal::capture_screen() {
    // -e adds the colour sequences, and -N keeps trailing spaces, without which the coloured
    // blanks at a row's end would be lost.
    const std::string raw = tmux("capture-pane -p -e -N -t main");
    TerminalScreen screen;
    std::vector<TerminalCell> row;
    // Kept across rows: a colour holds after a line end until a sequence changes it.
    TerminalCell pen;
    for (std::size_t at = 0; at < raw.size();) {
        const auto byte = static_cast<unsigned char>(raw[at]);
        if (byte == '\n') {
            screen.push_back(row);
            row.clear();
            ++at;
        } else if (byte == 0x1B && at + 1 < raw.size() && raw[at + 1] == '[') {
            std::size_t end = at + 2;
            while (end < raw.size() && !(raw[end] >= 0x40 && raw[end] <= 0x7E)) ++end;
            // Other control sequences are skipped without touching the pen.
            if (end < raw.size() && raw[end] == 'm') {
                std::vector<int> parameters;
                std::stringstream list(raw.substr(at + 2, end - at - 2));
                std::string item;
                while (std::getline(list, item, ';')) parameters.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
                // ESC[m has no parameters and means a reset, the same as ESC[0m.
                if (parameters.empty()) parameters.push_back(0);
                apply_sgr(parameters, pen);
            }
            // A sequence without its final byte puts at past the end, which stops the loop.
            at = end + 1;
        } else {
            TerminalCell cell = pen;
            const std::size_t length = utf8_sequence_length(byte);
            cell.text = raw.substr(at, length);
            row.push_back(cell);
            at += length;
        }
    }
    if (!row.empty()) screen.push_back(row);
    return screen;
}

std::string TmuxTerminal::display(const std::string& format) {
    std::string out = tmux("display -p -t main " + shell_quoted(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool TmuxTerminal::wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more look after the deadline, for a condition that came true during the last sleep.
    return condition();
}

bool TmuxTerminal::wait_for_text(const std::string& text, int timeout_ms) {
    return wait_until([&] { return capture_text().find(text) != std::string::npos; }, timeout_ms);
}

bool TmuxTerminal::wait_for_exit(int timeout_ms) {
    // run.sh writes tty-after before status, so once status exists the modes can be compared.
    return wait_until([&] { return std::filesystem::exists(control_ / "status"); }, timeout_ms);
}

int TmuxTerminal::exit_status() {
    const std::string status = slurp(control_ / "status");
    return status.empty() ? -1 : std::atoi(status.c_str());
}

bool TmuxTerminal::terminal_modes_restored() {
    const std::string before = slurp(control_ / "tty-before");
    // Without the first test two missing files would compare equal and pass as restored.
    return !before.empty() && before == slurp(control_ / "tty-after");
}

pid_t TmuxTerminal::gor_pid() {
    // The shell creates the file before echo fills it, so the wait is for content, not for the
    // file.
    wait_until([&] { return !slurp(control_ / "pid").empty(); });
    return static_cast<pid_t>(std::atoi(slurp(control_ / "pid").c_str()));
}

std::string TmuxTerminal::read_file(const std::string& name) const {
    return slurp(work_ / name);
}
