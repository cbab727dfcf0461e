// gor on a pseudo-terminal of our own, for what tmux cannot do: closing the
// terminal under it, reading every byte it writes (or none for a while, as a
// terminal that stopped reading), its modes as the kernel has them, a shell's
// job control around it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

struct PtyOptions {
    std::vector<std::string> environment = {"TERM=xterm-256color"};
    // The environment is exactly the words above, nothing of ours inherited
    // (the benchmark gives gor and its reference the same few).
    bool only_given_environment = false;
    // O_NONBLOCK set on the terminal's file description before gor starts,
    // as another program on the same terminal may leave it.
    bool non_blocking = false;
    // gor in a process group of its own, in the foreground, under a parent
    // that waits for it as a shell does: a stop then really stops it (a
    // session leader's own group is orphaned, and the kernel stops none).
    bool job_control = false;
    // RLIMIT_FSIZE in bytes, 0 for none (ulimit -f).
    long file_size_limit = 0;
    // RLIMIT_NOFILE, 0 for as it is (ulimit -n); with it, gor starts with
    // the terminal's three descriptors alone.
    long open_files_limit = 0;
    // Signals blocked when gor starts, as a parent may leave them.
    std::vector<int> blocked_signals;
    // gor run as this user (a uid other than the terminal's owner, so that
    // the terminal cannot be opened again by its name), -1 for ours. The
    // directory must let that user in.
    int user = -1;
    // The program to start; empty for gor (GOR_BINARY).
    std::string program;
    // Instead of a program: run this in the child on the terminal (a test's
    // own front end); the child ends with status 0 when it returns.
    std::function<void()> child;
};

// The state letter of a process in /proc (R, S, T, Z...), 0 when gone.
char process_state(pid_t process);

class PtyProcess {
public:
    // Starts gor in directory on a pseudo-terminal of the given size.
    PtyProcess(const std::filesystem::path& directory, int columns, int rows,
               const std::vector<std::string>& environment = {"TERM=xterm-256color"});
    PtyProcess(const std::filesystem::path& directory, int columns, int rows, const PtyOptions& options);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // gor's own process.
    pid_t pid() const { return pid_; }
    // When the start began: before the terminal was opened and the process forked.
    std::chrono::steady_clock::time_point started() const { return started_; }
    void write(const std::string& bytes);
    // Types keys written in the tests' one notation ("Иван<Enter><Right>",
    // tests/support/keys.h) as xterm sends them (the default TERM): text as
    // UTF-8, each named key as its sequence; a step xterm has no sequence for
    // (a mouse event, <^Name>) throws std::invalid_argument.
    void type(const std::string& keys);
    // Waits up to timeout for bytes and reads what has come (into output());
    // when they came, or nothing when none came or the terminal closed.
    std::optional<std::chrono::steady_clock::time_point> read_some(std::chrono::milliseconds timeout);
    // Reads what gor wrote until the output contains text (true) or the time is up.
    bool read_until(const std::string& text, std::chrono::milliseconds timeout);
    // Reads for a while and returns what came.
    std::string read_for(std::chrono::milliseconds duration);
    // Reads until nothing has come for quiet (or the time is up); when the
    // last bytes came, or nothing when none came.
    std::optional<std::chrono::steady_clock::time_point> read_until_quiet(std::chrono::milliseconds quiet,
                                                                          std::chrono::milliseconds timeout);
    const std::string& output() const { return output_; }
    void clear_output() { output_.clear(); }
    void resize(int columns, int rows);
    // Hangs up: closes our side of the terminal.
    void close_terminal();
    // Waits for gor to end; the raw wait status, or -1 on time-out. Reading
    // the terminal meanwhile or not (a terminal that stopped reading).
    int wait(std::chrono::milliseconds timeout, bool reading = true);
    // The CPU time (user and system) of what was waited for, once wait() saw it end.
    double cpu_ms() const { return cpu_ms_; }
    // Whether the terminal's modes are those it had before gor started.
    bool modes_restored() const;
    // The state letter of gor's process in /proc (R, S, T...), 0 when gone.
    char process_state() const { return ::process_state(pid_); }
    // gor's peak resident memory (VmHWM) in kilobytes.
    long peak_memory_kb() const;

private:
    void start(const std::filesystem::path& directory, int columns, int rows, const PtyOptions& options);

    int master_ = -1;
    pid_t pid_ = -1;    // gor
    pid_t child_ = -1;  // what we wait for: gor, or the shell-like parent around it
    bool reaped_ = false;
    struct termios modes_before_ = {};
    std::chrono::steady_clock::time_point started_;
    double cpu_ms_ = 0;
    std::string output_;
};

// The rows of a screen's text (one per line, at most 25 unless told), each
// without its trailing blanks.
std::vector<std::string> screen_rows(const std::string& text, std::size_t most = 25);

// A wait status as words: "exited with 0", "ended by Terminated", "still
// running" for -1 (a wait that timed out).
std::string wait_status_text(int status);

// What a terminal shows after these bytes: they are played into a tmux pane
// of the given size and the pane's text is read back, one string per row
// without trailing blanks.
std::vector<std::string> screen_after(const std::string& output, int columns, int rows);
