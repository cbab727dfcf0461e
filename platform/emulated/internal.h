// What the parts of the emulated PC share among themselves.
#pragma once

#include <cstdint>

void emulated_video_reset();
void emulated_console_reset();
void emulated_mouse_reset();
void emulated_streams_reset();

// BIOS data area words of the cursor.
std::uint16_t emulated_cursor_position_word(std::uint8_t page);
void emulated_set_cursor_position_word(std::uint8_t page, std::uint16_t word);
std::uint8_t emulated_active_page();
void emulated_set_cursor_type_word(std::uint16_t word);

// The keyboard flag byte's Ctrl bit, as the last key or mouse event read left it.
void emulated_set_ctrl_flag(bool ctrl);

// A key was read: a printer warning on the status line has had its chance to
// be seen, unless the key was typed before the warning showed.
void emulated_print_failure_seen();
