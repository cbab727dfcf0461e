// The mouse driver's ratios, named once: how far the pointer's motion
// counters (INT 33h function 0Bh) go for a move of one text cell, in the
// driver's default text mode. Whoever turns a pointer into mickeys (the
// terminal, the page, the tests) takes them from here.
#pragma once

#include <cstdint>

inline constexpr std::int16_t mickeys_per_column = 8;
inline constexpr std::int16_t mickeys_per_row = 16;
// One notch of a wheel: the mickeys of one arrow of the system's key reader,
// just past its threshold of 40.
inline constexpr std::int16_t wheel_notch_mickeys = 41;

// The motion counters' step for a move of the pointer across so many
// columns and down so many rows (negative: left and up).
struct Mickeys {
    std::int16_t horizontal = 0;
    std::int16_t vertical = 0;
};

constexpr Mickeys mickeys_of_cells(int across, int down) {
    return Mickeys{static_cast<std::int16_t>(across * mickeys_per_column),
                   static_cast<std::int16_t>(down * mickeys_per_row)};
}
