// The numeric field editor: a short number edited in place on the screen,
// which is the field's only storage.
#pragma once

#include <cstdint>

// Edits the field of width cells at (row, column) and parses its 12 cells as
// " %d" into integer and " %f" into real (each left as it was when the field
// holds no number). Returns the key that ended the edit, 0 for an extended
// key whose scan code is left to be read.
std::uint8_t edit_number(std::int16_t page, std::int16_t row, std::int16_t column, std::int16_t width,
                         std::int16_t done_attribute, std::int16_t edit_attribute, std::int16_t cursor_attribute,
                         std::int16_t allow_minus, std::int16_t* integer, float* real);
