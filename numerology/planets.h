// Planet numbers: the reduction of a sum to its planet, the planet's name in
// a display slot, and the planet's position in the planet tables.
#pragma once

#include <cstdint>

#include "platform/cp866.h"

// 1 to 11, 22 and 33 name a planet; 0 means no planet yet.
using PlanetNumber = std::int16_t;

// 0 to 12: Sun, Moon, Mars, Mercury, Jupiter, Venus, Saturn, Uranus, Neptune,
// Pluto, Vulcan, Proserpina, Chiron.
using PlanetIndex = std::int16_t;

inline constexpr std::int16_t planet_count = 13;
inline constexpr std::int16_t planet_name_length = 11;

// A planet's name as the form shows it: text holds 11 code page 866
// characters, space-padded, and a terminating zero, so it goes to the screen
// or to "%-11s" as it is. A slot starts as 11 spaces; planet_name rewrites
// the 11 characters and never the terminator.
struct PlanetSlot {
    char text[planet_name_length + 1] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '\0'};
};

// The planet names in PlanetIndex order and, last, the blank entry of every
// number that names no planet.
extern const Cp866Text<planet_name_length> planet_names[planet_count + 1];

// Adds the hundreds, tens and units of n over and over until one digit is
// left or a kept number (10, 11, 22, 33) is reached.
PlanetNumber reduce_number(std::int16_t n);

// Writes the 11 characters of the planet's name into the slot, or 11 spaces
// when the number names no planet.
void planet_name(PlanetNumber number, PlanetSlot& slot);

// The position in the planet tables of a planet number of 1 or more.
PlanetIndex planet_index(PlanetNumber number);
