// Letter values: what every character typed into a name field is worth.
//
// A Cyrillic letter is worth 1 to 11 or 22, counted along the alphabet in
// cycles of twelve; every other character is worth 0, which is how the name
// editor tells a letter from anything else. The small р and Ё stand outside
// the cycle: the program writes р as the Latin p, so "P" and "p" carry its 6,
// and "/" carries Ё's 7.
#pragma once

#include <cstdint>

// The value of a code page 866 character: 1 to 11 or 22 for a letter, else 0.
std::int16_t letter_value(std::uint8_t character);

// apply_letter's modes: the character's value added to the sum, or taken
// away from it (so is it by any mode other than letter_added).
inline constexpr std::int16_t letter_added = 1;
inline constexpr std::int16_t letter_taken_away = 2;

// The running sum with the character's value added or taken away, by the
// mode; a character worth 0 leaves the sum as it is.
std::int16_t apply_letter(std::int16_t mode, std::int16_t sum, std::uint8_t character);
