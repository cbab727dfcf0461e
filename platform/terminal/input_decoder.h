// The terminal's input turned into what the PC's keyboard and mouse would
// have given: key codes in the console's two-step form and mouse reports.
//
// The decoder is a plain state machine over bytes. It knows the sequences of
// xterm and its descendants (CSI and SS3 keys with modifiers, SGR and X10
// mouse reports), of the Linux console and of rxvt, plus any sequence added
// at run time from the terminal's terminfo entry. Text becomes code page 866
// bytes: UTF-8, or a single-byte character set such as KOI8-R through a table
// of its upper half that the caller makes from its locale. Whatever it cannot
// read is dropped whole: it never invents a key, least of all an Esc.
//
// Sequences received (ESC 1B, CSI = ESC [, SS3 = ESC O; m is xterm's modifier
// parameter, 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8, and every m that holds
// Ctrl gives the Ctrl form; Shift and Alt give the plain key):
//   CSI A B C D H F, CSI 1;m A..F, CSI m A..F   Up Down Right Left Home End (xterm)
//   SS3 A B C D H F, SS3 m A..F                 the same in application mode
//   SS3 P Q R S, SS3 m P..S, CSI 1;m P..S       F1-F4 (a bare CSI P is Pause: dropped)
//   CSI n ~, CSI n;m ~                          vt220 numbers: 1 Home, 2 Ins, 3 Del, 4 End,
//                                               5 PgUp, 6 PgDn, 7 Home, 8 End (rxvt),
//                                               11-15 F1-F5, 17-21 F6-F10, 23 F11, 24 F12
//   CSI n ^, CSI n @, CSI n $                   rxvt: the same with Ctrl, Ctrl+Shift, Shift
//   CSI a b c d, SS3 a b c d                    rxvt: Shift+arrows (plain), Ctrl+arrows
//   CSI [ A..E                                  Linux console: F1-F5
//   CSI Z                                       Shift+Tab: 0, 15
//   SS3 M, SS3 j..y, SS3 X                      application keypad: Enter, * + , - . / 0-9, =
//   CSI < b;x;y M, CSI < b;x;y m                SGR mouse: press or motion, release
//   CSI M b x y                                 X10 mouse, three raw bytes of value + 32
//   CSI b;x;y M                                 urxvt mouse, b = value + 32
//   ESC then ESC and anything                   Esc, then the rest read afresh (a mouse
//                                               report or a key that came close behind)
//   ESC a..z, ESC A..Z, ESC 0..9                Alt+letter, Alt+digit: 0 and the BIOS Alt scan
//   ESC alone, at the timeout                   Esc
// Dropped whole: every other CSI or SS3 sequence (focus, paste brackets,
// device reports), one longer than the buffer, ESC with punctuation, with a
// control code or with a non-Latin letter, and a sequence cut short by the
// timeout (ESC [ and ESC O included). A control code, ESC or non-ASCII byte
// inside a sequence ends it: the sequence so far is dropped and the byte is
// read afresh.
#pragma once

#include <cstddef>
#include <cstdint>

// One key as the BIOS would deliver it: a character code, or code 0 with the
// scan code of an extended key. ctrl: typed with Ctrl held (the BIOS
// keyboard flag bit 2 while it is read).
struct PcKey {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    bool ctrl = false;
};

// One mouse report: the cell the pointer is on (0-based), whether this report
// is a press of the left button, and wheel notches (-1 up, +1 down, 0 none).
struct MouseReport {
    std::int16_t column = 0;
    std::int16_t row = 0;
    bool left_press = false;
    std::int8_t wheel = 0;
    bool ctrl = false;
};

struct InputEvent {
    enum class Kind : std::uint8_t { key, mouse };
    Kind kind = Kind::key;
    PcKey key;
    MouseReport mouse;
};

// Receives each decoded event, in order.
using InputSink = void (*)(const InputEvent& event, void* context);

inline constexpr std::size_t input_decoder_max_sequence = 64;
inline constexpr std::size_t input_decoder_max_extra = 64;

struct InputDecoder {
    // Bytes of a sequence or UTF-8 character not yet complete.
    std::uint8_t pending[input_decoder_max_sequence] = {};
    std::size_t pending_count = 0;
    // An overlong CSI or SS3 sequence is being skipped up to its final byte
    // (or the timeout); counts as pending.
    bool skipping = false;
    // Sequences added at run time (from terminfo), matched before the
    // built-in grammar: a zero-terminated byte string and its key.
    struct Extra {
        char bytes[16] = {};
        PcKey key;
    };
    Extra extra[input_decoder_max_extra] = {};
    std::size_t extra_count = 0;
    // Text in a single-byte character set instead of UTF-8: the code page
    // 866 byte of each byte 80h-FFh the terminal sends, 0 for none.
    bool single_byte = false;
    std::uint8_t upper_half[128] = {};
};

// Starts afresh: nothing pending, no extra sequences, text in UTF-8.
void input_decoder_reset(InputDecoder& decoder);

// Reads text in a single-byte character set from now on (until the next
// reset): characters[i] is the Unicode character of byte 80h + i, 0 where the
// byte is none. Bytes below 80h stay ASCII. A byte whose character code page
// 866 lacks, or that is a control character, gives nothing.
void input_decoder_set_single_byte(InputDecoder& decoder, const char32_t (&characters)[128]);

// Adds a terminal sequence for a key (for instance terminfo's kf1); it wins
// over the built-in reading of the same bytes. Ignored when empty, too long,
// not starting with ESC, not one whole sequence of the grammar above (ESC
// alone, ESC [ 1, a mouse report), when the key is not a character code or 0
// with a scan code, or when the table is full; a sequence added again takes
// the new key.
void input_decoder_add_sequence(InputDecoder& decoder, const char* bytes, PcKey key);

// Adds the terminal's own sequences of the extended keys, by the terminfo
// capabilities that name them (kcuu1 ... kf12, and with Ctrl kUP5 ... kDC5):
// lookup gives a capability's string, or null where the entry has none.
void input_decoder_add_terminfo_keys(InputDecoder& decoder, const char* (*lookup)(const char* capability));

// Decodes bytes read from the terminal; complete events go to the sink, an
// incomplete tail stays pending for the next call. The sink must not feed
// the same decoder.
void input_decoder_feed(InputDecoder& decoder, const std::uint8_t* bytes, std::size_t count, InputSink sink,
                        void* context);

// True while an incomplete sequence waits for more bytes; the caller then
// waits a short time (about 25 ms) and calls input_decoder_timeout.
bool input_decoder_pending(const InputDecoder& decoder);

// No more bytes came: a lone ESC is the Esc key; any other incomplete tail
// is dropped (or read as what it plainly is, e.g. ESC then a letter).
void input_decoder_timeout(InputDecoder& decoder, InputSink sink, void* context);
