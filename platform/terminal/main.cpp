// gor on Linux: the emulated PC, shown in the terminal it was started in,
// with lp as its printer.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/program.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/lp_printer.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr const char* usage =
    "Usage: gor\n"
    "A numerology horoscope in a Russian text-mode interface. It reads no\n"
    "arguments and no configuration: type the names and the birth date, view a\n"
    "planet's text, print it with F9 (through lp) or append it to gor.rep in the\n"
    "current directory with F10; Esc ends the program. At the start gor.rep is\n"
    "created empty; a gor.rep left by an earlier run is kept as gor.bak.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See gor(1).\n";

// --help and --version answer before anything is touched; any other argument
// is ignored, as the program takes none.
bool answered_an_option(int argc, char** argv, int& status) {
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0;
        const bool version = std::strcmp(argv[i], "--version") == 0;
        if (!help && !version) continue;
        const int written = std::fputs(help ? usage : "gor " GOR_VERSION "\n", stdout);
        status = written < 0 || std::fflush(stdout) != 0 ? 1 : 0;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (int status = 0; answered_an_option(argc, argv, status)) return status;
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
    pc_set_printer(lp_printer());
    // Keys typed while lp is waited for reach the program; Esc gives the print
    // up; a stop or a resize is answered there as everywhere.
    lp_printer_watch_input(terminal_input_fd, terminal_read_input_now, terminal_answer_signals);
    const int status = run_program();
    terminal_close();
    // The warning of a print that failed just before the end was never seen,
    // and the reports the disk had no room for are lost now: said in Russian,
    // as the program speaks.
    char line[256];
    if (pc_print_failure_unseen()) {
        std::snprintf(line, sizeof line, "последний отчет не напечатан: %s", lp_printer_failure());
        terminal_say(line);
    }
    if (const int lost = pc_reports_lost(); lost != 0) {
        std::snprintf(line, sizeof line, "отчетов, не записанных в gor.rep: %d", lost);
        terminal_say(line);
    }
    // A failed close of the report file is -1, seen as 255.
    return status & 0xFF;
}
