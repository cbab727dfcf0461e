// Direct video output: characters and attributes stored straight into the
// colour text adapter's memory, with no clipping.
#pragma once

#include <cstdint>

// Writes the characters of a zero-terminated code page 866 text from
// (row, column) on; the cells keep their attributes.
void vid_puts(std::int16_t page, std::int16_t row, std::int16_t column, const char* text);

// Gives every cell of a rectangle one character and one attribute.
void vid_fill(std::int16_t page, std::int16_t row, std::int16_t column, std::int16_t rows, std::int16_t columns,
              std::int16_t attribute, std::int16_t character);

// Gives every cell of a rectangle one attribute; the characters stay.
void vid_attr(std::int16_t page, std::int16_t row, std::int16_t column, std::int16_t rows, std::int16_t columns,
              std::int16_t attribute);

// The character byte of one cell.
std::uint8_t vid_getc(std::int16_t page, std::int16_t row, std::int16_t column);
