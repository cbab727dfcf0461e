// gor on a pseudo-terminal of our own, for what tmux cannot do: closing the
// terminal under it, reading every byte it writes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

class PtyProcess {
public:
    // Starts gor in directory on a pseudo-terminal of the given size.
    PtyProcess(const std::filesystem::path& directory, int columns, int rows,
               const std::vector<std::string>& environment = {"TERM=xterm-256color"});
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    pid_t pid() const { return pid_; }
    void write(const std::string& bytes);
    // Reads what gor wrote until the output contains text (true) or the time is up.
    bool read_until(const std::string& text, std::chrono::milliseconds timeout);
    // Reads for a while and returns what came.
    std::string read_for(std::chrono::milliseconds duration);
    const std::string& output() const { return output_; }
    void clear_output() { output_.clear(); }
    void resize(int columns, int rows);
    // Hangs up: closes our side of the terminal.
    void close_terminal();
    // Waits for gor to end; the raw wait status, or -1 on time-out.
    int wait(std::chrono::milliseconds timeout);

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string output_;
};
