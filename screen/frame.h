// Frames of single or double lines drawn through the video output.
#pragma once

#include <cstdint>

// Draws a frame from (top, left) to (top + row span, left + column span):
// style 1 single lines, any other style double lines. Only the border cells
// are touched, and all of them get the attribute.
void vid_frame(std::int16_t page, std::int16_t style, std::int16_t top, std::int16_t left, std::int16_t row_span,
               std::int16_t column_span, std::int16_t attribute);
