// gor on a pseudo-terminal of our own: the process, the master side of its
// terminal and everything gor wrote to it, kept until the test clears it.
#include "tests/support/pty.h"

#include "tests/support/keys.h"
#include "tests/support/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>

namespace {

// In the child: what gor is started with, then gor itself.
[[noreturn]] void exec_gor(const std::filesystem::path& directory, const PtyOptions& options) {
    // The exit codes 94 to 99 mark which step of the child's preparation failed, as nothing can be
    // thrown to the test from here: 99 the directory, 98 the exec, 97 the shell's fork, 96 an end
    // the shell could not pass on, 95 the terminal, 94 the user.
    if (chdir(directory.c_str()) != 0) _exit(99);
    if (options.only_given_environment) clearenv();
    // After clearenv, or the given variables would go too. putenv keeps the pointer instead of
    // copying, which holds here because options lives until the exec.
    for (const std::string& word : options.environment) putenv(const_cast<char*>(word.c_str()));
    // The flag belongs to the open terminal, not to the descriptor: login_tty made 0, 1 and 2 from
    // one descriptor, so reads from standard input stop blocking as well.
    if (options.non_blocking) fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    if (options.file_size_limit > 0) {
        struct rlimit limit = {};
        // The hard limit comes down with the soft one, so that an ordinary user's process cannot
        // raise it again.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.open_files_limit > 0) {
        // Only the terminal's three: the limit then says what gor has left.
        closefrom(3);
        // The limit is one more than the highest descriptor allowed: with 10, descriptors 0 to 9
        // may exist, and seven are left beside the terminal's three.
        struct rlimit limit = {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.open_files_limit);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // The signal mask survives the exec, so the program starts with these signals already blocked.
    if (!options.blocked_signals.empty()) {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal_number : options.blocked_signals) sigaddset(&blocked, signal_number);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
    }
    // The group goes first: once the user is changed, the process may no longer have the right to
    // change its group. The directory and the limits were set above with the starter's rights.
    if (options.user >= 0 &&
        (setgid(static_cast<gid_t>(options.user)) != 0 || setuid(static_cast<uid_t>(options.user)) != 0))
        _exit(94);
    // Runs the given function in place of a program, under the same preparation. _exit then skips
    // the exit handlers and buffered output that the fork copied from the test.
    if (options.child) {
        options.child();
        _exit(0);
    }
    const std::string program = options.program.empty() ? GOR_BINARY : options.program;
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(98);
}

// In the child, as a shell with job control would: gor in a process group of
// its own, the terminal's foreground group; then waits for it (a stop is no
// end) and ends as it ended.
[[noreturn]] void run_as_shell(const std::filesystem::path& directory, const PtyOptions& options, int pid_pipe) {
    const pid_t gor = fork();
    if (gor < 0) _exit(97);
    if (gor == 0) {
        // Parent and child both set the group, here and after the fork below, so that it exists
        // whichever of them runs first.
        setpgid(0, 0);
        // The new group is still in the background here, and tcsetpgrp from the background raises
        // SIGTTOU, which would stop the process. The default has to come back before the exec,
        // since an ignored signal stays ignored through it.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        exec_gor(directory, options);
    }
    setpgid(gor, gor);
    // Sent before the wait below, because start() blocks in its read until the number comes.
    [[maybe_unused]] const ssize_t written = ::write(pid_pipe, &gor, sizeof gor);
    ::close(pid_pipe);
    int status = 0;
    // Without WUNTRACED waitpid does not return for a stopped child, so gor can be suspended and
    // continued while this loop waits.
    while (waitpid(gor, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        // The shell ends by the same signal, so that wait() on the shell reports what happened to
        // gor. A handler, an ignored signal or a blocked one would keep raise from ending it;
        // hence the default action and the open mask.
        signal(WTERMSIG(status), SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 96);
}

// Compares the four flag words and the control characters; the line speeds are left out.
bool same_modes(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// xterm's sequence of a named key of the notation, or "" when it has none.
std::string xterm_sequence(const KeyStep& step) {
    if (step.kind != KeyStep::Kind::key || (step.ctrl && !step.ctrl_form)) return "";
    // A Ctrl letter is sent as its control byte, which key_steps has already worked out: <Ctrl+C>
    // is the one byte 3.
    if (step.ctrl_form && step.name.size() == 1) return std::string(1, static_cast<char>(step.code));
    // clang-format off
    // name, the sequence alone, its final byte or number with a modifier
    struct Sequence {
        const char* name;
        const char* plain;
        const char* with_ctrl;
    };
    // The 5 after the semicolon is xterm's modifier number for Ctrl: <Left> is ESC [ D and
    // <Ctrl+Left> is ESC [ 1;5 D. A nullptr marks a key with no Ctrl sequence here, which ends as
    // "" and makes type() throw.
    static const Sequence sequences[] = {
        {"Enter", "\r",        nullptr},       {"Esc", "\x1b",       nullptr},
        {"Tab",   "\t",        nullptr},       {"BS",  "\x7f",       nullptr},
        {"Up",    "\x1b[A",    "\x1b[1;5A"},   {"Down", "\x1b[B",    "\x1b[1;5B"},
        {"Right", "\x1b[C",    "\x1b[1;5C"},   {"Left", "\x1b[D",    "\x1b[1;5D"},
        {"Home",  "\x1b[H",    "\x1b[1;5H"},   {"End",  "\x1b[F",    "\x1b[1;5F"},
        {"Ins",   "\x1b[2~",   "\x1b[2;5~"},   {"Del",  "\x1b[3~",   "\x1b[3;5~"},
        {"PgUp",  "\x1b[5~",   "\x1b[5;5~"},   {"PgDn", "\x1b[6~",   "\x1b[6;5~"},
        {"F1",    "\x1bOP",    "\x1b[1;5P"},   {"F2",   "\x1bOQ",    "\x1b[1;5Q"},
        {"F3",    "\x1bOR",    "\x1b[1;5R"},   {"F4",   "\x1bOS",    "\x1b[1;5S"},
        {"F5",    "\x1b[15~",  "\x1b[15;5~"},  {"F6",   "\x1b[17~",  "\x1b[17;5~"},
        {"F7",    "\x1b[18~",  "\x1b[18;5~"},  {"F8",   "\x1b[19~",  "\x1b[19;5~"},
        {"F9",    "\x1b[20~",  "\x1b[20;5~"},  {"F10",  "\x1b[21~",  "\x1b[21;5~"},
        {"F11",   "\x1b[23~",  "\x1b[23;5~"},  {"F12",  "\x1b[24~",  "\x1b[24;5~"},
    };
    // clang-format on
    for (const Sequence& sequence : sequences) {
        if (step.name != sequence.name) continue;
        const char* bytes = step.ctrl_form ? sequence.with_ctrl : sequence.plain;
        return bytes != nullptr ? bytes : "";
    }
    return "";
}

}  // namespace

std::string wait_status_text(int status) {
    // wait() returns -1 for a timeout. It has to be caught before the macros, which would take it
    // for a real status.
    if (status == -1) return "still running";
    if (WIFSIGNALED(status)) return std::string("ended by ") + strsignal(WTERMSIG(status));
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    return "wait status " + std::to_string(status);
}

PtyProcess::PtyProcess(const std::filesystem::path& directory, int columns, int rows,
                       const std::vector<std::string>& environment) {
    PtyOptions options;
    options.environment = environment;
    start(directory, columns, rows, options);
}

PtyProcess::PtyProcess(const std::filesystem::path& directory, int columns, int rows, const PtyOptions& options) {
    start(directory, columns, rows, options);
}

void PtyProcess::start(const std::filesystem::path& directory, int columns, int rows, const PtyOptions& options) {
    started_ = std::chrono::steady_clock::now();
    struct winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int slave = -1;
    // The size is given with the opening, so the program finds it right at its first look.
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    // Taken before the fork, while no program can have changed the modes; modes_restored()
    // compares with this.
    tcgetattr(master_, &modes_before_);  // the master reads the terminal's modes
    int pid_pipe[2] = {-1, -1};
    if (options.job_control && pipe(pid_pipe) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        ::close(master_);
        // Starts a new session with the slave as its controlling terminal and as descriptors 0, 1
        // and 2. Job control in run_as_shell needs that session.
        if (login_tty(slave) != 0) _exit(95);
        if (options.job_control) {
            ::close(pid_pipe[0]);
            run_as_shell(directory, options, pid_pipe[1]);
        }
        exec_gor(directory, options);
    }
    ::close(slave);
    // child_ is the process to reap, pid_ is gor itself. They differ under job control, where
    // child_ is the shell and pid_ comes through the pipe.
    pid_ = child_;
    if (options.job_control) {
        ::close(pid_pipe[1]);
        pid_t gor = -1;
        // If the shell cannot fork, it exits, its end of the pipe closes and the read gets no
        // bytes; pid_ then stays the shell's. This works because the parent has closed its own
        // writing end first.
        if (::read(pid_pipe[0], &gor, sizeof gor) == sizeof gor) pid_ = gor;
        ::close(pid_pipe[0]);
    }
    // Lets write() get EAGAIN instead of blocking while the program is itself stuck on a terminal
    // full of unread output.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
    // A reaped process is left alone, since its number may belong to another by now. Under job
    // control gor is killed before the shell, as killing the shell with SIGKILL would not end gor.
    if (!reaped_ && child_ > 0) {
        if (pid_ != child_) kill(pid_, SIGKILL);
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtyProcess::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            // An error such as a closed terminal drops the rest of the bytes quietly; a test
            // notices by the output that does not come.
            return;
        } else {
            read_for(std::chrono::milliseconds(1));  // let the program drain its input
        }
    }
}

bool PtyProcess::read_until(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Looks through everything kept in output_, so text that came earlier and was not cleared
    // counts at once, without a read.
    while (output_.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Reads in slices of at most 20 ms, so that the text is found soon after it arrives and
        // not at the end of the timeout.
        read_for(std::min(left, std::chrono::milliseconds(20)));
    }
    return true;
}

void PtyProcess::type(const std::string& keys) {
    // The whole string is parsed before the first byte goes out, so bad notation sends nothing. A
    // key without an xterm sequence is found on the way, after the steps before it were sent.
    for (const KeyStep& step : key_steps(keys)) {
        if (step.kind == KeyStep::Kind::text) {
            write(step.text);
            continue;
        }
        const std::string sequence = xterm_sequence(step);
        if (sequence.empty())
            throw std::invalid_argument("keys \"" + keys + "\": no xterm key for <" + step.name + ">");
        write(sequence);
    }
}

// Returns when the bytes were read, or nothing for a closed master, a timeout or a failed read;
// callers treat these alike.
std::optional<std::chrono::steady_clock::time_point> PtyProcess::read_some(std::chrono::milliseconds timeout) {
    if (master_ < 0) return std::nullopt;
    struct pollfd watched = {master_, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    const auto now = std::chrono::steady_clock::now();
    if (count <= 0) return std::nullopt;
    output_.append(buffer, static_cast<std::size_t>(count));
    return now;
}

std::string PtyProcess::read_for(std::chrono::milliseconds duration) {
    const std::size_t before = output_.size();
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remaining time is cut to whole milliseconds and 0 still polls, so read_for(0) takes
        // what is already waiting.
        if (left.count() < 0 || !read_some(left)) break;
    }
    return output_.substr(before);
}

// The result is the time of the last arrival, without the quiet after it. With a quiet of 20 ms
// and output at 5 and 12 ms, it returns at about 32 ms with the time of 12; with no output it
// returns nothing.
std::optional<std::chrono::steady_clock::time_point> PtyProcess::read_until_quiet(std::chrono::milliseconds quiet,
                                                                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<std::chrono::steady_clock::time_point> last;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto came = read_some(quiet);
        if (!came) break;
        last = came;
    }
    return last;
}

void PtyProcess::resize(int columns, int rows) {
    struct winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // When the size really changes, the kernel sends SIGWINCH to the terminal's foreground process
    // group.
    ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::close_terminal() {
    if (master_ >= 0) close(master_);
    // Closing the master hangs up the terminal for the program. The -1 keeps later reads and the
    // destructor from using the old descriptor.
    master_ = -1;
}

int PtyProcess::wait(std::chrono::milliseconds timeout, bool reading) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        struct rusage usage = {};
        // wait4 also gives the CPU time, including that of children the process itself waited for;
        // under job control gor's time is therefore in the shell's figure.
        const pid_t done = wait4(child_, &status, WNOHANG, &usage);
        if (done == child_) {
            reaped_ = true;
            cpu_ms_ = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
            // What it wrote last may still wait in the terminal.
            if (master_ >= 0 && reading) read_until_quiet(std::chrono::milliseconds(20), std::chrono::seconds(1));
            return status;
        }
        // Tested after wait4, so a timeout of 0 still notices a process that has already ended.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        // Output is drained while waiting, because a program blocked on a full terminal could
        // never end. Without reading, the output stays in the terminal.
        if (master_ >= 0 && reading) read_for(std::chrono::milliseconds(5));
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool PtyProcess::modes_restored() const {
    struct termios now = {};
    if (master_ < 0 || tcgetattr(master_, &now) != 0) return false;
    return same_modes(now, modes_before_);
}

char process_state(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name stands in parentheses and may hold spaces or parentheses itself, so the last one
    // counts: in "42 (a) b) S 1" the state S is two characters after it. The result is 0 when
    // there is no such process.
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= text.size()) return 0;
    return text[name_end + 2];
}

long PtyProcess::peak_memory_kb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    // The line reads like "VmHWM: 1234 kB"; stol skips the blanks and stops before the unit. An
    // ended process no longer has this line, so the peak must be read while gor runs; otherwise
    // the result is -1.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::vector<std::string> screen_after(const std::string& output, int columns, int rows) {
    // Lets tmux act as the terminal that draws the bytes. The unique directory name also names the
    // tmux server's socket, so that replays side by side do not share a server.
    std::string pattern = (std::filesystem::temp_directory_path() / "gor-replay-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path root = pattern;
    std::ofstream(root / "bytes", std::ios::binary) << output;
    // The status line would take one of the rows asked for. Giving tmux this file also keeps the
    // user's own settings out.
    std::ofstream(root / "tmux.conf") << "set -g status off\nset -g default-terminal tmux-256color\n";
    const std::string tmux =
        "tmux -L " + shell_quoted(root.filename().string()) + " -f " + shell_quoted((root / "tmux.conf").string());
    // The pane closes when its command ends, so the sleep keeps the picture there to be captured.
    // The file done says that cat has written the bytes.
    const std::string run = "cat " + shell_quoted((root / "bytes").string()) + "; touch " +
                            shell_quoted((root / "done").string()) + "; exec sleep 1000";
    run_command(tmux + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
                shell_quoted(run) + " 2>/dev/null");
    // Waits about 5 seconds at most (500 times 10 ms), then goes on with whatever is drawn.
    for (int round = 0; round < 500 && !std::filesystem::exists(root / "done"); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // tmux reads the pane on its own time: the same picture twice is the end.
    std::string text, previous;
    for (int round = 0; round < 100; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        text = run_command(tmux + " capture-pane -p -t 0 2>/dev/null");
        // The first capture has nothing to be compared with: previous is still empty, and an empty
        // capture would pass for a settled picture.
        if (round > 0 && text == previous) break;
        previous = text;
    }
    run_command(tmux + " kill-server 2>/dev/null");
    std::filesystem::remove_all(root);
    // Missing rows are filled with empty strings below, so a caller can index up to rows - 1 even
    // if the capture was short or failed.
    std::vector<std::string> screen = screen_rows(text, static_cast<std::size_t>(rows));
    while (static_cast<int>(screen.size()) < rows) screen.emplace_back();
    return screen;
}

std::vector<std::string> screen_rows(const std::string& text, std::size_t most) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    // The count is tested before a line is read, so no more than most rows come back. With most =
    // 2, "a  ", "" and "b" give "a" and "": blanks at the end go, empty rows stay.
    for (std::string line; rows.size() < most && std::getline(lines, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rows.push_back(line);
    }
    return rows;
}
