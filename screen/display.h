// The hardware cursor, the display adapter's class and the displayed page.
#pragma once

#include <cstdint>

// Places the hardware cursor of a page (BIOS set cursor position).
void vid_cursor(std::int16_t page, std::int16_t row, std::int16_t column);

// Sets the cursor's first and last scan lines (BIOS set cursor type): 9, 0
// hides it, 5, 7 shows it in the lower part of the cell.
void vid_cursor_shape(std::int16_t first_line, std::int16_t last_line);

// The display adapter's class from the BIOS data area: 4 EGA or later,
// 1 monochrome 80x25, 2 colour 80x25, 3 colour 40x25, 0 none of these.
std::uint8_t vid_adapter();

// Whether the adapter drives a monochrome display: class 1, or class 4 with
// bit 1 of the EGA information byte set. Its CRT controller is then at 3B4h.
bool vid_monochrome_display();

// Makes a page the displayed one: the BIOS page-offset word and the CRT
// controller's display start address.
void vid_set_page(std::int16_t page);
