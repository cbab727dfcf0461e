// gor in a web browser: the emulated PC compiled to WebAssembly, shown and
// fed by the page (page.js). The program's waits for input become the
// page's: before each one the screen goes to the page, then the program
// sleeps (Asyncify) until the page has queued a key or mouse event; nothing
// runs while it sleeps, no timer and no animation frame.
//
// The page's side of each import is in library.js.
#include <cstddef>
#include <cstdint>

#include <emscripten.h>

#include "app/navigation.h"
#include "app/program.h"
#include "numerology/texts.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/pc_screen.h"

extern "C" {
// The screen: the displayed page's 80x25 cells (character, attribute), the
// cursor and its shape.
void web_show(const std::uint8_t* cells, int cursor_row, int cursor_column, int first_line, int last_line,
              int cursor_visible);
// Hands the page's queued events to the PC (through the web_queue_* and
// web_mouse_* exports below); answers how many it handed.
int web_take_events();
// Sleeps until the page has an event for the PC.
void web_sleep();
// The program has ended with this exit status; print_failure_unseen: a
// print job failed and its warning may not have been seen.
void web_ended(int status, int print_failure_unseen);
// The print job: the page gathers the report's text and opens the
// browser's print dialog at its end.
int web_printer_begin();
int web_printer_write(const char* text, std::size_t length);
int web_printer_end();
}

namespace {

constexpr int screen_rows = pc_text_rows;
constexpr int screen_columns = pc_text_columns;

std::uint8_t shown_cells[screen_rows * screen_columns * 2];

void show_screen() {
    const std::uint16_t start_cells = pc_display_start_cells();
    for (int cell = 0; cell < screen_rows * screen_columns; ++cell) {
        // Offsets wrap within the video segment, as the CRT controller's do.
        const auto offset_bytes = static_cast<std::uint16_t>((start_cells + cell) * 2);
        shown_cells[cell * 2] = mem_read_byte(colour_video_segment, offset_bytes);
        shown_cells[cell * 2 + 1] = mem_read_byte(colour_video_segment, static_cast<std::uint16_t>(offset_bytes + 1));
    }
    const PcCursor cursor = pc_cursor();
    web_show(shown_cells, cursor.row, cursor.column, cursor.first_line, cursor.last_line, cursor.visible ? 1 : 0);
}

// The page's print job: it gathers the report's text and hands it to the
// browser's print dialog at the end; begin() is false where the page cannot
// print at all.
bool printer_begin() {
    return web_printer_begin() != 0;
}

bool printer_write(const char* text, std::size_t length) {
    return web_printer_write(text, length) != 0;
}

bool printer_end() {
    return web_printer_end() != 0;
}

constexpr PcPrinter page_printer = {printer_begin, printer_write, printer_end};

// The program waits for input that comes after the wait began: a key read
// at the title or at the printer's question leaves the mouse driver's
// counters unread, and a wait that answered for them would answer at once,
// for ever, and the page would never get the thread back.
void wait_input() {
    for (;;) {
        if (web_take_events() > 0) return;
        show_screen();
        web_sleep();
    }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int web_queue_key(int code, int ctrl) {
    return pc_queue_key(static_cast<std::uint8_t>(code), ctrl != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int web_queue_extended_key(int scan, int ctrl) {
    return pc_queue_extended_key(static_cast<std::uint8_t>(scan), ctrl != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_mouse_move(int horizontal, int vertical, int ctrl) {
    pc_mouse_move(static_cast<std::int16_t>(horizontal), static_cast<std::int16_t>(vertical), ctrl != 0);
}

EMSCRIPTEN_KEEPALIVE void web_mouse_press(int ctrl) {
    pc_mouse_press_left(ctrl != 0);
}

// The BIOS keyboard flags as the last key read left them (bit 2: Ctrl).
EMSCRIPTEN_KEEPALIVE int web_keyboard_flags() {
    return mem_read_byte(bios_data_segment, bios_keyboard_flags);
}

// Where the form's focus stands (the row, first column and width of the
// element), for what the page tells a screen reader.
EMSCRIPTEN_KEEPALIVE int web_focus_row() {
    return focus_row_now();
}

EMSCRIPTEN_KEEPALIVE int web_focus_column() {
    return focus_column_now();
}

EMSCRIPTEN_KEEPALIVE int web_focus_width() {
    return focus_width_now();
}

// The planet characteristics catalogue, for the page's reading panel: line
// index of the whole catalogue (71 code page 866 bytes and a zero), and
// where each planet's text starts and how many lines it has.
EMSCRIPTEN_KEEPALIVE const char* web_text_line(int index) {
    if (index < 0 || index >= text_line_total) return nullptr;
    return text_lines[index].c_str();
}

EMSCRIPTEN_KEEPALIVE int web_text_first(int planet) {
    return planet >= 0 && planet < planet_count ? text_first[planet] : -1;
}

EMSCRIPTEN_KEEPALIVE int web_text_count(int planet) {
    return planet >= 0 && planet < planet_count ? text_count[planet] : 0;
}

// Bytes typed and not yet read by the program.
EMSCRIPTEN_KEEPALIVE int web_keys_queued() {
    return static_cast<int>(pc_keyboard_queued());
}

}  // extern "C"

// A browser always has a pointer: the mouse driver is there.
int main() {
    pc_power_on();
    pc_mouse_install(true);
    pc_set_input_wait(wait_input);
    pc_set_printer(&page_printer);
    const int status = run_program() & 0xFF;
    show_screen();
    web_ended(status, pc_print_failure_unseen() ? 1 : 0);
    return status;
}
