// The birth date and hour fields.
#pragma once

#include <cstdint>

// Runs one date turn for the field at focus_col (12 day, 22 month, 32 year,
// 42 hour): edits it until its value is accepted, then shows the birth-time
// planet. Returns the key that ended the last edit: 0 for an extended key
// whose scan code waits to be read, or a character. After a confirmed year
// it moves the focus to the hour field itself.
std::uint8_t edit_date(std::int16_t& focus_col, std::int16_t& focus_width);

// The year confirmation as the program starts: nothing shown, nothing confirmed.
void dates_start();
