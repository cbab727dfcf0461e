// The seam between the system and the machine it runs on: the services of DOS,
// the PC BIOS and the hardware that the system uses, one function each, and
// nothing more.
//
// Two implementations exist and the build picks one by what it links: the
// emulated PC of platform/emulated (on Linux shown in a terminal or driven by
// tests, in a browser shown by the web page) and the real machine of
// platform/dos (GOR.EXE). The PC's keys, mouse ratios, colours and screen
// size, which the owners of the emulated PC need too, are named in
// pc_keys.h, pc_mouse.h, cga_palette.h and pc_screen.h beside this file. Memory access is hot,
// so each target supplies it inline in its own pc_memory.h, found on the
// include path of that target.
#pragma once

#include <cstdint>

#include "pc_memory.h"      // mem_read_byte, mem_write_byte, mem_read_word, mem_write_word
#include "platform/scan.h"  // scan_integer and the reading of a real, alike on every target

// ---- Real-mode memory (pc_memory.h) ----------------------------------------
// std::uint8_t  mem_read_byte(std::uint16_t segment, std::uint16_t offset);
// void          mem_write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
// std::uint16_t mem_read_word(std::uint16_t segment, std::uint16_t offset);
// void          mem_write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

// Segments: the BIOS data area and the colour text adapter's memory.
inline constexpr std::uint16_t bios_data_segment = 0x0040;
inline constexpr std::uint16_t colour_video_segment = 0xB800;

// clang-format off
// The BIOS data area (segment 0040h): the offset of every field that the
// system, a target or a test reads or writes, in the order of the area.
inline constexpr std::uint16_t bios_equipment_word        = 0x0010;  // word; bits 5-4: initial video mode (10 = colour 80x25)
inline constexpr std::uint16_t bios_keyboard_flags        = 0x0017;  // byte; bit 2: Ctrl held (below)
inline constexpr std::uint16_t bios_video_mode            = 0x0049;  // byte
inline constexpr std::uint16_t bios_screen_columns        = 0x004A;  // word
inline constexpr std::uint16_t bios_page_size             = 0x004C;  // word, bytes
inline constexpr std::uint16_t bios_page_offset           = 0x004E;  // word, bytes from B800:0000 to the displayed page
inline constexpr std::uint16_t bios_cursor_positions      = 0x0050;  // 8 words, one per page: column low, row high
inline constexpr std::uint16_t bios_cursor_type           = 0x0060;  // word: last scan line low, first high
inline constexpr std::uint16_t bios_active_page           = 0x0062;  // byte
inline constexpr std::uint16_t bios_crtc_base             = 0x0063;  // word: the CRT controller's index port
inline constexpr std::uint16_t bios_screen_rows_minus_one = 0x0084;  // byte (EGA and later)
inline constexpr std::uint16_t bios_character_height      = 0x0085;  // word, scan lines
inline constexpr std::uint16_t bios_ega_information       = 0x0087;  // byte; non-zero on EGA and later, bit 1: monochrome
// clang-format on
// The keyboard flag byte's bit that is set while Ctrl is held.
inline constexpr std::uint8_t bios_keyboard_ctrl_held = 0x04;

// ---- I/O ports -------------------------------------------------------------
// OUT to a port (the CRT controller's index and data ports).
void port_write_byte(std::uint16_t port, std::uint8_t value);

// ---- BIOS video, interrupt 10h ---------------------------------------------
// Function 01h, set cursor type: CH = first scan line, CL = last scan line.
void bios_set_cursor_type(std::uint8_t first_line, std::uint8_t last_line);
// Function 02h, set cursor position: BH = page, DH = row, DL = column.
void bios_set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column);

// ---- Mouse driver, interrupt 33h -------------------------------------------
// Function 00h, reset: FFFFh when a driver is installed, 0 otherwise. Safe to
// call whether or not a driver is there.
std::uint16_t mouse_reset();
// Function 02h, hide the mouse cursor.
void mouse_hide_cursor();
// Function 0Bh, motion counters since the previous read (mickeys; positive is
// right and down); the driver clears them.
void mouse_read_motion(std::int16_t& horizontal, std::int16_t& vertical);
// Function 05h, presses of a button (0 = left) since the previous call; cleared.
std::uint16_t mouse_button_presses(std::uint16_t button);

// ---- DOS console -----------------------------------------------------------
// Interrupt 21h function 0Bh: is a typed key waiting? Does not see the push-back slot.
bool console_key_waiting();
// Read one key without echo: the pushed-back key first, else interrupt 21h
// function 07h. An extended key is 0, and its scan code comes with the next read.
std::uint8_t console_read_key();
// Push one key back, to be read before any typed key; false when the slot is full.
bool console_push_key(std::int16_t key);
// Write one character at the hardware cursor, keeping the cell's attribute.
void console_write_char(std::uint8_t character);
// Blank the whole screen and put the cursor in the top-left corner.
void console_clear_screen();

// ---- Streams ---------------------------------------------------------------
struct Stream;

// Create or empty a file for reading and writing in text mode ("wt+"): each
// "\n" written becomes CR LF. What the name held is kept first: a file with
// something in it is renamed to the name with the extension .bak (replacing
// that), and is never emptied. Null when the file cannot be created, when
// what it held cannot be kept, or when the name is no regular file.
Stream* stream_create(const char* name);
// The standard printer stream: unbuffered, no line-end translation. Each
// report is one print job: stream_printer() begins the job and gives the
// stream (null when the printer cannot be reached at all), the prints go to
// the device as they are made, and stream_flush() (or stream_close()) on it
// ends the job, answering -1 when the printer did not take it. On DOS this is
// the printer device, handle 4, open for the whole run: the flush reports
// whether the bytes reached it and the next stream_printer() gives the same
// handle. On Linux the job is one run of the print spooler.
Stream* stream_printer();
// Formatted print (%s, %-Ns, %c, %d, %Nd); the count of characters written,
// or a negative number when the stream failed or is null.
int stream_print(Stream* stream, const char* format, ...);
// Hand everything written so far to the file or device; 0, or -1 on failure.
// On a file the flush ends a report: what the file did not take (a full
// disk) is kept, the file holding only whole reports, and goes out with the
// next flush or the close, in order; a print the stream could not keep at
// all answers -1, and the flush then drops that report whole.
// On the printer stream it ends the print job (see stream_printer).
int stream_flush(Stream* stream);
// Close a stream: 0 when everything written reached the file, -1 otherwise
// (also for a null stream, and when a report was dropped).
int stream_close(Stream* stream);

// ---- Formatted scan --------------------------------------------------------
// sscanf(text, " %d"): scan_integer, the same on every target (scan.h).
// sscanf(text, " %f"): false, and value untouched, when no number is found.
// The number is read by scan_real_text (scan.h); its conversion to a float is
// the target's own.
bool scan_real(const char* text, float& value);
