// The title screen and its texts, which the report prints at its head too.
#pragma once

#include <cstdint>

// The 18 lines of the title, code page 866: line n is title_lines[n - 1].
// Line 1 the maker, 2 to 13 the banner, 14 to 16 the description, 17 the
// credits, 18 the place and year.
inline constexpr std::int16_t title_line_count = 18;
extern const char* const title_lines[title_line_count];

// Draws the title screen on page 0.
void draw_title();
