// Frames of single or double lines drawn through the video output.
#pragma once

#include <cstdint>

// The styles of a frame: single lines, double lines (so is any style other
// than frame_single_lines).
inline constexpr std::int16_t frame_single_lines = 1;
inline constexpr std::int16_t frame_double_lines = 2;

// Draws a frame from (top, left) to (top + row span, left + column span), in
// single or double lines by its style. Only the border cells
// are touched, and all of them get the attribute.
void vid_frame(std::int16_t page, std::int16_t style, std::int16_t top, std::int16_t left, std::int16_t row_span,
               std::int16_t column_span, std::int16_t attribute);
