// The terminal front end. ncursesw draws and keeps the terminal's modes;
// input is read from the terminal directly and decoded by the input decoder,
// so every byte the user types is accounted for.
//
// Sequences sent by us (ncurses sends the rest from terminfo):
//   CSI ?1003h / CSI ?1003l   any-motion mouse tracking on / off
//   CSI ?1006h / CSI ?1006l   SGR mouse encoding on / off
// Sequences received: see input_decoder.h.
//
// What the terminal shows is the displayed page of the emulated video memory
// (the CRT controller's start address), 80x25 cells at the top-left of the
// terminal, each byte as its code page 866 glyph and each attribute as its
// CGA colours. Only cells that changed since the last drawing are handed to
// ncurses, which sends only what differs on the terminal.
#include "platform/terminal/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <ncurses.h>
#include <term.h>

#include "numerology/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/palette.h"

namespace {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr int escape_delay_ms = 25;
constexpr int mickeys_per_column = 8;   // the mouse driver's default text-mode ratios
constexpr int mickeys_per_row = 16;
constexpr int wheel_mickeys = 41;       // just past the key reader's threshold of 40

struct ShadowCell {
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    bool valid = false;
};

struct Terminal {
    bool open = false;
    SCREEN* screen = nullptr;
    int input_fd = STDIN_FILENO;
    int output_fd = STDOUT_FILENO;
    int signal_pipe[2] = {-1, -1};
    bool mouse_reporting = false;
    bool too_small = false;
    bool cursor_shown = true;
    int colours = 0;
    InputDecoder decoder;
    ShadowCell shadow[screen_rows][screen_columns];
    short pair_of_attribute[256] = {};  // 0: not allocated yet
    short next_pair = 1;
    bool mouse_cell_known = false;
    int mouse_column = 0;
    int mouse_row = 0;
    bool queued_input = false;  // the latest read produced an event for the PC
};
Terminal terminal;

// ---- Signals ---------------------------------------------------------------

// Only writes the signal's number into the pipe; the wait loop acts on it.
void note_signal(int signal_number) {
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(terminal.signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

void install_signal_handlers() {
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGCONT})
        sigaction(signal_number, &action, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
}

// ---- Output ----------------------------------------------------------------

void write_sequence(const char* sequence) {
    const std::size_t length = std::strlen(sequence);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t written = ::write(terminal.output_fd, sequence + done, length - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // the terminal is gone; nothing more to say to it
        done += static_cast<std::size_t>(written);
    }
}

short colour_number(int cga_colour) {
    if (terminal.colours >= 256) return static_cast<short>(cga_to_xterm256(cga_colour));
    if (terminal.colours >= 16) return static_cast<short>(cga_to_ansi(cga_colour) + ((cga_colour & 8) ? 8 : 0));
    return static_cast<short>(cga_to_ansi(cga_colour));
}

// The colour pair of a PC attribute, made when first needed.
short pair_for(std::uint8_t attribute) {
    short& pair = terminal.pair_of_attribute[attribute];
    if (pair == 0 && terminal.next_pair < COLOR_PAIRS) {
        // Bit 7 would blink on the PC; the system never sets it.
        init_pair(terminal.next_pair, colour_number(attribute & 15), colour_number((attribute >> 4) & 7));
        pair = terminal.next_pair++;
    }
    return pair;
}

attr_t video_attributes(std::uint8_t attribute) {
    if (terminal.colours == 0) {
        // No colours at all: whatever has a background shows reversed.
        attr_t attributes = ((attribute >> 4) & 7) != 0 ? A_REVERSE : A_NORMAL;
        if (attribute & 8) attributes |= A_BOLD;
        return attributes;
    }
    // Eight colours: the bright foregrounds as bold.
    return terminal.colours < 16 && (attribute & 8) ? A_BOLD : A_NORMAL;
}

void draw_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    wchar_t glyph[2] = {static_cast<wchar_t>(cp866_to_unicode[character]), 0};
    cchar_t cell;
    setcchar(&cell, glyph, video_attributes(attribute), terminal.colours > 0 ? pair_for(attribute) : 0, nullptr);
    mvadd_wch(row, column, &cell);
}

void invalidate_shadow() {
    for (auto& row : terminal.shadow)
        for (ShadowCell& cell : row) cell.valid = false;
}

void show_cursor(bool shown) {
    if (shown == terminal.cursor_shown) return;
    curs_set(shown ? 1 : 0);
    terminal.cursor_shown = shown;
}

void draw_too_small_message() {
    erase();
    mvprintw(0, 0, "gor: окно терминала мало, нужно не менее 80x25 (сейчас %dx%d)", COLS, LINES);
    mvprintw(1, 0, "gor: the terminal is too small, it needs 80x25 (now %dx%d)", COLS, LINES);
    show_cursor(false);
    refresh();
}

// Hands the displayed page to the terminal: the cells that changed, then the cursor.
void draw_screen() {
    if (terminal.too_small) {
        draw_too_small_message();
        return;
    }
    const std::uint16_t start_cells = pc_display_start_cells();
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const auto offset_bytes = static_cast<std::uint16_t>((start_cells + row * screen_columns + column) * 2);
            const std::uint8_t character = mem_read_byte(colour_video_segment, offset_bytes);
            const std::uint8_t attribute = mem_read_byte(colour_video_segment, static_cast<std::uint16_t>(offset_bytes + 1));
            ShadowCell& shadow = terminal.shadow[row][column];
            if (shadow.valid && shadow.character == character && shadow.attribute == attribute) continue;
            draw_cell(row, column, character, attribute);
            shadow = ShadowCell{character, attribute, true};
        }
    }
    const PcCursor cursor = pc_cursor();
    const bool on_screen = cursor.row >= 0 && cursor.row < screen_rows && cursor.column >= 0 && cursor.column < screen_columns;
    if (cursor.visible && on_screen) move(cursor.row, cursor.column);
    show_cursor(cursor.visible && on_screen);
    refresh();
}

void take_size() {
    struct winsize size = {};
    if (ioctl(terminal.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    terminal.too_small = LINES < screen_rows || COLS < screen_columns;
    clear();
    invalidate_shadow();
}

// ---- Input -----------------------------------------------------------------

void mouse_report_to_driver(const MouseReport& report) {
    if (terminal.mouse_cell_known) {
        const int columns_moved = report.column - terminal.mouse_column;
        const int rows_moved = report.row - terminal.mouse_row;
        if (columns_moved != 0 || rows_moved != 0)
            pc_mouse_move(static_cast<std::int16_t>(columns_moved * mickeys_per_column),
                          static_cast<std::int16_t>(rows_moved * mickeys_per_row), report.ctrl);
    }
    terminal.mouse_cell_known = true;
    terminal.mouse_column = report.column;
    terminal.mouse_row = report.row;
    if (report.wheel != 0) pc_mouse_move(0, static_cast<std::int16_t>(report.wheel * wheel_mickeys), report.ctrl);
    if (report.left_press) pc_mouse_press_left(report.ctrl);
}

void event_to_pc(const InputEvent& event, void*) {
    if (event.kind == InputEvent::Kind::key) {
        if (event.key.code == 0)
            pc_queue_extended_key(event.key.scan, event.key.ctrl);
        else
            pc_queue_key(event.key.code, event.key.ctrl);
        terminal.queued_input = true;
    } else if (pc_mouse_installed()) {
        mouse_report_to_driver(event.mouse);
        terminal.queued_input = terminal.queued_input || pc_mouse_pending();
    }
}

// The sequences the terminal's terminfo entry names for our keys, on top of
// the decoder's own knowledge of xterm, rxvt, the Linux console and screen.
void add_terminfo_keys() {
    struct NamedKey {
        const char* capability;
        std::uint8_t scan;
        bool ctrl;
    };
    // clang-format off
    static constexpr NamedKey keys[] = {
        {"kcuu1", 72, false}, {"kcud1", 80, false}, {"kcub1", 75, false}, {"kcuf1", 77, false},
        {"khome", 71, false}, {"kend", 79, false},  {"kpp", 73, false},   {"knp", 81, false},
        {"kich1", 82, false}, {"kdch1", 83, false},
        {"kf1", 59, false}, {"kf2", 60, false}, {"kf3", 61, false}, {"kf4", 62, false},
        {"kf5", 63, false}, {"kf6", 64, false}, {"kf7", 65, false}, {"kf8", 66, false},
        {"kf9", 67, false}, {"kf10", 68, false}, {"kf11", 133, false}, {"kf12", 134, false},
        {"kUP5", 141, true}, {"kDN5", 145, true}, {"kLFT5", 115, true}, {"kRIT5", 116, true},
        {"kHOM5", 119, true}, {"kEND5", 117, true}, {"kPRV5", 132, true}, {"kNXT5", 118, true},
        {"kIC5", 146, true}, {"kDC5", 147, true},
    };
    // clang-format on
    for (const NamedKey& key : keys) {
        const char* sequence = tigetstr(key.capability);
        if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) continue;
        PcKey pc_key;
        pc_key.scan = key.scan;
        pc_key.ctrl = key.ctrl;
        input_decoder_add_sequence(terminal.decoder, sequence, pc_key);
    }
}

bool terminal_reports_mouse() {
    const char* mouse_key = tigetstr("kmous");
    return mouse_key != nullptr && mouse_key != reinterpret_cast<const char*>(-1) && mouse_key[0] != 0;
}

// Reads what the terminal sent after the mouse was switched off, so that no
// late report reaches the shell as text.
void drain_input() {
    unsigned char discard[512];
    for (int rounds = 0; rounds < 20; ++rounds) {
        struct pollfd input = {terminal.input_fd, POLLIN, 0};
        if (poll(&input, 1, 20) <= 0 || (input.revents & POLLIN) == 0) break;
        if (::read(terminal.input_fd, discard, sizeof discard) <= 0) break;
    }
    tcflush(terminal.input_fd, TCIFLUSH);
}

void restore_terminal(bool terminal_alive) {
    if (!terminal.open) return;
    terminal.open = false;
    if (terminal.mouse_reporting) write_sequence("\x1b[?1006l\x1b[?1003l");  // SGR encoding off, motion tracking off
    curs_set(1);
    endwin();
    if (terminal_alive && terminal.mouse_reporting) drain_input();
}

// A way out that does not pass through the program's own end: the report
// file is written out, the terminal restored, and the process ends by the
// same signal.
[[noreturn]] void leave_by_signal(int signal_number, bool terminal_alive) {
    pc_streams_flush_all();
    restore_terminal(terminal_alive);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

void handle_signals() {
    unsigned char signals[16];
    const ssize_t count = ::read(terminal.signal_pipe[0], signals, sizeof signals);
    for (ssize_t i = 0; i < count; ++i) {
        switch (signals[i]) {
            case SIGWINCH:
            case SIGCONT:
                take_size();
                break;
            default:
                leave_by_signal(signals[i], signals[i] != SIGHUP);
        }
    }
}

void read_terminal() {
    unsigned char bytes[4096];
    const ssize_t count = ::read(terminal.input_fd, bytes, sizeof bytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input or an error: the terminal has gone away, as on a hang-up.
    if (count <= 0) leave_by_signal(SIGHUP, false);
    input_decoder_feed(terminal.decoder, bytes, static_cast<std::size_t>(count), event_to_pc, nullptr);
}

void choose_utf8_locale() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
    // The screen is drawn in UTF-8 whatever the locale says.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

}  // namespace

bool terminal_open(char* error, std::size_t error_size) {
    if (terminal.open) return true;
    if (pipe2(terminal.signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::snprintf(error, error_size, "cannot make a pipe: %s", std::strerror(errno));
        return false;
    }
    install_signal_handlers();
    choose_utf8_locale();
    terminal.screen = newterm(nullptr, stdout, stdin);
    if (terminal.screen == nullptr) {
        std::snprintf(error, error_size, "cannot use the terminal \"%s\"", std::getenv("TERM") ? std::getenv("TERM") : "");
        return false;
    }
    terminal.open = true;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // Let ncurses scroll moved lines with the terminal's own scrolling instead
    // of rewriting them: a text scrolled by a line costs about one line.
    idlok(stdscr, TRUE);
    if (has_colors()) {
        start_color();
        use_default_colors();  // outside the 80x25 cells the terminal keeps its own colours
        terminal.colours = COLORS;
    }
    curs_set(0);
    terminal.cursor_shown = false;
    input_decoder_reset(terminal.decoder);
    add_terminfo_keys();
    terminal.mouse_reporting = terminal_reports_mouse();
    if (terminal.mouse_reporting) write_sequence("\x1b[?1003h\x1b[?1006h");  // motion tracking on, SGR encoding on
    pc_mouse_install(terminal.mouse_reporting);
    take_size();
    return true;
}

void terminal_wait_input() {
    terminal.queued_input = false;
    while (!terminal.queued_input) {
        draw_screen();
        struct pollfd watched[2] = {{terminal.signal_pipe[0], POLLIN, 0}, {terminal.input_fd, POLLIN, 0}};
        const int timeout_ms = input_decoder_pending(terminal.decoder) ? escape_delay_ms : -1;
        const int ready = poll(watched, 2, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            leave_by_signal(SIGHUP, false);
        }
        if (ready == 0) {
            input_decoder_timeout(terminal.decoder, event_to_pc, nullptr);
            continue;
        }
        if (watched[0].revents & POLLIN) handle_signals();
        if (watched[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) read_terminal();
    }
}

void terminal_close() {
    restore_terminal(true);
    if (terminal.screen != nullptr) {
        delscreen(terminal.screen);
        terminal.screen = nullptr;
    }
}
