// The emulated PC as its owners see it: the terminal front end and the web
// page, which show its screen and feed it keys and mouse events, and the
// tests, which script it and read back what the system left in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc.h"

// ---- Power on --------------------------------------------------------------
// Memory cleared, the BIOS data area of a colour VGA in 80x25 text mode,
// every cell a light grey space, the cursor in the top-left corner with the
// BIOS's default shape, no key waiting, no mouse driver, no stream open.
void pc_power_on();

// ---- CRT controller and cursor ---------------------------------------------
// The displayed part of video memory: the CRT controller's start address
// (registers 12 and 13), in cells from B800:0000.
std::uint16_t pc_display_start_cells();
// Text columns and rows of the screen, as the BIOS data area gives them.
std::int16_t pc_screen_columns();
std::int16_t pc_screen_rows();

struct PcPortWrite {
    std::uint16_t port = 0;
    std::uint8_t value = 0;
};
// The most recent port writes, oldest first (at most pc_port_log_capacity).
inline constexpr std::size_t pc_port_log_capacity = 32;
std::size_t pc_port_log(PcPortWrite* writes, std::size_t capacity);
void pc_port_log_clear();

struct PcCursor {
    std::uint8_t first_line = 0;
    std::uint8_t last_line = 0;
    bool visible = false;  // what the shape shows on a VGA
    std::int16_t row = 0;  // on the displayed page
    std::int16_t column = 0;
};
PcCursor pc_cursor();

// ---- Keyboard --------------------------------------------------------------
// Called whenever the system waits for input and nothing it reads is
// queued; it must queue a new key or mouse event, or end the program. It
// never returns for input that was already there when it was called: a wait
// for a key (the title, the printer's question) leaves mouse activity
// unread, and a wait that returned for it would be called again at once, for
// ever. The terminal front end draws the screen and sleeps on the terminal,
// the page sleeps until it hands the program an event, a test's script feeds
// its next event or fails.
using PcInputWait = void (*)();
void pc_set_input_wait(PcInputWait wait);

// Queues one byte as the keyboard would deliver it, with the Ctrl flag it was
// typed with; false when the keyboard buffer is full. A typed character goes
// in as the system writes it (cp866_as_written: р as p, Ё and ё as "/").
bool pc_queue_key(std::uint8_t code, bool ctrl = false);
// Queues an extended key: 0 and then its scan code.
bool pc_queue_extended_key(std::uint8_t scan, bool ctrl = false);
// Bytes that still fit into the keyboard buffer, and bytes waiting in it.
std::size_t pc_keyboard_free();
std::size_t pc_keyboard_queued();
// A key waits in the console's push-back slot.
bool pc_push_back_pending();

// ---- Mouse -----------------------------------------------------------------
// Whether a mouse driver is installed (its reset answers FFFFh).
void pc_mouse_install(bool installed);
bool pc_mouse_installed();
// Motion in mickeys (positive right and down) and presses of the left button,
// gathered into the driver's counters until the system reads them. ctrl: the
// Ctrl key is held (it reaches the BIOS keyboard flags when motion is read).
void pc_mouse_move(std::int16_t horizontal, std::int16_t vertical, bool ctrl = false);
void pc_mouse_press_left(bool ctrl = false);
// Something in the driver's counters that the system has not read yet.
bool pc_mouse_pending();

// ---- Printer ---------------------------------------------------------------
// The owner of the emulated PC supplies the printer, as it supplies the input
// wait. Each report is one job: begin() starts it (false: no printer can be
// reached), write() gets the report's text as it is printed, already in
// UTF-8 with bare line feeds (false: the job failed), end() ends it (true:
// the printer took the job). With no printer set, stream_printer() gives null.
struct PcPrinter {
    bool (*begin)();
    bool (*write)(const char* text, std::size_t length);
    bool (*end)();
};
void pc_set_printer(const PcPrinter* printer);

// A print job failed and no key typed after it has been read: the warning on
// the status line may never have been seen (the answer to the printer prompt
// was Esc, which ended the run, or an Esc typed during the job did). The
// owner says it once the screen is gone.
bool pc_print_failure_unseen();

// How many reports never reached the report file, counted when it was
// closed: refused for want of room, or still waiting for room on the disk.
// The owner says it once the screen is gone.
int pc_reports_lost();

// ---- Streams ---------------------------------------------------------------
// Writes out every open stream's buffer as far as it goes without waiting;
// called on a way out that does not pass through the system's own end (a
// signal, a lost terminal).
void pc_streams_flush_all();
