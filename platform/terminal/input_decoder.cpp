// The terminal's input bytes turned into PC keys and mouse reports.
//
// The decoder owns only its InputDecoder: the bytes of one unfinished
// sequence or character, the skipping flag of an overlong sequence, the
// terminfo sequences added at start and, for a single-byte character set,
// the table of its upper half. After each new byte the pending bytes
// are read again from their start; they never reach input_decoder_max_sequence
// (a sequence that would is skipped to its end instead), so every byte is
// looked at a bounded number of times and nothing is allocated.
//
// The sequences it reads are listed in input_decoder.h.
//
// Each look at the pending bytes ends one of two ways: incomplete (wait for
// more), or complete with a count of bytes used and at most one event. A
// unit that is dropped is complete with no event; bytes after the unit are
// read afresh. At the timeout the same reading runs with `final` set, and then
// nothing is incomplete: a lone ESC is the Esc key, a cut sequence is dropped.
#include "platform/terminal/input_decoder.h"

#include "platform/cp866.h"
#include "platform/pc_keys.h"

namespace {

// The terminal's ESC and DEL bytes.
constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t delete_code = 0x7F;
constexpr std::int16_t last_cell = 9999;

enum class Status : std::uint8_t { incomplete, complete };

// What one look at the pending bytes found.
struct Parse {
    Status status = Status::incomplete;
    std::size_t consumed = 0;  // bytes used from the start, with an event or not
    bool has_event = false;
    InputEvent event;
};

// The parameters of a CSI or SS3 sequence: ESC, introducer, parameter bytes,
// final byte.
struct Sequence {
    std::uint8_t marker = 0;  // private marker '<' '=' '>' '?', or 0
    std::uint8_t final_byte = 0;
    bool malformed = false;  // sub-parameters, a misplaced marker, too many
    std::size_t count = 0;   // parameters given (an empty one counts, as 0)
    std::uint32_t parameters[4] = {};
};

// The extended keys, by their places in the PC's table of named keys
// (platform/pc_keys.h), which gives their scan codes alone and with Ctrl
// and the terminfo capabilities that name their sequences.
enum ExtendedKeyName : std::uint8_t {
    key_up = pc_key_up,
    key_down = pc_key_down,
    key_left = pc_key_left,
    key_right = pc_key_right,
    key_home = pc_key_home,
    key_end = pc_key_end,
    key_page_up = pc_key_page_up,
    key_page_down = pc_key_page_down,
    key_insert = pc_key_insert,
    key_delete = pc_key_delete,
    key_f1 = pc_key_f1,
    key_f2 = pc_key_f2,
    key_f3 = pc_key_f3,
    key_f4 = pc_key_f4,
    key_f5 = pc_key_f5,
    key_f6 = pc_key_f6,
    key_f7 = pc_key_f7,
    key_f8 = pc_key_f8,
    key_f9 = pc_key_f9,
    key_f10 = pc_key_f10,
    key_f11 = pc_key_f11,
    key_f12 = pc_key_f12,
    key_none = pc_extended_key_count
};

// clang-format off
// The vt220 key numbers of CSI n ~ (xterm, rxvt, the Linux console, screen and tmux).
constexpr std::uint8_t vt220_keys[] = {
    /*  0 */ key_none,
    /*  1 */ key_home,       // Find: Home on xterm's PC keyboard, the Linux console, screen
    /*  2 */ key_insert,
    /*  3 */ key_delete,
    /*  4 */ key_end,        // Select: End likewise
    /*  5 */ key_page_up,
    /*  6 */ key_page_down,
    /*  7 */ key_home,       // rxvt
    /*  8 */ key_end,        // rxvt
    /*  9 */ key_none,
    /* 10 */ key_none,
    /* 11 */ key_f1,         // rxvt, xterm in vt220 mode
    /* 12 */ key_f2,
    /* 13 */ key_f3,
    /* 14 */ key_f4,
    /* 15 */ key_f5,
    /* 16 */ key_none,
    /* 17 */ key_f6,
    /* 18 */ key_f7,
    /* 19 */ key_f8,
    /* 20 */ key_f9,
    /* 21 */ key_f10,
    /* 22 */ key_none,
    /* 23 */ key_f11,
    /* 24 */ key_f12,
};
static_assert(sizeof vt220_keys == 25);

// clang-format on

constexpr Parse incomplete() {
    return Parse{};
}

// A unit of `consumed` bytes that gives nothing.
constexpr Parse dropped(std::size_t consumed) {
    Parse parse;
    parse.status = Status::complete;
    parse.consumed = consumed;
    return parse;
}

constexpr Parse key_parse(std::size_t consumed, PcKey key) {
    Parse parse = dropped(consumed);
    parse.has_event = true;
    parse.event.kind = InputEvent::Kind::key;
    parse.event.key = key;
    return parse;
}

constexpr PcKey character_key(std::uint8_t code, bool ctrl) {
    PcKey key;
    key.code = code;
    key.ctrl = ctrl;
    return key;
}

constexpr PcKey extended_key(ExtendedKeyName name, bool ctrl) {
    PcKey key;
    key.scan = ctrl ? pc_named_keys[name].ctrl_code : pc_named_keys[name].code;
    key.ctrl = ctrl;
    return key;
}

// The key of a character code as the PC keyboard gives it. Ctrl+letter is
// its control code with Ctrl set (Ctrl+C and Ctrl+Z are keys here, not
// signals); Tab, Enter and Backspace are their own keys; DEL is Backspace as
// on most terminals; NUL (Ctrl+Space) has no character form and gives nothing.
Parse character_parse(std::size_t consumed, std::uint8_t code) {
    if (code == 0) return dropped(consumed);
    if (code == delete_code || code == key_backspace) return key_parse(consumed, character_key(key_backspace, false));
    const bool ctrl = code < 0x20 && code != key_tab && code != key_enter && code != key_escape;
    return key_parse(consumed, character_key(code, ctrl));
}

// Text: one UTF-8 character as its code page 866 byte, or nothing when the
// code page lacks it or the bytes are not UTF-8 (then only the first byte is
// used up and the rest is read afresh). In a single-byte character set each
// byte from 80h up is one character, looked up in the decoder's table.
Parse text_parse(const InputDecoder& decoder, const std::uint8_t* bytes, std::size_t count, bool final) {
    if (decoder.single_byte && bytes[0] >= 0x80) {
        const std::uint8_t byte = decoder.upper_half[bytes[0] - 0x80];
        return byte == 0 ? dropped(1) : character_parse(1, byte);
    }
    char32_t code_point = 0;
    const int length = utf8_decode(bytes, count, code_point);
    if (length == 0) return final ? dropped(count) : incomplete();
    if (length < 0) return dropped(1);
    const int byte = cp866_from_unicode(code_point);
    if (byte < 0) return dropped(static_cast<std::size_t>(length));
    return character_parse(static_cast<std::size_t>(length), static_cast<std::uint8_t>(byte));
}

// A cell number from a 1-based terminal coordinate, kept within 0..9999.
std::int16_t cell_from_coordinate(std::uint32_t coordinate) {
    const std::uint32_t cell = coordinate - 1;
    return static_cast<std::int16_t>(cell > static_cast<std::uint32_t>(last_cell) ? last_cell : cell);
}

// A mouse report from xterm's button value (bits 0-1 the button, 3 none;
// 16 Ctrl; 32 motion; 64 wheel; 128 buttons 8-11) and a 1-based cell.
// Only a press of the left button counts as a press: not a release, not
// motion with the button held. Wheel reports are presses of buttons 4 and 5.
Parse mouse_parse(std::size_t consumed, std::uint32_t buttons, std::uint32_t column, std::uint32_t row, bool release) {
    if (column < 1 || row < 1 || buttons > 0xFF) return dropped(consumed);
    Parse parse = dropped(consumed);
    parse.has_event = true;
    parse.event.kind = InputEvent::Kind::mouse;
    MouseReport& mouse = parse.event.mouse;
    mouse.column = cell_from_coordinate(column);
    mouse.row = cell_from_coordinate(row);
    mouse.ctrl = (buttons & 16) != 0;
    const std::uint32_t button = buttons & 3;
    const bool plain_press = !release && (buttons & (32 | 128)) == 0;
    if (plain_press && (buttons & 64) != 0) {
        if (button == 0) mouse.wheel = -1;
        if (button == 1) mouse.wheel = 1;
    } else {
        mouse.left_press = plain_press && button == 0;
    }
    return parse;
}

// X10 and normal tracking: ESC [ M and three raw bytes, each value + 32.
// A byte below 32 (some terminals' answer for a cell they cannot encode)
// spoils the report, which is dropped whole.
Parse x10_mouse_parse(const std::uint8_t* bytes, std::size_t count, bool final) {
    constexpr std::size_t length = 6;
    if (count < length) return final ? dropped(count) : incomplete();
    if (bytes[3] < 32 || bytes[4] < 32 || bytes[5] < 32) return dropped(length);
    // A release is button 3 here, which is neither the left button nor a wheel.
    return mouse_parse(length, bytes[3] - 32u, bytes[4] - 32u, bytes[5] - 32u, false);
}

// Reads the parameter bytes between the introducer and the final byte:
// an optional private marker, then decimal numbers separated by ';'.
Sequence sequence_read(const std::uint8_t* bytes, std::size_t final_at) {
    Sequence sequence;
    sequence.final_byte = bytes[final_at];
    std::size_t at = 2;
    if (at < final_at && bytes[at] >= '<' && bytes[at] <= '?') sequence.marker = bytes[at++];
    if (at == final_at) return sequence;
    constexpr std::size_t most = sizeof sequence.parameters / sizeof sequence.parameters[0];
    constexpr std::uint32_t ceiling = 1000000;  // values stay far from overflow
    sequence.count = 1;
    for (; at < final_at; ++at) {
        const std::uint8_t byte = bytes[at];
        if (byte == ';') {
            if (sequence.count == most) sequence.malformed = true;
            else ++sequence.count;
        } else if (byte >= '0' && byte <= '9') {
            std::uint32_t& value = sequence.parameters[sequence.count - 1];
            if (value < ceiling) value = value * 10 + (byte - '0');
        } else {
            sequence.malformed = true;  // ':' sub-parameters, a marker out of place
        }
    }
    return sequence;
}

// xterm's modifier parameter: 0 or 1 none, else 1 + Shift 1 + Alt 2 + Ctrl 4
// + Meta 8. False for a value no terminal sends.
bool modifier_read(std::uint32_t modifier, bool& ctrl) {
    if (modifier > 16) return false;
    ctrl = modifier > 1 && ((modifier - 1) & 4) != 0;
    return true;
}

// The modifier of a key named by its final byte: CSI 1;m X, or the older
// CSI m X and SS3 m X; none when there are no parameters.
bool letter_modifier_read(const Sequence& sequence, bool& ctrl) {
    ctrl = false;
    if (sequence.count == 0) return true;
    if (sequence.count == 1) return modifier_read(sequence.parameters[0], ctrl);
    if (sequence.count == 2 && sequence.parameters[0] <= 1) return modifier_read(sequence.parameters[1], ctrl);
    return false;
}

ExtendedKeyName cursor_key_of(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'A': return key_up;
        case 'B': return key_down;
        case 'C': return key_right;
        case 'D': return key_left;
        case 'H': return key_home;
        case 'F': return key_end;
        default: return key_none;
    }
}

// rxvt's arrows with a modifier: a..d in the order of A..D.
ExtendedKeyName rxvt_arrow_of(std::uint8_t final_byte) {
    return cursor_key_of(static_cast<std::uint8_t>(final_byte - 'a' + 'A'));
}

// The application keypad's SS3 keys (VT100 layout), 0 for none.
std::uint8_t keypad_character_of(std::uint8_t final_byte) {
    if (final_byte >= 'p' && final_byte <= 'y') return static_cast<std::uint8_t>('0' + (final_byte - 'p'));
    switch (final_byte) {
        case 'M': return key_enter;
        case 'X': return '=';
        case 'j': return '*';
        case 'k': return '+';
        case 'l': return ',';
        case 'm': return '-';
        case 'n': return '.';
        case 'o': return '/';
        default: return 0;
    }
}

// A vt220-numbered key: CSI n ~ and CSI n;m ~ of xterm, rxvt's CSI n ^
// (Ctrl), CSI n @ (Ctrl+Shift) and CSI n $ (Shift).
Parse vt220_key_parse(const Sequence& sequence, std::size_t consumed) {
    const std::uint32_t number = sequence.parameters[0];
    if (sequence.count == 0 || number >= sizeof vt220_keys || vt220_keys[number] == key_none) return dropped(consumed);
    bool ctrl = sequence.final_byte == '^' || sequence.final_byte == '@';
    if (sequence.count == 2) {
        if (sequence.final_byte != '~' || !modifier_read(sequence.parameters[1], ctrl)) return dropped(consumed);
    } else if (sequence.count > 2) {
        return dropped(consumed);
    }
    return key_parse(consumed, extended_key(static_cast<ExtendedKeyName>(vt220_keys[number]), ctrl));
}

// A complete CSI sequence without intermediates, read as a key or a mouse report.
Parse csi_interpret(const Sequence& sequence, std::size_t consumed) {
    const std::uint8_t final_byte = sequence.final_byte;
    if (sequence.marker == '<') {
        if ((final_byte != 'M' && final_byte != 'm') || sequence.count != 3) return dropped(consumed);
        return mouse_parse(consumed, sequence.parameters[0], sequence.parameters[1], sequence.parameters[2],
                           final_byte == 'm');
    }
    if (sequence.marker != 0) return dropped(consumed);
    bool ctrl = false;
    const ExtendedKeyName cursor_key = cursor_key_of(final_byte);
    if (cursor_key != key_none) {
        if (!letter_modifier_read(sequence, ctrl)) return dropped(consumed);
        return key_parse(consumed, extended_key(cursor_key, ctrl));
    }
    if (final_byte >= 'P' && final_byte <= 'S') {
        // A bare CSI P is the Linux console's Pause; xterm's F1-F4 come as SS3
        // and, with a modifier, as CSI 1;m P.
        if (sequence.count != 2 || !letter_modifier_read(sequence, ctrl)) return dropped(consumed);
        return key_parse(consumed, extended_key(static_cast<ExtendedKeyName>(key_f1 + (final_byte - 'P')), ctrl));
    }
    if (final_byte == '~' || final_byte == '^' || final_byte == '@' || final_byte == '$')
        return vt220_key_parse(sequence, consumed);
    if (final_byte >= 'a' && final_byte <= 'd' && sequence.count == 0) {
        return key_parse(consumed, extended_key(rxvt_arrow_of(final_byte), false));  // rxvt's Shift+arrows
    }
    if (final_byte == 'Z' && sequence.count == 0) {
        PcKey back_tab;
        back_tab.scan = scan_back_tab;
        return key_parse(consumed, back_tab);
    }
    if (final_byte == 'M' && sequence.count == 3) {
        // urxvt's decimal mouse report: button value + 32, a release as in X10
        if (sequence.parameters[0] < 32) return dropped(consumed);
        return mouse_parse(consumed, sequence.parameters[0] - 32, sequence.parameters[1], sequence.parameters[2],
                           false);
    }
    return dropped(consumed);
}

// A complete SS3 sequence, read as a key.
Parse ss3_interpret(const Sequence& sequence, std::size_t consumed) {
    const std::uint8_t final_byte = sequence.final_byte;
    if (sequence.marker != 0) return dropped(consumed);
    bool ctrl = false;
    if (!letter_modifier_read(sequence, ctrl)) return dropped(consumed);
    const ExtendedKeyName cursor_key = cursor_key_of(final_byte);
    if (cursor_key != key_none) return key_parse(consumed, extended_key(cursor_key, ctrl));
    if (final_byte >= 'P' && final_byte <= 'S')
        return key_parse(consumed, extended_key(static_cast<ExtendedKeyName>(key_f1 + (final_byte - 'P')), ctrl));
    if (final_byte >= 'a' && final_byte <= 'd' && sequence.count == 0) {
        return key_parse(consumed, extended_key(rxvt_arrow_of(final_byte), true));  // rxvt's Ctrl+arrows
    }
    const std::uint8_t keypad_character = keypad_character_of(final_byte);
    if (keypad_character != 0) return key_parse(consumed, character_key(keypad_character, false));
    return dropped(consumed);
}

// True when the bytes from index 2 up to `end` are one number: what rxvt
// puts before its '$', which ends its Shift forms as a final byte would.
bool rxvt_number_before(const std::uint8_t* bytes, std::size_t end) {
    if (end <= 2) return false;
    for (std::size_t at = 2; at < end; ++at)
        if (bytes[at] < '0' || bytes[at] > '9') return false;
    return true;
}

// CSI and SS3 by the grammar of control sequences: parameter bytes 30-3F,
// intermediate bytes 20-2F, one final byte 40-7E. A sequence with
// intermediates, with parameter bytes after them or with DEL inside is read
// to its end and dropped; any other byte outside 20-7E cuts the sequence
// short and is read afresh.
Parse control_sequence_parse(const std::uint8_t* bytes, std::size_t count, bool final) {
    const bool csi = bytes[1] == '[';
    bool has_intermediates = false;
    bool malformed = false;
    for (std::size_t at = 2; at < count; ++at) {
        const std::uint8_t byte = bytes[at];
        const bool rxvt_shift = csi && byte == '$' && !has_intermediates && rxvt_number_before(bytes, at);
        if ((byte >= 0x40 && byte <= 0x7E) || rxvt_shift) {
            const std::size_t consumed = at + 1;
            if (has_intermediates || malformed) return dropped(consumed);
            const Sequence sequence = sequence_read(bytes, at);
            if (sequence.malformed) return dropped(consumed);
            return csi ? csi_interpret(sequence, consumed) : ss3_interpret(sequence, consumed);
        }
        if (byte >= 0x30 && byte <= 0x3F) {
            if (has_intermediates) malformed = true;
        } else if (byte >= 0x20 && byte <= 0x2F) {
            has_intermediates = true;
        } else if (byte == delete_code) {
            malformed = true;
        } else {
            return dropped(at);
        }
    }
    return final ? dropped(count) : incomplete();
}

// After ESC [: the Linux console's F1-F5 (CSI [ A..E), X10 mouse reports
// (CSI M), and the grammar for the rest.
Parse csi_parse(const std::uint8_t* bytes, std::size_t count, bool final) {
    if (count < 3) return final ? dropped(count) : incomplete();
    if (bytes[2] == '[') {
        if (count < 4) return final ? dropped(count) : incomplete();
        const std::uint8_t key = bytes[3];
        if (key >= 'A' && key <= 'E')
            return key_parse(4, extended_key(static_cast<ExtendedKeyName>(key_f1 + (key - 'A')), false));
        return dropped(key >= 0x20 && key <= 0x7E ? 4 : 3);
    }
    if (bytes[2] == 'M') return x10_mouse_parse(bytes, count, final);
    return control_sequence_parse(bytes, count, final);
}

// The Alt scan code of a Latin letter or a digit, 0 for any other byte.
std::uint8_t alt_scan_of(std::uint8_t byte) {
    if (byte >= 'a' && byte <= 'z') return scan_alt_letters[byte - 'a'];
    if (byte >= 'A' && byte <= 'Z') return scan_alt_letters[byte - 'A'];
    if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(scan_alt_1 + (byte - '1'));
    if (byte == '0') return static_cast<std::uint8_t>(scan_alt_1 + 9);
    return 0;
}

// Everything that begins with ESC. single_byte: the terminal's text is in a
// single-byte character set, not UTF-8.
Parse escape_parse(const std::uint8_t* bytes, std::size_t count, bool final, bool single_byte) {
    if (count < 2) return final ? key_parse(1, character_key(escape, false)) : incomplete();
    const std::uint8_t next = bytes[1];
    if (next == '[') return csi_parse(bytes, count, final);
    if (next == 'O') return control_sequence_parse(bytes, count, final);
    // ESC before another ESC is Esc, whatever follows: with the mouse moving,
    // its reports come every few milliseconds, and an Esc typed just before
    // one must not be read as one Alt form with it and lost. No terminal
    // sends Alt with a mouse report, and Alt with Esc or with a key is worth
    // no more than the Esc it starts with.
    if (next == escape) return key_parse(1, character_key(escape, false));
    if (next >= 0x80) {
        // Alt with a non-Latin letter has no PC form: the whole character goes
        // (in a single-byte set, the one byte). Not UTF-8 at all: only the
        // ESC goes, the byte is read afresh.
        if (single_byte) return dropped(2);
        char32_t code_point = 0;
        const int length = utf8_decode(bytes + 1, count - 1, code_point);
        if (length == 0) return final ? dropped(count) : incomplete();
        return dropped(length < 0 ? 1 : 1 + static_cast<std::size_t>(length));
    }
    PcKey alt_key;
    alt_key.scan = alt_scan_of(next);
    if (alt_key.scan != 0) return key_parse(2, alt_key);
    return dropped(2);  // Alt with punctuation, a space or a control code
}

// A terminfo sequence that is exactly the unit just read gives its own key.
void extra_apply(const InputDecoder& decoder, const std::uint8_t* bytes, Parse& parse) {
    if (parse.consumed >= sizeof decoder.extra[0].bytes) return;
    for (std::size_t index = 0; index < decoder.extra_count; ++index) {
        const InputDecoder::Extra& extra = decoder.extra[index];
        std::size_t at = 0;
        while (at < parse.consumed && static_cast<std::uint8_t>(extra.bytes[at]) == bytes[at]) ++at;
        if (at == parse.consumed && extra.bytes[at] == 0) {
            parse.has_event = true;
            parse.event = InputEvent{};
            parse.event.key = extra.key;
            return;
        }
    }
}

// One look at the pending bytes.
Parse pending_parse(const InputDecoder& decoder, const std::uint8_t* bytes, std::size_t count, bool final) {
    if (bytes[0] != escape) return text_parse(decoder, bytes, count, final);
    Parse parse = escape_parse(bytes, count, final, decoder.single_byte);
    if (parse.status == Status::complete) extra_apply(decoder, bytes, parse);
    return parse;
}

// Reads the pending bytes as far as they go: every complete unit gives its
// event and leaves the buffer; an incomplete tail stays, unless it has filled
// the buffer, when it is forgotten and the rest of it skipped.
void decoder_drain(InputDecoder& decoder, bool final, InputSink sink, void* context) {
    while (decoder.pending_count > 0) {
        const Parse parse = pending_parse(decoder, decoder.pending, decoder.pending_count, final);
        if (parse.status == Status::incomplete) {
            if (decoder.pending_count >= input_decoder_max_sequence) {
                decoder.pending_count = 0;
                decoder.skipping = true;
            }
            return;
        }
        if (parse.has_event && sink != nullptr) sink(parse.event, context);
        std::size_t used = parse.consumed;
        if (used == 0) used = 1;  // every unit uses a byte; this keeps the loop finite whatever happens
        if (used > decoder.pending_count) used = decoder.pending_count;
        for (std::size_t at = used; at < decoder.pending_count; ++at) decoder.pending[at - used] = decoder.pending[at];
        decoder.pending_count -= used;
    }
}

// While an overlong sequence is skipped: true when the byte belongs to it.
// Its final byte ends it; a byte that no sequence holds ends it too and is
// then read as itself.
bool skipped(InputDecoder& decoder, std::uint8_t byte) {
    if ((byte >= 0x20 && byte <= 0x3F) || byte == delete_code) return true;
    decoder.skipping = false;
    return byte >= 0x40 && byte <= 0x7E;
}

}  // namespace

void input_decoder_reset(InputDecoder& decoder) {
    decoder.pending_count = 0;
    decoder.skipping = false;
    decoder.extra_count = 0;
    decoder.single_byte = false;
}

void input_decoder_set_single_byte(InputDecoder& decoder, const char32_t (&characters)[128]) {
    for (std::size_t index = 0; index < 128; ++index) {
        // Only what the PC keyboard could type: a printable character of code page 866.
        const char32_t character = characters[index];
        const int byte = character >= 0x20 && character != 0x7F ? cp866_from_unicode(character) : -1;
        decoder.upper_half[index] = byte < 0 ? 0 : static_cast<std::uint8_t>(byte);
    }
    decoder.single_byte = true;
}

void input_decoder_add_sequence(InputDecoder& decoder, const char* bytes, PcKey key) {
    constexpr std::size_t room = sizeof decoder.extra[0].bytes;
    if (bytes == nullptr || (key.code == 0) == (key.scan == 0)) return;
    std::size_t length = 0;
    while (length < room && bytes[length] != 0) ++length;
    if (length == 0 || length == room || static_cast<std::uint8_t>(bytes[0]) != escape) return;
    // It must be one whole key sequence as the built-in reading sees it, so
    // that matching it never cuts another sequence short.
    const auto* unit = reinterpret_cast<const std::uint8_t*>(bytes);
    const Parse parse = escape_parse(unit, length, false, false);
    if (parse.status != Status::complete || parse.consumed != length) return;
    if (parse.has_event && parse.event.kind == InputEvent::Kind::mouse) return;
    std::size_t index = 0;
    while (index < decoder.extra_count) {
        std::size_t at = 0;
        while (at < length && decoder.extra[index].bytes[at] == bytes[at]) ++at;
        if (at == length && decoder.extra[index].bytes[at] == 0) break;
        ++index;
    }
    if (index == decoder.extra_count) {
        if (decoder.extra_count == input_decoder_max_extra) return;
        ++decoder.extra_count;
    }
    InputDecoder::Extra& extra = decoder.extra[index];
    for (std::size_t at = 0; at < room; ++at) extra.bytes[at] = at < length ? bytes[at] : '\0';
    extra.key = key;
}

// Every key's plain sequence first and then the Ctrl ones, so that where an
// entry gives two capabilities the same bytes the later one wins.
void input_decoder_add_terminfo_keys(InputDecoder& decoder, const char* (*lookup)(const char* capability)) {
    for (int with_ctrl = 0; with_ctrl < 2; ++with_ctrl) {
        const bool ctrl = with_ctrl == 1;
        for (std::uint8_t name = 0; name < key_none; ++name) {
            const PcNamedKey& key = pc_named_keys[name];
            const char* capability = ctrl ? key.ctrl_terminfo : key.terminfo;
            if (capability == nullptr) continue;
            const char* sequence = lookup(capability);
            if (sequence != nullptr)
                input_decoder_add_sequence(decoder, sequence, extended_key(static_cast<ExtendedKeyName>(name), ctrl));
        }
    }
}

void input_decoder_feed(InputDecoder& decoder, const std::uint8_t* bytes, std::size_t count, InputSink sink,
                        void* context) {
    if (bytes == nullptr) return;
    for (std::size_t at = 0; at < count; ++at) {
        const std::uint8_t byte = bytes[at];
        if (decoder.skipping && skipped(decoder, byte)) continue;
        if (decoder.pending_count == 0 && byte != escape && byte < 0x80) {
            // The common case, a plain character, needs no buffer.
            const Parse parse = character_parse(1, byte);
            if (parse.has_event && sink != nullptr) sink(parse.event, context);
            continue;
        }
        decoder.pending[decoder.pending_count++] = byte;
        decoder_drain(decoder, false, sink, context);
    }
}

bool input_decoder_pending(const InputDecoder& decoder) {
    return decoder.pending_count > 0 || decoder.skipping;
}

void input_decoder_timeout(InputDecoder& decoder, InputSink sink, void* context) {
    decoder.skipping = false;
    decoder_drain(decoder, true, sink, context);
}
