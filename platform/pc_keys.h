// The PC's keys, named once: the character code or the BIOS scan code each
// key gives (INT 16h, enhanced keyboard), the code of its Ctrl form, and the
// names by which the front ends and the tests know it (the terminfo
// capabilities of its sequences, the browser's key name, the tests'
// notation). Whoever turns something into a PC key, or names one, takes it
// from here: the system, the terminal's decoder, the page (its table is
// made from this one when it is built), the tests, the fuzzers and the
// benchmarks.
#pragma once

#include <cstdint>

// clang-format off
// ---- Character codes -------------------------------------------------------
inline constexpr std::uint8_t key_backspace      = 8;
inline constexpr std::uint8_t key_tab            = 9;
inline constexpr std::uint8_t key_ctrl_enter     = 10;   // Ctrl+Enter: the line feed
inline constexpr std::uint8_t key_enter          = 13;
inline constexpr std::uint8_t key_escape         = 27;   // also with Ctrl held
inline constexpr std::uint8_t key_ctrl_backspace = 127;  // Ctrl+Backspace: DEL

// ---- Scan codes that follow a 0 ----------------------------------------------
inline constexpr std::uint8_t scan_back_tab       = 15;   // Shift+Tab
inline constexpr std::uint8_t scan_f1             = 59;
inline constexpr std::uint8_t scan_f2             = 60;
inline constexpr std::uint8_t scan_f3             = 61;
inline constexpr std::uint8_t scan_f4             = 62;
inline constexpr std::uint8_t scan_f5             = 63;
inline constexpr std::uint8_t scan_f6             = 64;
inline constexpr std::uint8_t scan_f7             = 65;
inline constexpr std::uint8_t scan_f8             = 66;
inline constexpr std::uint8_t scan_f9             = 67;
inline constexpr std::uint8_t scan_f10            = 68;
inline constexpr std::uint8_t scan_home           = 71;
inline constexpr std::uint8_t scan_up             = 72;
inline constexpr std::uint8_t scan_page_up        = 73;
inline constexpr std::uint8_t scan_left           = 75;
inline constexpr std::uint8_t scan_right          = 77;
inline constexpr std::uint8_t scan_end            = 79;
inline constexpr std::uint8_t scan_down           = 80;
inline constexpr std::uint8_t scan_page_down      = 81;
inline constexpr std::uint8_t scan_insert         = 82;
inline constexpr std::uint8_t scan_delete         = 83;
inline constexpr std::uint8_t scan_ctrl_f1        = 94;   // Ctrl+F1 .. Ctrl+F10 are 94 .. 103
inline constexpr std::uint8_t scan_ctrl_left      = 115;
inline constexpr std::uint8_t scan_ctrl_right     = 116;
inline constexpr std::uint8_t scan_ctrl_end       = 117;
inline constexpr std::uint8_t scan_ctrl_page_down = 118;
inline constexpr std::uint8_t scan_ctrl_home      = 119;
inline constexpr std::uint8_t scan_alt_1          = 120;  // Alt+1 .. Alt+9 are 120 .. 128, Alt+0 is 129
inline constexpr std::uint8_t scan_ctrl_page_up   = 132;
inline constexpr std::uint8_t scan_f11            = 133;
inline constexpr std::uint8_t scan_f12            = 134;
inline constexpr std::uint8_t scan_ctrl_f11       = 137;
inline constexpr std::uint8_t scan_ctrl_f12       = 138;
inline constexpr std::uint8_t scan_ctrl_up        = 141;
inline constexpr std::uint8_t scan_ctrl_down      = 145;
inline constexpr std::uint8_t scan_ctrl_insert    = 146;
inline constexpr std::uint8_t scan_ctrl_delete    = 147;

// The scan codes of Alt+A .. Alt+Z: the letter's place on the keyboard.
inline constexpr std::uint8_t scan_alt_letters[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};
// clang-format on

// ---- The named keys --------------------------------------------------------
// A key with a name of its own: an extended key (0, then its scan code) or a
// character key.
struct PcNamedKey {
    const char* name;           // the tests' notation: <Up>, <Ctrl+Up>
    bool extended;              // code and ctrl_code are scan codes
    std::uint8_t code;          // the key alone
    std::uint8_t ctrl_code;     // its Ctrl form, typed with Ctrl held; 0: none
    const char* terminfo;       // the terminfo capability of its sequence, or nullptr
    const char* ctrl_terminfo;  // that of its sequence with Ctrl (ncurses' extended names), or nullptr
    const char* browser;        // the browser's key name, when the page takes the key; nullptr: the
                                // browser keeps it (F5 reloads, F11 is full screen, F12 its tools,
                                // Tab moves the focus)
};

// The places of the named keys in pc_named_keys: the extended keys first.
enum PcKeyIndex : std::uint8_t {
    pc_key_up,
    pc_key_down,
    pc_key_left,
    pc_key_right,
    pc_key_home,
    pc_key_end,
    pc_key_page_up,
    pc_key_page_down,
    pc_key_insert,
    pc_key_delete,
    pc_key_f1,
    pc_key_f2,
    pc_key_f3,
    pc_key_f4,
    pc_key_f5,
    pc_key_f6,
    pc_key_f7,
    pc_key_f8,
    pc_key_f9,
    pc_key_f10,
    pc_key_f11,
    pc_key_f12,
    pc_key_enter,
    pc_key_escape,
    pc_key_tab,
    pc_key_backspace,
    pc_named_key_count,
    pc_extended_key_count = pc_key_enter,
};

// clang-format off
inline constexpr PcNamedKey pc_named_keys[pc_named_key_count] = {
    // name   extended code            Ctrl form            terminfo  with Ctrl  browser
    {"Up",    true,  scan_up,          scan_ctrl_up,        "kcuu1", "kUP5",  "ArrowUp"},
    {"Down",  true,  scan_down,        scan_ctrl_down,      "kcud1", "kDN5",  "ArrowDown"},
    {"Left",  true,  scan_left,        scan_ctrl_left,      "kcub1", "kLFT5", "ArrowLeft"},
    {"Right", true,  scan_right,       scan_ctrl_right,     "kcuf1", "kRIT5", "ArrowRight"},
    {"Home",  true,  scan_home,        scan_ctrl_home,      "khome", "kHOM5", "Home"},
    {"End",   true,  scan_end,         scan_ctrl_end,       "kend",  "kEND5", "End"},
    {"PgUp",  true,  scan_page_up,     scan_ctrl_page_up,   "kpp",   "kPRV5", "PageUp"},
    {"PgDn",  true,  scan_page_down,   scan_ctrl_page_down, "knp",   "kNXT5", "PageDown"},
    {"Ins",   true,  scan_insert,      scan_ctrl_insert,    "kich1", "kIC5",  "Insert"},
    {"Del",   true,  scan_delete,      scan_ctrl_delete,    "kdch1", "kDC5",  "Delete"},
    {"F1",    true,  scan_f1,          scan_ctrl_f1,        "kf1",   nullptr, "F1"},
    {"F2",    true,  scan_f2,          scan_ctrl_f1 + 1,    "kf2",   nullptr, "F2"},
    {"F3",    true,  scan_f3,          scan_ctrl_f1 + 2,    "kf3",   nullptr, "F3"},
    {"F4",    true,  scan_f4,          scan_ctrl_f1 + 3,    "kf4",   nullptr, "F4"},
    {"F5",    true,  scan_f5,          scan_ctrl_f1 + 4,    "kf5",   nullptr, nullptr},
    {"F6",    true,  scan_f6,          scan_ctrl_f1 + 5,    "kf6",   nullptr, "F6"},
    {"F7",    true,  scan_f7,          scan_ctrl_f1 + 6,    "kf7",   nullptr, "F7"},
    {"F8",    true,  scan_f8,          scan_ctrl_f1 + 7,    "kf8",   nullptr, "F8"},
    {"F9",    true,  scan_f9,          scan_ctrl_f1 + 8,    "kf9",   nullptr, "F9"},
    {"F10",   true,  scan_f10,         scan_ctrl_f1 + 9,    "kf10",  nullptr, "F10"},
    {"F11",   true,  scan_f11,         scan_ctrl_f11,       "kf11",  nullptr, nullptr},
    {"F12",   true,  scan_f12,         scan_ctrl_f12,       "kf12",  nullptr, nullptr},
    {"Enter", false, key_enter,        key_ctrl_enter,      nullptr, nullptr, "Enter"},
    {"Esc",   false, key_escape,       key_escape,          nullptr, nullptr, "Escape"},
    {"Tab",   false, key_tab,          0,                   nullptr, nullptr, nullptr},
    {"BS",    false, key_backspace,    key_ctrl_backspace,  nullptr, nullptr, "Backspace"},
};
// clang-format on

// The named key of a notation name, or nullptr.
constexpr const PcNamedKey* pc_named_key(const char* name) {
    for (const PcNamedKey& key : pc_named_keys) {
        const char* a = key.name;
        const char* b = name;
        while (*a != 0 && *a == *b) ++a, ++b;
        if (*a == 0 && *b == 0) return &key;
    }
    return nullptr;
}
