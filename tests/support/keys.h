// The tests' names of keys: the system's own (screen/key_codes.h) and the
// BIOS scan codes of the keys the system ignores, which the tests press to
// show that it does. Scripted keys are written in one notation, that of
// script_keys (scripted_pc.h): "12<Ctrl+Left>9<Enter>".
#pragma once

#include <cstdint>

#include "screen/key_codes.h"

// clang-format off
// Character codes.
inline constexpr std::uint8_t key_tab          = 9;
// Scan codes that follow a 0 (INT 16h, enhanced keyboard).
inline constexpr std::uint8_t scan_back_tab    = 15;   // Shift+Tab
inline constexpr std::uint8_t scan_f1          = 59;
inline constexpr std::uint8_t scan_f2          = 60;
inline constexpr std::uint8_t scan_home        = 71;
inline constexpr std::uint8_t scan_end         = 79;
inline constexpr std::uint8_t scan_insert      = 82;
inline constexpr std::uint8_t scan_f11         = 133;
inline constexpr std::uint8_t scan_f12         = 134;
inline constexpr std::uint8_t scan_ctrl_page_up   = 132;
inline constexpr std::uint8_t scan_ctrl_page_down = 118;
inline constexpr std::uint8_t scan_ctrl_up     = 141;
inline constexpr std::uint8_t scan_ctrl_down   = 145;
inline constexpr std::uint8_t scan_ctrl_insert = 146;
inline constexpr std::uint8_t scan_ctrl_delete = 147;
// clang-format on

// Mickeys of one scripted mouse move: just past the key reader's threshold
// of 40, so that one move gives one arrow.
inline constexpr std::int16_t mouse_step_mickeys = 41;
