// The status line: row 24, columns 8 to 73. Every text written there is
// exactly 66 characters.
#pragma once

#include <cstdint>

inline constexpr std::int16_t status_row = 24;
inline constexpr std::int16_t status_column = 8;
inline constexpr std::int16_t status_width = 66;

// Shows a 66-character warning in yellow on red; it stays until the next
// warning or the next turn of the form.
void show_warning(const char* text);
