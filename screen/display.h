// The hardware cursor, the display adapter's class and the displayed page.
#pragma once

#include <cstdint>

// Places the hardware cursor of a page (BIOS set cursor position).
void vid_cursor(std::int16_t page, std::int16_t row, std::int16_t column);

// Sets the cursor's first and last scan lines (BIOS set cursor type).
void vid_cursor_shape(std::int16_t first_line, std::int16_t last_line);

// clang-format off
// The cursor's shapes: hidden (the first line below the cell's last), the
// caret in the lower part of the cell while a name is typed, and the shape
// the program leaves at its end.
inline constexpr std::int16_t cursor_hidden_first_line = 9;
inline constexpr std::int16_t cursor_hidden_last_line  = 0;
inline constexpr std::int16_t cursor_caret_first_line  = 5;
inline constexpr std::int16_t cursor_caret_last_line   = 7;
inline constexpr std::int16_t cursor_end_first_line    = 7;
inline constexpr std::int16_t cursor_end_last_line     = 0;

// The display adapter's classes that vid_adapter tells.
inline constexpr std::uint8_t adapter_unknown   = 0;  // none of the others
inline constexpr std::uint8_t adapter_mono_80   = 1;  // monochrome 80x25
inline constexpr std::uint8_t adapter_colour_80 = 2;  // colour 80x25
inline constexpr std::uint8_t adapter_colour_40 = 3;  // colour 40x25
inline constexpr std::uint8_t adapter_ega       = 4;  // EGA or later
// clang-format on

// The display adapter's class from the BIOS data area.
std::uint8_t vid_adapter();

// Whether the adapter drives a monochrome display: adapter_mono_80, or adapter_ega with
// bit 1 of the EGA information byte set. Its CRT controller is then at 3B4h.
bool vid_monochrome_display();

// Makes a page the displayed one: the BIOS page-offset word and the CRT
// controller's display start address.
void vid_set_page(std::int16_t page);
