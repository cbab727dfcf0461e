// The terminal front end. terminfo (through ncurses' low level: setupterm,
// tigetstr, tiparm) says how the terminal is spoken to; the modes, the
// output and the input are our own: the screen writer draws, every byte goes
// out through one writer that waits with poll and never blocks, and input is
// read from the terminal directly and decoded by the input decoder, so every
// byte the user types is accounted for. ncurses keeps no screen of its own:
// nothing grows with the window, and no handler of ncurses is installed.
//
// Sequences sent: from terminfo smcup, smkx, civis at the start and, at the
// end (and before a stop), sgr0 op, clear, rmkx, cnorm, rmcup; and by us
//   CSI ?1003h / CSI ?1003l   any-motion mouse tracking on / off
//   CSI ?1006h / CSI ?1006l   SGR mouse encoding on / off
// Sequences received: see input_decoder.h.
//
// What the terminal shows is the displayed page of the emulated video memory
// (the CRT controller's start address), 80x25 cells at the top-left of the
// terminal, each byte as its code page 866 glyph and each attribute as its
// CGA colours. The screen writer sends only what differs on the terminal
// (screen_writer.h).
//
// Signals (signals.h): the handlers only note them; this loop acts. A signal
// that ends the run ends it from the next wait, whatever the wait is for; a
// stop request gives the terminal back, stops, and takes it again.
#include "platform/terminal/terminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <initializer_list>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include <curses.h>
#include <term.h>
#undef key_backspace  // term.h names every capability; this file means the PC's keys
#undef key_enter

#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/pc_keys.h"
#include "platform/pc_mouse.h"
#include "platform/pc_screen.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/signals.h"

namespace {

constexpr int screen_rows = pc_text_rows;
constexpr int screen_columns = pc_text_columns;
// How long the rest of a sequence may take after its ESC before the ESC is
// the Esc key; ESCDELAY, as ncurses programs read it, says otherwise.
constexpr int default_escape_delay_ms = 25;
constexpr int longest_escape_delay_ms = 60'000;
constexpr std::uint8_t ctrl_z_code = 26;

struct Terminal {
    bool open = false;          // the terminal is ours: program modes, alternate screen
    bool entry_loaded = false;  // setupterm has read the terminfo entry
    bool gone = false;          // a write failed for good: the terminal went away
    bool giving_back = false;   // the end sequence is being sent
    int input_fd = STDIN_FILENO;
    int output_fd = STDOUT_FILENO;
    // Our own description of the terminal, non-blocking: a write takes what
    // the terminal accepts and poll waits for the rest, so no wait is
    // without the wake-up, and another program's O_NONBLOCK changes nothing.
    // Where the terminal cannot be opened again by its name, the standard
    // output, written without blocking all the same (signals_write_at_once).
    int write_fd = -1;
    struct termios shell_modes = {};
    struct termios program_modes = {};
    bool mouse_reporting = false;
    bool too_small = false;
    bool message_drawn = false;  // the too-small message is on the terminal
    int escape_delay_ms = default_escape_delay_ms;
    int row_count = screen_rows;
    int column_count = screen_columns;
    int colours = 0;
    std::string start_sequence;  // what takes the screen, after the modes
    std::string end_sequence;    // what gives it back, before the modes
    InputDecoder decoder;
    bool mouse_cell_known = false;
    int mouse_column = 0;
    int mouse_row = 0;
    // Wheel notches that came while the driver still held motion the
    // program had not read (down positive), handed on one at a time.
    int held_wheel_notches = 0;
    bool held_wheel_ctrl = false;
    bool queued_input = false;   // the latest read produced an event for the PC
    bool queued_escape = false;  // and one of them was Esc
    // The locale's character set is a single-byte one (KOI8-R, say) rather
    // than UTF-8; upper_half holds the character of each of its bytes 80h-FFh.
    bool single_byte = false;
    char32_t upper_half[128] = {};
};
Terminal terminal;
ScreenWriterTerminal writer_terminal;
ScreenWriter writer(writer_terminal);

// What a signal handler gives back to the terminal (a crash, or a way out
// that is stuck): the end sequence, built once, and the shell's modes.
char handler_end_bytes[1024];
SignalsRestore handler_restore;

[[noreturn]] void leave_by_signal(int signal_number, bool terminal_alive);

// ---- Output ----------------------------------------------------------------

// Hands bytes to the terminal: all of them, waiting with poll while it takes
// none. A signal that ends the run ends it from the wait; on the way out
// (leaving) only what the terminal takes at once is sent. False when not all
// of it went.
bool send_bytes(const char* bytes, std::size_t length, bool leaving = false) {
    std::size_t done = 0;
    while (done < length && !terminal.gone) {
        const long written = signals_write_at_once(terminal.write_fd, bytes + done, length - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (leaving) return false;
            if (signals_ending()) {
                // Giving the terminal back already: the rest of that goes
                // on without waiting, and the caller ends the run.
                if (terminal.giving_back) return false;
                leave_by_signal(signals_ending_signal(), true);
            }
            struct pollfd watched[2] = {{terminal.write_fd, POLLOUT, 0}, {signals_wake_fd(), POLLIN, 0}};
            if (poll(watched, 2, -1) < 0 && errno != EINTR) terminal.gone = true;
            continue;
        }
        terminal.gone = true;  // the terminal is gone; nothing more to say to it
    }
    return done == length;
}

bool send_text(const std::string& text, bool leaving = false) {
    return send_bytes(text.data(), text.size(), leaving);
}

// A terminfo string of the entry, or null where it has none.
const char* terminfo_string(const char* capability) {
    const char* value = tigetstr(capability);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

bool has_capability(const char* name) {
    const char* value = terminfo_string(name);
    return value != nullptr && value[0] != 0;
}

// A terminfo string without its padding ("$<5>"), or empty.
std::string capability_text(const char* name) {
    if (!has_capability(name)) return {};
    std::string out;
    for (const char* at = terminfo_string(name); *at != 0; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const char* end = std::strchr(at, '>');
            if (end != nullptr) {
                at = end;
                continue;
            }
        }
        out += *at;
    }
    return out;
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

// The words of a text in lines of at most width characters; a word longer
// than a line is cut.
void wrap_words(const std::wstring& text, std::size_t width, std::vector<std::wstring>& wrapped) {
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && text[at] == L' ') ++at;
        if (at >= text.size()) return;
        std::size_t line_end = at;
        for (std::size_t end = at; end < text.size();) {
            std::size_t word_end = end;
            while (word_end < text.size() && text[word_end] == L' ') ++word_end;
            while (word_end < text.size() && text[word_end] != L' ') ++word_end;
            if (word_end - at > width) break;
            end = line_end = word_end;
        }
        if (line_end == at) line_end = at + std::min(width, text.size() - at);
        wrapped.push_back(text.substr(at, line_end - at));
        at = line_end;
    }
}

// The message while the terminal is too small, in the default colours, from
// a cleared screen, without a cursor: the Russian, then the English, each
// wrapped to the width, as many lines as there are rows.
void draw_too_small_message() {
    std::string out;
    writer.reset_colours(out);
    writer.set_cursor_shown(false);
    out += writer_terminal.hide_cursor_sequence;
    out += writer_terminal.clear_sequence;
    std::vector<std::wstring> message;
    const std::size_t width = static_cast<std::size_t>(std::max(terminal.column_count, 1));
    wchar_t line[128];
    std::swprintf(line, 128, L"gor: окно терминала мало, нужно не менее 80x25 (сейчас %dx%d)", terminal.column_count,
                  terminal.row_count);
    wrap_words(line, width, message);
    std::swprintf(line, 128, L"gor: the terminal is too small, it needs 80x25 (now %dx%d)", terminal.column_count,
                  terminal.row_count);
    wrap_words(line, width, message);
    for (std::size_t row = 0; row < message.size() && row < static_cast<std::size_t>(terminal.row_count); ++row) {
        out += tiparm(writer_terminal.move_sequence.c_str(), static_cast<int>(row), 0);
        for (const wchar_t character : message[row]) {
            char converted[MB_LEN_MAX];
            std::mbstate_t state = {};
            const std::size_t length = std::wcrtomb(converted, character, &state);
            if (length == static_cast<std::size_t>(-1) || length == 0) out += '?';
            else out.append(converted, length);
        }
    }
    send_text(out);
    writer.invalidate();
}

// Hands the displayed page to the terminal: the cells that changed, then the cursor.
void draw_screen() {
    if (terminal.too_small) {
        if (!terminal.message_drawn) draw_too_small_message();
        terminal.message_drawn = true;
        return;
    }
    static ScreenWriterScreen wanted;
    const std::uint16_t start_cells = pc_display_start_cells();
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const auto offset_bytes = static_cast<std::uint16_t>((start_cells + row * screen_columns + column) * 2);
            // Bit 7 of the attribute would blink on the PC; the system never sets it.
            wanted.cells[row][column] =
                ScreenWriterCell{mem_read_byte(colour_video_segment, offset_bytes),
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
    if (!out.empty()) send_text(out);
}

// A number from the environment, 0 to most, or otherwise when the variable
// is unset, empty or anything but such a number.
int number_from_environment(const char* name, int most, int otherwise) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == 0) return otherwise;
    long value = 0;
    for (const char* at = text; *at != 0; ++at) {
        if (*at < '0' || *at > '9') return otherwise;
        value = value * 10 + (*at - '0');
        if (value > most) return otherwise;
    }
    return static_cast<int>(value);
}

// A number of rows or columns from the environment, or otherwise.
int size_from_environment(const char* name, int otherwise) {
    const int value = number_from_environment(name, 99'999, 0);
    return value > 0 ? value : otherwise;
}

// The window's size as the terminal has it; only the 80x25 cells at its
// top-left are drawn, whatever its size.
void take_size() {
    struct winsize size = {};
    if (ioctl(terminal.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        terminal.row_count = size.ws_row;
        terminal.column_count = size.ws_col;
    } else {
        // A terminal that does not know its size (a serial line says 0x0):
        // LINES and COLUMNS where they are set, else the PC's 80x25, rather
        // than terminfo's size of the model, which is often too small.
        terminal.row_count = size_from_environment("LINES", screen_rows);
        terminal.column_count = size_from_environment("COLUMNS", screen_columns);
    }
    terminal.too_small = terminal.row_count < screen_rows || terminal.column_count < screen_columns;
    terminal.message_drawn = false;
    writer_terminal.row_count = terminal.row_count;
    writer_terminal.column_count = terminal.column_count;
    writer.invalidate();
}

// ---- Input -----------------------------------------------------------------

void mouse_report_to_driver(const MouseReport& report) {
    if (terminal.mouse_cell_known) {
        const int columns_moved = report.column - terminal.mouse_column;
        const int rows_moved = report.row - terminal.mouse_row;
        if (columns_moved != 0 || rows_moved != 0) {
            const Mickeys moved = mickeys_of_cells(columns_moved, rows_moved);
            pc_mouse_move(moved.horizontal, moved.vertical, report.ctrl);
        }
    }
    terminal.mouse_cell_known = true;
    terminal.mouse_column = report.column;
    terminal.mouse_row = report.row;
    if (report.wheel != 0) {
        // The driver adds up motion until the program reads it, and its key
        // reader makes one line of a read: notches that come faster than it
        // reads (a wheel spun, several reports in one read) wait here, so
        // that each is a line of its own.
        if (pc_mouse_pending() || terminal.held_wheel_notches != 0) {
            terminal.held_wheel_notches += report.wheel;
            terminal.held_wheel_ctrl = report.ctrl;
        } else {
            pc_mouse_move(0, static_cast<std::int16_t>(report.wheel * wheel_notch_mickeys), report.ctrl);
        }
    }
    if (report.left_press) pc_mouse_press_left(report.ctrl);
}

// The next held wheel notch, once the program has read the motion before
// it: true when one was handed to the driver.
bool hand_held_wheel_notch() {
    if (terminal.held_wheel_notches == 0 || pc_mouse_pending()) return false;
    const int notch = terminal.held_wheel_notches > 0 ? 1 : -1;
    terminal.held_wheel_notches -= notch;
    pc_mouse_move(0, static_cast<std::int16_t>(notch * wheel_notch_mickeys), terminal.held_wheel_ctrl);
    return true;
}

void event_to_pc(const InputEvent& event, void*) {
    if (event.kind == InputEvent::Kind::key && event.key.code == ctrl_z_code && event.key.ctrl) {
        // Ctrl+Z stops the program, as in every full-screen terminal program;
        // the other control keys are keys.
        signals_request_stop();
        return;
    }
    if (event.kind == InputEvent::Kind::key) {
        if (event.key.code == 0) pc_queue_extended_key(event.key.scan, event.key.ctrl);
        else pc_queue_key(event.key.code, event.key.ctrl);
        terminal.queued_input = true;
        terminal.queued_escape = terminal.queued_escape || event.key.code == key_escape;
    } else if (pc_mouse_installed()) {
        mouse_report_to_driver(event.mouse);
        terminal.queued_input = terminal.queued_input || pc_mouse_pending();
    }
}

// The sequences the terminal's terminfo entry names for our keys, on top of
// the decoder's own knowledge of xterm, rxvt, the Linux console and screen.
void add_terminfo_keys() {
    input_decoder_add_terminfo_keys(terminal.decoder, terminfo_string);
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
    return has_capability("kmous");
}

// Reads what the terminal sent after the mouse was switched off, so that no
// late report reaches the shell as text. At the end it is discarded; before
// a stop it is decoded, so that keys typed ahead are kept for the program.
void drain_input(bool keep) {
    unsigned char bytes[512];
    for (int rounds = 0; rounds < 20 && !signals_ending(); ++rounds) {
        struct pollfd input[2] = {{terminal.input_fd, POLLIN, 0}, {signals_wake_fd(), POLLIN, 0}};
        if (poll(input, 2, 20) <= 0 || (input[0].revents & POLLIN) == 0) break;
        const ssize_t count = ::read(terminal.input_fd, bytes, sizeof bytes);
        if (count <= 0) break;
        if (keep) input_decoder_feed(terminal.decoder, bytes, static_cast<std::size_t>(count), event_to_pc, nullptr);
    }
    if (!keep) tcflush(terminal.input_fd, TCIFLUSH);
}

// Gives the terminal back: the colours, mouse reporting off, the screen
// cleared (where the alternate screen is not left by rmcup, no form stays
// behind), the keypad in its normal mode, the cursor shown, the alternate
// screen left, and the modes as found. Leaving, it sends only what the
// terminal takes at once and does not wait for the mouse's last reports.
void give_terminal_back(bool leaving, bool drain, bool keep_input = false) {
    std::string out;
    writer.reset_colours(out);  // the terminal keeps the colours last set
    out += terminal.end_sequence;
    terminal.giving_back = true;
    send_text(out, leaving || signals_ending());
    terminal.giving_back = false;
    writer.set_cursor_shown(true);
    if (drain && !leaving && terminal.mouse_reporting && !terminal.gone) drain_input(keep_input);
    // Leaving there is no time to wait for the last reports: what has come is dropped.
    if (drain && leaving) tcflush(terminal.input_fd, TCIFLUSH);
    tcsetattr(terminal.output_fd, TCSANOW, &terminal.shell_modes);
}

// Takes the terminal: its modes, the alternate screen, the keypad in the mode
// terminfo describes, the cursor hidden, mouse reporting; then it is drawn
// afresh.
void take_terminal() {
    tcsetattr(terminal.output_fd, TCSANOW, &terminal.program_modes);
    send_text(terminal.start_sequence);
    writer.set_cursor_shown(false);
    take_size();
}

void restore_terminal(bool leaving, bool drain) {
    if (!terminal.open) return;
    terminal.open = false;
    give_terminal_back(leaving, drain);
}

// A way out that does not pass through the program's own end: the report
// file is written out, the terminal restored (as far as it takes bytes at
// once), and the process ends by the same signal.
[[noreturn]] void leave_by_signal(int signal_number, bool terminal_alive) {
    pc_streams_flush_all();
    restore_terminal(true, terminal_alive);
    signals_die_by(signal_number);
}

// A stop asked for (SIGTSTP): the terminal given back, stopped, and on
// continuing taken again and drawn whole.
void stop_here() {
    give_terminal_back(false, true, true);
    if (signals_ending()) leave_by_signal(signals_ending_signal(), true);
    signals_stop_now();
    signals_take_continue();
    // The shell may have changed the modes while we were stopped: those are
    // the ones to give back at the end.
    struct termios modes = {};
    if (tcgetattr(terminal.output_fd, &modes) == 0) terminal.shell_modes = modes;
    take_terminal();
}

void handle_signals() {
    signals_take_wake();
    if (signals_ending()) leave_by_signal(signals_ending_signal(), signals_ending_signal() != SIGHUP);
    if (signals_take_stop()) stop_here();
    // Continued after a stop by someone else (SIGSTOP): the shell may have
    // put its modes back.
    if (signals_take_continue()) tcsetattr(terminal.output_fd, TCSANOW, &terminal.program_modes);
    if (signals_take_resize()) take_size();
}

// What one read takes: each byte becomes at most one event of at most two
// bytes in the keyboard queue, so that the queue never overflows.
constexpr std::size_t read_size = 4096;

bool keyboard_takes_a_read() {
    return pc_keyboard_free() >= 2 * read_size;
}

void read_terminal() {
    unsigned char bytes[read_size];
    if (!keyboard_takes_a_read()) return;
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

// The modes of a full-screen program: no line editing, no echo, no signal
// keys (Ctrl+C is a key; Ctrl+Z is read as a key and stops the program from
// here, so that it stops the same way wherever it is typed), no flow
// control, CR and LF as they are.
void make_program_modes() {
    struct termios& modes = terminal.program_modes;
    modes = terminal.shell_modes;
    modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ICRNL | INLCR | IGNCR | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_lflag |= NOFLSH;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
}

// What takes the screen and what gives it back, from terminfo; the latter
// also kept for a signal handler.
void make_sequences() {
    terminal.start_sequence = capability_text("smcup") + capability_text("smkx") + capability_text("civis");
    if (terminal.mouse_reporting)
        terminal.start_sequence += "\x1b[?1003h\x1b[?1006h";  // motion tracking on, SGR encoding on
    std::string end;
    if (terminal.mouse_reporting) end += "\x1b[?1006l\x1b[?1003l";  // SGR encoding off, motion tracking off
    // The end has cleared the screen; the terminal is cleared too, so that
    // where leaving the alternate screen does nothing (GNU screen without
    // altscreen) no form stays behind.
    end += capability_text("clear") + capability_text("rmkx") + capability_text("cnorm") + capability_text("rmcup");
    terminal.end_sequence = end;
    const std::string handler_end = writer_terminal.colours_off_sequence + end;
    const std::size_t length = std::min(handler_end.size(), sizeof handler_end_bytes);
    std::memcpy(handler_end_bytes, handler_end.data(), length);
    handler_restore.reset = handler_end_bytes;
    handler_restore.reset_length = static_cast<int>(length);
}

// The terminal's own description, for writing without blocking; the
// standard output itself where it cannot be opened by its name (another
// user's terminal, /dev/pts out of sight), made non-blocking write by write.
int open_write_descriptor() {
    const char* name = ttyname(terminal.output_fd);
    if (name != nullptr) {
        const int descriptor = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor >= 0 && isatty(descriptor)) return descriptor;
        if (descriptor >= 0) ::close(descriptor);
    }
    return terminal.output_fd;
}

// Why setupterm found no entry: no database at all, no file could be opened
// (too few descriptors), or no entry of that name.
void refuse_entry(char* error, std::size_t error_size, int setup_error) {
    const char* name = std::getenv("TERM");
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int open_error = errno;
    if (probe >= 0) ::close(probe);
    if (probe < 0)
        std::snprintf(error, error_size, "cannot read the terminfo entry of the terminal \"%s\": %s", name,
                      std::strerror(open_error));
    else if (setup_error < 0)
        std::snprintf(error, error_size, "the terminfo database cannot be found, so the terminal \"%s\" is not known",
                      name);
    else
        std::snprintf(error, error_size,
                      "there is no terminfo entry for the terminal \"%s\": set TERM to what the terminal is "
                      "(infocmp NAME says whether an entry exists; Debian's ncurses-term has many more)",
                      name);
}

void refuse(char* error, std::size_t error_size, const char* why) {
    const char* name = std::getenv("TERM");
    std::snprintf(error, error_size, why, name != nullptr ? name : "");
}

}  // namespace

bool terminal_open(char* error, std::size_t error_size) {
    if (terminal.open) return true;
    if (!signals_install(&handler_restore)) {
        std::snprintf(error, error_size, "cannot make the pipes that signals wake it with: %s", std::strerror(errno));
        return false;
    }
    choose_locale();
    const char* name = std::getenv("TERM");
    if (!terminal.entry_loaded && (name == nullptr || *name == 0)) {
        std::snprintf(error, error_size,
                      "TERM is not set, so the terminal's kind is not known: set it to what the terminal is "
                      "(TERM=xterm-256color for most terminal windows, TERM=linux on the console)");
        return false;
    }
    int setup_error = 0;
    if (!terminal.entry_loaded && setupterm(nullptr, terminal.output_fd, &setup_error) != OK) {
        refuse_entry(error, error_size, setup_error);
        return false;
    }
    terminal.entry_loaded = true;
    if (!has_capability("cup")) {
        refuse(error, error_size, "the terminal \"%s\" cannot move its cursor; gor needs a full-screen terminal");
        return false;
    }
    if (tcgetattr(terminal.output_fd, &terminal.shell_modes) != 0) {
        std::snprintf(error, error_size, "cannot read the terminal's modes: %s", std::strerror(errno));
        return false;
    }
    make_program_modes();
    terminal.write_fd = open_write_descriptor();
    // Colours as a terminal that can set both has them (max_colors).
    const bool has_colours = has_capability("setaf") && has_capability("setab") && tigetnum("colors") > 0;
    terminal.colours = has_colours ? tigetnum("colors") : 0;
    take_size();
    screen_writer_setup(writer_terminal, terminal.row_count, terminal.column_count, terminal.colours, glyph_in_locale,
                        terminal_colour);
    input_decoder_reset(terminal.decoder);
    // ESCDELAY in milliseconds, at most a minute; otherwise the default.
    terminal.escape_delay_ms = number_from_environment("ESCDELAY", longest_escape_delay_ms, default_escape_delay_ms);
    if (terminal.single_byte) input_decoder_set_single_byte(terminal.decoder, terminal.upper_half);
    add_terminfo_keys();
    terminal.mouse_reporting = terminal_reports_mouse();
    make_sequences();
    handler_restore.modes = &terminal.shell_modes;
    handler_restore.modes_saved = true;
    handler_restore.terminal_fd = terminal.write_fd;
    terminal.open = true;
    take_terminal();
    pc_mouse_install(terminal.mouse_reporting);
    return true;
}

void terminal_wait_input() {
    terminal.queued_input = hand_held_wheel_notch();
    while (!terminal.queued_input) {
        handle_signals();
        draw_screen();
        struct pollfd watched[2] = {{signals_any_fd(), POLLIN, 0}, {terminal.input_fd, POLLIN, 0}};
        const int timeout_ms = input_decoder_pending(terminal.decoder) ? terminal.escape_delay_ms : -1;
        const int ready = poll(watched, 2, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            leave_by_signal(SIGHUP, false);
        }
        if (ready == 0) {
            input_decoder_timeout(terminal.decoder, event_to_pc, nullptr);
            continue;
        }
        if (watched[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) read_terminal();
    }
    handle_signals();
}

int terminal_input_fd() {
    return terminal.open && keyboard_takes_a_read() ? terminal.input_fd : -1;
}

bool terminal_read_input_now() {
    if (terminal_input_fd() < 0) return false;
    terminal.queued_escape = false;
    read_terminal();
    // A lone Esc, or the start of a sequence: its rest comes within the
    // escape delay or not at all, as in the input wait.
    for (int round = 0; round < 8 && input_decoder_pending(terminal.decoder) && !signals_ending(); ++round) {
        struct pollfd watched[2] = {{terminal.input_fd, POLLIN, 0}, {signals_wake_fd(), POLLIN, 0}};
        const int ready = poll(watched, 2, terminal.escape_delay_ms);
        if (ready == 0) input_decoder_timeout(terminal.decoder, event_to_pc, nullptr);
        else if (ready > 0 && watched[0].revents != 0) read_terminal();
    }
    return terminal.queued_escape;
}

void terminal_say(const char* utf8_line) {
    std::string out = "gor: ";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8_line);
    for (std::size_t at = 0, count = std::strlen(utf8_line); at < count;) {
        char32_t character = '?';
        const int taken = utf8_decode(bytes + at, count - at, character);
        at += taken > 0 ? static_cast<std::size_t>(taken) : 1;
        if (taken <= 0) character = '?';
        char converted[MB_LEN_MAX];
        std::mbstate_t state = {};
        const std::size_t length = std::wcrtomb(converted, static_cast<wchar_t>(character), &state);
        if (length == static_cast<std::size_t>(-1) || length == 0) out += '?';
        else out.append(converted, length);
    }
    out += '\n';
    std::size_t done = 0;
    while (done < out.size()) {
        if (signals_ending()) signals_die_by(signals_ending_signal());
        const long written = signals_write_at_once(STDERR_FILENO, out.data() + done, out.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            struct pollfd watched[2] = {{STDERR_FILENO, POLLOUT, 0}, {signals_wake_fd(), POLLIN, 0}};
            if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
        } else {
            return;
        }
    }
}

void terminal_answer_signals() {
    if (!terminal.open || signals_ending()) return;
    handle_signals();
    draw_screen();
}

void terminal_close() {
    restore_terminal(false, true);
    handler_restore.terminal_fd = -1;
    if (terminal.write_fd >= 0 && terminal.write_fd != terminal.output_fd) ::close(terminal.write_fd);
    terminal.write_fd = -1;
    // A signal that came during the end still ends the run by itself.
    if (signals_ending()) signals_die_by(signals_ending_signal());
}
