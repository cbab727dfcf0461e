// The tests' names of keys: the system's own (screen/key_codes.h) and the
// BIOS scan codes of the keys the system ignores, which the tests press to
// show that it does; and the one notation the tests write keys in,
// "12<Ctrl+Left>9<Enter>", read into steps for whoever types them (the
// scripted console, tmux, DOSBox's window).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// One step of the notation. Characters stand for themselves (UTF-8); <Name>
// is a named key or mouse event:
//   <Enter> <Esc> <Tab> <BS>; <Up> <Down> <Left> <Right> <Home> <End> <PgUp>
//   <PgDn> <Ins> <Del> <F1> to <F12>, extended keys;
//   <Ctrl+Name>: the key's Ctrl form, typed with Ctrl held (<Ctrl+Left> is
//   scan code 115, <Ctrl+A> the code 1);
//   <^Name>: the plain key, typed with Ctrl held (<^Left> is scan code 75
//   with the Ctrl flag), also for a mouse event;
//   <scan N>: the extended key of scan code N; <code N>: the byte N;
//   <mouse-up> <mouse-down> <mouse-left> <mouse-right>: a move of
//   mouse_step_mickeys; <click>: a press of the left button.
struct KeyStep {
    enum class Kind { text, key, mouse_move, mouse_press };
    Kind kind = Kind::text;
    std::string text;             // text: as written, UTF-8
    std::string name;             // key: its name, without ^ or Ctrl+ ("Left", "F10", "A")
    bool extended = false;        // key: an extended key, code its scan code
    std::uint8_t code = 0;        // key: the character code or the scan code the PC gets
    bool ctrl = false;            // typed with Ctrl held
    bool ctrl_form = false;       // written <Ctrl+Name>: the key's Ctrl form
    std::int16_t horizontal = 0;  // mouse_move: mickeys
    std::int16_t vertical = 0;
};

// The steps of keys written in the notation; a name it does not know throws
// std::invalid_argument.
std::vector<KeyStep> key_steps(const std::string& keys);
