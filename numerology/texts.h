// The planet characteristics catalogue: thirteen texts, one per planet, as
// constant data ready to be shown or printed as they are.
//
// Every line is exactly 71 code page 866 characters and a terminating zero.
// Line i of the text of planet k is text_lines[text_first[k] + i], for
// 0 <= i < text_count[k]; line 0 is the planet's title, the rest its body.
#pragma once

#include <cstdint>

#include "numerology/planets.h"
#include "platform/cp866.h"

inline constexpr std::int16_t text_line_width = 71;
inline constexpr std::int16_t text_line_total = 313;

// One catalogue line; bytes (or c_str()) is the terminated text.
using TextLine = Cp866Text<text_line_width>;

extern const TextLine text_lines[text_line_total];
// By PlanetIndex: where the planet's text starts in text_lines, and how many
// lines it has, its title included.
extern const std::int16_t text_first[planet_count];
extern const std::int16_t text_count[planet_count];
