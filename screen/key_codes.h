// Key codes as the console delivers them: a character code, or 0 and then
// the scan code of an extended key.
#pragma once

#include <cstdint>

// clang-format off
// Character codes.
inline constexpr std::uint8_t key_backspace   = 8;
inline constexpr std::uint8_t key_enter       = 13;
inline constexpr std::uint8_t key_escape      = 27;
inline constexpr std::uint8_t key_minus       = '-';
// Scan codes that follow a 0.
inline constexpr std::uint8_t scan_extended_13 = 13;   // the scan code 13 (Alt+=): a key of its own
inline constexpr std::uint8_t scan_f9         = 67;
inline constexpr std::uint8_t scan_f10        = 68;
inline constexpr std::uint8_t scan_up         = 72;
inline constexpr std::uint8_t scan_page_up    = 73;
inline constexpr std::uint8_t scan_left       = 75;
inline constexpr std::uint8_t scan_right      = 77;
inline constexpr std::uint8_t scan_down       = 80;
inline constexpr std::uint8_t scan_page_down  = 81;
inline constexpr std::uint8_t scan_delete     = 83;
inline constexpr std::uint8_t scan_ctrl_left  = 115;
inline constexpr std::uint8_t scan_ctrl_right = 116;
inline constexpr std::uint8_t scan_ctrl_end   = 117;
inline constexpr std::uint8_t scan_ctrl_home  = 119;
// clang-format on
