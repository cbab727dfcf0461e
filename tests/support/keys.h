// The tests' names of keys are the PC's (platform/pc_keys.h, with what the
// system makes of them in screen/key_codes.h); here the one notation the
// tests write keys in, "12<Ctrl+Left>9<Enter>", read into steps for whoever
// types them (the scripted console, tmux, DOSBox's window, the page).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/pc_mouse.h"
#include "screen/key_codes.h"

// Mickeys of one scripted mouse move: a wheel notch's, just past the key
// reader's threshold, so that one move gives one arrow.
inline constexpr std::int16_t mouse_step_mickeys = wheel_notch_mickeys;

// One step of the notation. Characters stand for themselves (UTF-8); <Name>
// is a named key or mouse event:
//   <Enter> <Esc> <Tab> <BS>; <Up> <Down> <Left> <Right> <Home> <End> <PgUp>
//   <PgDn> <Ins> <Del> <F1> to <F12>, extended keys;
//   <Ctrl+Name>: the key's Ctrl form, typed with Ctrl held (<Ctrl+Left> is
//   scan code 115, <Ctrl+A> the code 1, <Ctrl+Enter> the code 10,
//   <Ctrl+BS> 127, <Ctrl+Esc> 27 as Esc alone);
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

// A typist's own name of a named key: renamed gives its names where they are
// not the notation's ("Esc": "Escape"), ctrl comes before the name of a Ctrl
// form ("C-" for tmux, "ctrl+" for X), letters go lower case after it. ""
// for what the typist has no key for: a mouse event, a key with only the
// Ctrl flag (<^Name>), a byte or a scan code by number.
std::string typist_key_name(const KeyStep& step, const std::map<std::string, std::string>& renamed,
                            const std::string& ctrl);
