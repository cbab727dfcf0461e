// The characteristics viewer of the text window.
#pragma once

#include <cstdint>

#include "numerology/planets.h"

// Shows the planet's text in the window and scrolls it; F9 and F10 send the
// report with the heading. Returns the key the form acts on: 27, 72 (at the
// first line), 80 (past the last line), 75, 77 or 13. A number of 0 or less
// (a box with no planet yet) returns 0 at once, with nothing drawn and no key
// read: the form then reads the next key itself and moves by it.
std::uint8_t show_planet(std::int16_t& header_printed, PlanetNumber number, const char* heading);
