// Key codes as the console delivers them: a character code, or 0 and then
// the scan code of an extended key. The PC's keys are named in
// platform/pc_keys.h; here only what the system makes of them.
#pragma once

#include <cstdint>

#include "platform/pc_keys.h"

// clang-format off
inline constexpr std::uint8_t key_minus        = '-';
// The scan code 13 (Alt+=) that follows a 0: a key of its own, not Enter.
inline constexpr std::uint8_t scan_extended_13 = 13;
// clang-format on
