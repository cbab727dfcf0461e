// gor on Linux: the emulated PC, shown in the terminal it was started in.
#include <cstdio>
#include <unistd.h>

#include "app/program.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/terminal.h"

// The program reads no arguments and no configuration.
int main() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs(!isatty(STDIN_FILENO) ? "gor: standard input is not a terminal\n"
                                         : "gor: standard output is not a terminal\n",
                   stderr);
        return 1;
    }
    pc_power_on();
    char error[256] = {};
    if (!terminal_open(error, sizeof error)) {
        std::fprintf(stderr, "gor: %s\n", error);
        return 1;
    }
    pc_set_input_wait(terminal_wait_input);
    const int status = run_program();
    terminal_close();
    // A failed close of the report file is -1, seen as 255.
    return status & 0xFF;
}
