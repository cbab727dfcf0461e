// The terminal front end. ncursesw keeps the terminal's modes; the screen
// writer draws, with the sequences of the terminal's terminfo entry; input is
// read from the terminal directly and decoded by the input decoder, so every
// byte the user types is accounted for.
//
// Sequences sent by us (ncurses sends the rest from terminfo):
//   CSI ?1003h / CSI ?1003l   any-motion mouse tracking on / off
//   CSI ?1006h / CSI ?1006l   SGR mouse encoding on / off
// Sequences received: see input_decoder.h.
//
// What the terminal shows is the displayed page of the emulated video memory
// (the CRT controller's start address), 80x25 cells at the top-left of the
// terminal, each byte as its code page 866 glyph and each attribute as its
// CGA colours. The screen writer sends only what differs on the terminal
// (screen_writer.h).
#include "platform/terminal/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <ncurses.h>
#include <term.h>

#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/screen_writer.h"

namespace {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr int escape_delay_ms = 25;
constexpr int mickeys_per_column = 8;   // the mouse driver's default text-mode ratios
constexpr int mickeys_per_row = 16;
constexpr int wheel_mickeys = 41;       // just past the key reader's threshold of 40

struct Terminal {
    bool open = false;
    SCREEN* screen = nullptr;
    int input_fd = STDIN_FILENO;
    int output_fd = STDOUT_FILENO;
    int signal_pipe[2] = {-1, -1};
    bool mouse_reporting = false;
    bool too_small = false;
    int colours = 0;
    InputDecoder decoder;
    bool mouse_cell_known = false;
    int mouse_column = 0;
    int mouse_row = 0;
    bool queued_input = false;  // the latest read produced an event for the PC
    // The locale's character set is a single-byte one (KOI8-R, say) rather
    // than UTF-8; upper_half holds the character of each of its bytes 80h-FFh.
    bool single_byte = false;
    char32_t upper_half[128] = {};
};
Terminal terminal;
ScreenWriterTerminal writer_terminal;
ScreenWriter writer(writer_terminal);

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

int terminal_colour(int cga_colour) {
    return colour_number(cga_colour);
}

// A code page 866 glyph in the locale's character set (UTF-8, or a
// single-byte set that has it); "?" where the set lacks it.
std::string glyph_in_locale(std::uint8_t character) {
    char converted[MB_LEN_MAX];
    std::mbstate_t state = {};
    const std::size_t length = std::wcrtomb(converted, static_cast<wchar_t>(cp866_to_unicode[character]), &state);
    if (length == static_cast<std::size_t>(-1) || length == 0) return "?";
    return std::string(converted, length);
}

// ncurses draws the message over whatever the screen writer left: in the
// default colours, from a cleared screen, without a cursor.
void draw_too_small_message() {
    std::string out;
    writer.reset_colours(out);
    writer.set_cursor_shown(false);
    out += writer_terminal.hide_cursor_sequence;
    write_sequence(out.c_str());
    clearok(curscr, TRUE);
    erase();
    // Wide characters, so that ncursesw writes them in the locale's character set.
    wchar_t line[128];
    std::swprintf(line, 128, L"gor: окно терминала мало, нужно не менее 80x25 (сейчас %dx%d)", COLS, LINES);
    mvaddwstr(0, 0, line);
    std::swprintf(line, 128, L"gor: the terminal is too small, it needs 80x25 (now %dx%d)", COLS, LINES);
    mvaddwstr(1, 0, line);
    refresh();
    writer.invalidate();
}

// Hands the displayed page to the terminal: the cells that changed, then the cursor.
void draw_screen() {
    if (terminal.too_small) {
        draw_too_small_message();
        return;
    }
    static ScreenWriterScreen wanted;
    const std::uint16_t start_cells = pc_display_start_cells();
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const auto offset_bytes = static_cast<std::uint16_t>((start_cells + row * screen_columns + column) * 2);
            // Bit 7 of the attribute would blink on the PC; the system never sets it.
            wanted.cells[row][column] = ScreenWriterCell{
                mem_read_byte(colour_video_segment, offset_bytes),
                mem_read_byte(colour_video_segment, static_cast<std::uint16_t>(offset_bytes + 1))};
        }
    }
    const PcCursor cursor = pc_cursor();
    wanted.cursor_shown = cursor.visible;
    wanted.cursor_row = cursor.row;
    wanted.cursor_column = cursor.column;
    static std::string out;
    out.clear();
    writer.update(wanted, out);
    if (!out.empty()) write_sequence(out.c_str());
}

void take_size() {
    struct winsize size = {};
    if (ioctl(terminal.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    terminal.too_small = LINES < screen_rows || COLS < screen_columns;
    writer_terminal.row_count = LINES;
    writer_terminal.column_count = COLS;
    writer.invalidate();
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

// GNU screen holds back a lone Esc for as long as mouse reporting is on,
// until the next key comes (its own bug, whatever its maptimeout): there the
// mouse stays off so that Esc ends the program at once. A screen window has
// STY for its session and TERM set by screen to screen or screen.<name>.
bool inside_gnu_screen() {
    const char* session = std::getenv("STY");
    const char* name = std::getenv("TERM");
    return session != nullptr && name != nullptr && std::strncmp(name, "screen", 6) == 0;
}

bool terminal_reports_mouse() {
    if (inside_gnu_screen()) return false;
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

bool has_capability(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && value[0] != 0;
}

void restore_terminal(bool terminal_alive) {
    if (!terminal.open) return;
    terminal.open = false;
    std::string out;
    writer.reset_colours(out);  // ncurses leaves the terminal in the colours it thinks it has
    if (terminal.mouse_reporting) out += "\x1b[?1006l\x1b[?1003l";  // SGR encoding off, motion tracking off
    // Without an alternate screen the form would stay behind in the shell:
    // the end has cleared the screen, and so does the terminal.
    if (!has_capability("smcup")) out += writer_terminal.clear_sequence;
    write_sequence(out.c_str());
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

// Whether the locale's single-byte character set has every letter and every
// frame glyph of code page 866 (bytes 80h-F1h): KOI8-R has, Latin-1 has not.
bool locale_shows_the_screen() {
    for (int byte = 0x80; byte <= 0xF1; ++byte) {
        char converted[MB_LEN_MAX];
        std::mbstate_t state = {};
        if (std::wcrtomb(converted, static_cast<wchar_t>(cp866_to_unicode[byte]), &state) != 1) return false;
    }
    return true;
}

// The character of each byte 80h-FFh in the locale's single-byte character
// set, 0 where a byte is none.
void read_upper_half() {
    for (int index = 0; index < 128; ++index) {
        const char byte = static_cast<char>(0x80 + index);
        wchar_t character = 0;
        std::mbstate_t state = {};
        const bool one_character = std::mbrtowc(&character, &byte, 1, &state) == 1;
        terminal.upper_half[index] = one_character ? static_cast<char32_t>(character) : 0;
    }
}

// The terminal speaks the locale's character set when that can show the
// screen: UTF-8, or a single-byte set such as KOI8-R, into which every glyph
// is converted (wcrtomb) and whose bytes the input decoder reads through the
// table made here. The C locale, and any other that could not show the
// Cyrillic and the frames, gives way to UTF-8: the screen is drawn in UTF-8
// rather than as question marks.
void choose_locale() {
    // Only the character set is taken from the environment: nothing else of
    // a locale is used, and loading all of it costs a good part of the start.
    std::setlocale(LC_CTYPE, "");
    terminal.single_byte = false;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
    if (MB_CUR_MAX == 1 && locale_shows_the_screen()) {
        terminal.single_byte = true;
        read_upper_half();
        return;
    }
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
    choose_locale();
    terminal.screen = newterm(nullptr, stdout, stdin);
    if (terminal.screen == nullptr) {
        std::snprintf(error, error_size, "cannot use the terminal \"%s\"", std::getenv("TERM") ? std::getenv("TERM") : "");
        return false;
    }
    terminal.open = true;
    if (!has_capability("cup")) {
        std::snprintf(error, error_size, "the terminal \"%s\" cannot move its cursor; gor needs a full-screen terminal",
                      std::getenv("TERM") ? std::getenv("TERM") : "");
        endwin();
        delscreen(terminal.screen);
        terminal.screen = nullptr;
        terminal.open = false;
        return false;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    idlok(stdscr, TRUE);
    if (has_colors()) {
        start_color();
        use_default_colors();  // outside the 80x25 cells the terminal keeps its own colours
        terminal.colours = COLORS;
    }
    curs_set(0);
    screen_writer_setup(writer_terminal, LINES, COLS, terminal.colours, glyph_in_locale, terminal_colour);
    writer.set_cursor_shown(false);
    input_decoder_reset(terminal.decoder);
    if (terminal.single_byte) input_decoder_set_single_byte(terminal.decoder, terminal.upper_half);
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
