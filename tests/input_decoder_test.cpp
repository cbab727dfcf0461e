// The input decoder: terminal bytes in, PC keys and mouse reports out.
//
// Every table row is decoded whole, one byte per read and in random pieces,
// each time followed by the timeout, and must give the same events: the
// terminal may hand a sequence over in any pieces.
#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/pc_keys.h"

using namespace std::string_view_literals;

namespace {

// Bytes as a C literal would write them, for failure messages.
std::string shown(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        // The cast matters where char is signed: D0h would be negative, fail the range test in the
        // wrong way and print as FFFFFFD0 instead of D0.
        const auto byte = static_cast<unsigned char>(c);
        char escaped[8];
        // Tested before the printable range, so that ESC reads as \e and not as \x1B; most rows
        // begin with it.
        if (byte == 0x1B) text += "\\e";
        else if (byte >= 0x20 && byte < 0x7F) text += static_cast<char>(byte);
        else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

std::string key_text(const PcKey& key) {
    // A key has either a character code or, with code 0, a scan code. Ж gives "code 134", and
    // Ctrl+C gives "code 3 +ctrl".
    std::string text = key.code != 0 ? "code " + std::to_string(key.code) : "0, scan " + std::to_string(key.scan);
    // A key should not carry both numbers; if one does, the text shows it, and the comparison
    // fails instead of hiding the scan code.
    if (key.code != 0 && key.scan != 0) text += " with scan " + std::to_string(key.scan);
    if (key.ctrl) text += " +ctrl";
    return text;
}

// The parts that are off are left out: press(79, 24) reads "cell 79,24 press", and a plain move
// over the same cell reads "cell 79,24".
std::string mouse_text(const MouseReport& mouse) {
    std::string text = "cell " + std::to_string(mouse.column) + "," + std::to_string(mouse.row);
    if (mouse.left_press) text += " press";
    // The one-byte wheel count is promoted to int here, so it prints as -1 or 1 and not as a
    // character.
    if (mouse.wheel != 0) text += " wheel " + std::to_string(mouse.wheel);
    if (mouse.ctrl) text += " +ctrl";
    return text;
}

std::string event_text(const InputEvent& event) {
    // The leading word keeps a key and a mouse report apart in string comparisons. The expected
    // lists are built with the same prefixes and must change together with it.
    return event.kind == InputEvent::Kind::key ? "key " + key_text(event.key) : "mouse " + mouse_text(event.mouse);
}

// The callback handed to the decoder. The context must point to a vector of InputEvent, as the
// cast cannot check it; events are appended in the order the decoder gives them.
void record(const InputEvent& event, void* context) {
    static_cast<std::vector<InputEvent>*>(context)->push_back(event);
}

// How a byte string is cut into reads: in one call, one byte per call, or in random pieces of one
// to five bytes.
enum class Split { whole, bytewise, random };

// Feeds the bytes to the decoder in pieces of the given kind, then lets the
// timeout pass, as the front end does when no more bytes come.
std::vector<InputEvent> decode(InputDecoder& decoder, std::string_view bytes, Split split, unsigned seed = 1) {
    std::vector<InputEvent> events;
    // Seeded by the caller, so a failure in random pieces comes back with the same cuts when the
    // same seed is used.
    std::mt19937 random(seed);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t piece = bytes.size() - at;
        if (split == Split::bytewise) piece = 1;
        // The minimum keeps the last piece inside the string: with three bytes left and a draw of
        // five, three are fed.
        if (split == Split::random) piece = std::min<std::size_t>(piece, 1 + random() % 5);
        input_decoder_feed(decoder, reinterpret_cast<const std::uint8_t*>(bytes.data() + at), piece, record, &events);
        at += piece;
    }
    // Ends whatever is still open, so a lone ESC becomes Esc and a cut sequence disappears. A
    // caller that passes its own decoder can therefore decode again with it, while its settings
    // and added sequences remain.
    input_decoder_timeout(decoder, record, &events);
    return events;
}

std::vector<InputEvent> decode(std::string_view bytes, Split split = Split::whole, unsigned seed = 1) {
    // A fresh decoder for each call, reset to UTF-8 input without added sequences, so that one
    // table row cannot influence the next.
    InputDecoder decoder;
    input_decoder_reset(decoder);
    return decode(decoder, bytes, split, seed);
}

std::vector<std::string> texts_of(const std::vector<InputEvent>& events) {
    std::vector<std::string> texts;
    for (const InputEvent& event : events) texts.push_back(event_text(event));
    return texts;
}

// Builds the expected side in the form that texts_of gives for decoded events, so that a mismatch
// prints both lists in readable words.
std::vector<std::string> key_texts(const std::vector<PcKey>& keys) {
    std::vector<std::string> texts;
    for (const PcKey& key : keys) texts.push_back("key " + key_text(key));
    return texts;
}

// Decodes in every kind of pieces and expects the same events each time.
void expect_events(std::string_view bytes, const std::vector<std::string>& expected, const char* fault) {
    // Names the bytes and the row's reason in every failure below, since all rows share these same
    // few lines.
    SCOPED_TRACE(std::string("bytes \"") + shown(bytes) + "\": " + fault);
    EXPECT_EQ(texts_of(decode(bytes, Split::whole)), expected) << "fed whole";
    EXPECT_EQ(texts_of(decode(bytes, Split::bytewise)), expected) << "fed one byte per read";
    // With the whole and the bytewise feeding, each row is decoded five times. The seed in the
    // message is enough to repeat a failing cut.
    for (unsigned seed = 1; seed <= 3; ++seed)
        EXPECT_EQ(texts_of(decode(bytes, Split::random, seed)), expected) << "fed in random pieces, seed " << seed;
}

// A plain character: the code alone, with no scan code and no Ctrl flag.
constexpr PcKey character(std::uint8_t code) {
    return PcKey{code, 0, false};
}
// A control code below 32 with the Ctrl flag, as in control(3) for Ctrl+C. Enter, Tab, Backspace
// and Esc are built with character instead, because they are keys of their own.
constexpr PcKey control(std::uint8_t code) {
    return PcKey{code, 0, true};
}
// Keys without a character have code 0, and the scan code tells which key it is.
constexpr PcKey extended(std::uint8_t scan) {
    return PcKey{0, scan, false};
}
// Sets the flag but does not translate the scan code. The caller must pass the Ctrl form, such as
// scan_ctrl_up, because the PC gives the key another scan code when Ctrl is held.
constexpr PcKey ctrl_extended(std::uint8_t scan) {
    return PcKey{0, scan, true};
}
// Takes a capital letter, which indexes the table from A, so alt_letter('Q') reads entry 16. The
// Ctrl flag stays off.
constexpr PcKey alt_letter(char letter) {
    return extended(scan_alt_letters[letter - 'A']);
}

constexpr PcKey esc = character(key_escape);
constexpr PcKey up = extended(scan_up), down = extended(scan_down), left = extended(scan_left),
                right = extended(scan_right);
constexpr PcKey home = extended(scan_home), end = extended(scan_end), page_up = extended(scan_page_up),
                page_down = extended(scan_page_down);
constexpr PcKey insert = extended(scan_insert), del = extended(scan_delete);

// One row: the bytes the terminal sends, the keys that must come out and the reason for the row.
// The bytes are a string_view so that a row can hold a NUL; an empty key list means that the bytes
// give no event.
struct KeyCase {
    std::string_view bytes;
    std::vector<PcKey> keys;
    const char* fault;
};

// clang-format off
const KeyCase key_cases[] = {
    // text
    {"a",                  {character('a')},            "a letter passes as itself"},
    {"Z~ ",                {character('Z'), character('~'), character(' ')}, "the ends of printable ASCII, space"},
    {"Ж",                  {character(134)},            "Cyrillic capital from UTF-8 into code page 866"},
    {"р",                  {character(224)},            "the lower half of the lowercase letters (E0h), not a Latin p"},
    {"ё",                  {character(241)},            "ё lies outside the alphabet's two ranges"},
    {"Ёп",                 {character(240), character(175)}, "Ё and the last letter of the first range"},
    {"№",                  {character(252)},            "a sign of code page 866 beyond the letters"},
    {"a€b",                {character('a'), character('b')}, "a character code page 866 lacks is dropped, neighbours kept"},
    {"\xF0\x9F\x98\x80x",  {character('x')},            "a four-byte character is dropped whole"},
    {"\xC3(",              {character('(')},            "an invalid continuation: the lead goes, the next byte stays"},
    {"\xC0\xAFz",          {character('z')},            "an overlong encoding of '/' gives nothing"},
    {"\xED\xA0\x80q",      {character('q')},            "a UTF-16 surrogate gives nothing"},
    {"\xD0",               {},                          "a character cut by the timeout gives nothing"},
    // control codes
    {"\r",                 {character(key_enter)},             "Enter is CR 13, not Ctrl"},
    {"\n",                 {control(10)},               "LF is Ctrl+J"},
    {"\t",                 {character(key_tab)},              "Tab is 9, not Ctrl+I"},
    {"\x7F",               {character(key_backspace)},              "DEL is Backspace"},
    {"\b",                 {character(key_backspace)},              "BS is Backspace too, not Ctrl+H"},
    {"\x03",               {control(3)},                "Ctrl+C is a key, never a signal"},
    {"\x1A",               {control(26)},               "Ctrl+Z is a key, never a signal"},
    {"\x01",               {control(1)},                "Ctrl+A, the first control letter"},
    {"\x1C\x1F",           {control(28), control(31)},  "Ctrl+\\ and Ctrl+_ keep their codes"},
    {"\0a"sv,              {character('a')},            "NUL (Ctrl+Space) has no PC code of its own"},
    // Esc and Alt
    {"\033",               {esc},                       "a lone ESC is Esc once the timeout passes"},
    {"\033\033",           {esc, esc},                  "two Esc typed fast are two, none read as an Alt form"},
    {"\033\033\033",       {esc, esc, esc},             "three Esc in one read"},
    {"\033a",              {alt_letter('A')},              "Alt+a is the PC's Alt form, never Esc then a"},
    {"\033Q\033m\033Z",    {alt_letter('Q'), alt_letter('M'), alt_letter('Z')}, "Alt letters by keyboard position"},
    {"\0331\0339\0330",    {extended(scan_alt_1), extended(scan_alt_1 + 8), extended(scan_alt_1 + 9)}, "Alt digits: 1 first, 0 last"},
    {"\033,",              {},                          "Alt with punctuation has no form: dropped"},
    {"\033\r",             {},                          "Alt+Enter is dropped, never Esc then Enter"},
    {"\033Жx",             {character('x')},            "Alt with a Cyrillic letter is dropped whole"},
    {"\033\xFFx",          {character('x')},            "ESC before a byte that is no text: both go"},
    // xterm CSI
    {"\033[A\033[B\033[C\033[D", {up, down, right, left}, "the four arrows, normal cursor mode"},
    {"\033[H\033[F",       {home, end},                 "Home and End as xterm sends them"},
    {"\033[1;5A",          {ctrl_extended(scan_ctrl_up)},        "Ctrl+Up"},
    {"\033[1;5B",          {ctrl_extended(scan_ctrl_down)},        "Ctrl+Down"},
    {"\033[1;5C",          {ctrl_extended(scan_ctrl_right)},        "Ctrl+Right"},
    {"\033[1;5D",          {ctrl_extended(scan_ctrl_left)},        "Ctrl+Left"},
    {"\033[1;5H",          {ctrl_extended(scan_ctrl_home)},        "Ctrl+Home"},
    {"\033[1;5F",          {ctrl_extended(scan_ctrl_end)},        "Ctrl+End"},
    {"\033[1;6D",          {ctrl_extended(scan_ctrl_left)},        "Ctrl+Shift holds Ctrl"},
    {"\033[1;7C",          {ctrl_extended(scan_ctrl_right)},        "Ctrl+Alt holds Ctrl"},
    {"\033[1;8A",          {ctrl_extended(scan_ctrl_up)},        "Ctrl+Alt+Shift holds Ctrl"},
    {"\033[1;13D",         {ctrl_extended(scan_ctrl_left)},        "Meta+Ctrl holds Ctrl"},
    {"\033[1;2A",          {up},                        "Shift+Up is plain Up"},
    {"\033[1;3D",          {left},                      "Alt+Left is plain Left"},
    {"\033[5D",            {ctrl_extended(scan_ctrl_left)},        "the old xterm form, modifier alone"},
    {"\033[2~\033[3~",     {insert, del},               "Ins and Del"},
    {"\033[5~\033[6~",     {page_up, page_down},        "PgUp and PgDn"},
    {"\033[2;5~\033[3;5~", {ctrl_extended(scan_ctrl_insert), ctrl_extended(scan_ctrl_delete)}, "Ctrl+Ins and Ctrl+Del"},
    {"\033[5;5~\033[6;5~", {ctrl_extended(scan_ctrl_page_up), ctrl_extended(scan_ctrl_page_down)}, "Ctrl+PgUp and Ctrl+PgDn"},
    {"\033[3;2~",          {del},                       "Shift+Del is plain Del"},
    // function keys
    {"\033OP\033OQ\033OR\033OS", {extended(scan_f1), extended(scan_f2), extended(scan_f3), extended(scan_f4)}, "F1-F4 as SS3"},
    {"\033[15~\033[17~",   {extended(scan_f5), extended(scan_f6)}, "F5 and F6 around the gap at 16"},
    {"\033[21~\033[23~\033[24~", {extended(scan_f10), extended(scan_f11), extended(scan_f12)}, "F10, and F11, F12 after the gap at 22"},
    {"\033[1;5P",          {ctrl_extended(scan_ctrl_f1)},         "Ctrl+F1 as xterm sends it"},
    {"\033[1;5S",          {ctrl_extended(scan_ctrl_f1 + 3)},         "Ctrl+F4"},
    {"\033[15;5~",         {ctrl_extended(scan_ctrl_f1 + 4)},         "Ctrl+F5"},
    {"\033[21;5~",         {ctrl_extended(scan_ctrl_f1 + 9)},        "Ctrl+F10, the last of the contiguous run"},
    {"\033[23;5~\033[24;5~", {ctrl_extended(scan_ctrl_f11), ctrl_extended(scan_ctrl_f12)}, "Ctrl+F11 and Ctrl+F12"},
    {"\033[1;2Q",          {extended(scan_f2)},              "Shift+F2 is plain F2"},
    // SS3, application cursor mode
    {"\033OA\033OB\033OC\033OD", {up, down, right, left}, "arrows in application mode"},
    {"\033OH\033OF",       {home, end},                 "Home and End in application mode"},
    {"\033O5A",            {ctrl_extended(scan_ctrl_up)},        "SS3 with a modifier, as some terminals send"},
    {"\033O5P",            {ctrl_extended(scan_ctrl_f1)},         "Ctrl+F1 as SS3 with a modifier"},
    {"\033O2C",            {right},                     "Shift with SS3 is the plain key"},
    {"\033OM\033Op\033Oy\033Ok", {character(key_enter), character('0'), character('9'), character('+')}, "application keypad"},
    // Linux console, screen and tmux
    {"\033[[A\033[[E",     {extended(scan_f1), extended(scan_f5)}, "the Linux console's F1 and F5"},
    {"\033[1~\033[4~",     {home, end},                 "Home and End of the Linux console, screen, tmux"},
    // rxvt
    {"\033[7~\033[8~",     {home, end},                 "rxvt's Home and End"},
    {"\033[11~\033[14~",   {extended(scan_f1), extended(scan_f4)}, "rxvt's F1 and F4"},
    {"\033[a\033[d",       {up, left},                  "rxvt's Shift+Up and Shift+Left are plain"},
    {"\033Oa\033Ob\033Oc\033Od", {ctrl_extended(scan_ctrl_up), ctrl_extended(scan_ctrl_down), ctrl_extended(scan_ctrl_right), ctrl_extended(scan_ctrl_left)},
                           "rxvt's Ctrl+arrows"},
    {"\033[2^\033[3^",     {ctrl_extended(scan_ctrl_insert), ctrl_extended(scan_ctrl_delete)}, "rxvt's ^ means Ctrl"},
    {"\033[7^\033[8^",     {ctrl_extended(scan_ctrl_home), ctrl_extended(scan_ctrl_end)}, "rxvt's Ctrl+Home and Ctrl+End"},
    {"\033[11^",           {ctrl_extended(scan_ctrl_f1)},         "rxvt's Ctrl+F1"},
    {"\033[2@",            {ctrl_extended(scan_ctrl_insert)},        "rxvt's Ctrl+Shift"},
    {"\033[7$x",           {home, character('x')},      "rxvt's $ (Shift) ends the sequence: nothing eaten after it"},
    {"\033\033[C",         {esc, right},                "Esc then Right typed fast: both, not one Alt form lost"},
    {"\033\033OD",         {esc, left},                 "Esc then an SS3 key close behind"},
    {"\033\033[",          {esc},                       "Esc, then a CSI cut by the timeout"},
    {"\033\033O",          {esc},                       "Esc, then an SS3 cut by the timeout"},
    {"\033[Z",             {extended(scan_back_tab)},              "Shift+Tab"},
    // st (st-256color): gor puts its keypad in application mode (smkx), where
    // it sends xterm's sequences; in normal mode it sends others
    {"\033[3~\033[3;5~",   {del, ctrl_extended(scan_ctrl_delete)}, "st's Del and Ctrl+Del, keypad in application mode"},
    {"\033[1;5F\033[4~",   {ctrl_extended(scan_ctrl_end), end}, "st's Ctrl+End and End, keypad in application mode"},
    {"\033[1~\033[2~",     {home, insert},            "st's Home and Ins, cursor keys in application mode"},
    {"\033[2;5~\033[5;5~", {ctrl_extended(scan_ctrl_insert), ctrl_extended(scan_ctrl_page_up)}, "st's Ctrl+Ins and Ctrl+PgUp"},
    {"\033OA\033OD",       {up, left},                "st's arrows in application mode"},
    {"\033[1;5D\033[1;5C", {ctrl_extended(scan_ctrl_left), ctrl_extended(scan_ctrl_right)}, "st's Ctrl+Left and Ctrl+Right"},
    {"\033[Pq",            {character('q')},          "st's Del with the keypad left normal: the Linux console's Pause, dropped"},
    {"\033[Jq",            {character('q')},          "st's Ctrl+End with the keypad left normal: dropped"},
    // mixtures and cut sequences
    {"a\033[Ab",           {character('a'), up, character('b')}, "text around a sequence"},
    {"\033[200~Иx\033[201~", {character(136), character('x')}, "pasted text comes through, the brackets do not"},
    {"\033[I\033[Oq",      {character('q')},            "focus reports are dropped whole"},
    {"\033[?1;2cq",        {character('q')},            "a device attributes reply is dropped whole"},
    {"\033[1;\r",          {character(key_enter)},             "a control code cuts a sequence: dropped, the key kept"},
    {"\033[1;5\033[B",     {down},                      "ESC inside a sequence starts the next one"},
    {"\033[<0;1\033[A",    {up},                        "a cut mouse report leaves nothing"},
    {"\033O\t",            {character(key_tab)},              "a control code cuts SS3 too"},
    {"\033[1;5\x7F" "A",   {},                          "DEL inside a sequence spoils it, no Backspace"},
    {"\033[",              {},                          "ESC [ cut by the timeout gives nothing"},
    {"\033O",              {},                          "ESC O cut by the timeout gives nothing, not Alt+O"},
};
// clang-format on

TEST(InputDecoderKeys, TableOfSequences) {
    // The rows do not depend on each other, as each decoding inside expect_events starts from a
    // reset decoder.
    for (const KeyCase& row : key_cases) expect_events(row.bytes, key_texts(row.keys), row.fault);
}

// Every printable ASCII character passes as itself, without Ctrl.
TEST(InputDecoderKeys, PrintableAsciiIsItself) {
    // Stops before 7Fh, which is DEL and comes out as Backspace; the table of sequences covers it.
    for (int code = 0x20; code < 0x7F; ++code) {
        const std::string bytes(1, static_cast<char>(code));
        EXPECT_EQ(texts_of(decode(bytes)), key_texts({character(static_cast<std::uint8_t>(code))})) << shown(bytes);
    }
}

// Every control code but Tab, Enter, Backspace and Esc is Ctrl with a letter
// or a sign.
TEST(InputDecoderKeys, ControlCodesAreCtrlKeys) {
    for (int code = 1; code < 0x20; ++code) {
        // The skipped codes are 8 for Backspace, 9 for Tab, 13 for Enter and 27 for Esc. Code 10
        // stays in, since a line feed counts as Ctrl+J, and NUL is left out by starting at 1.
        if (code == 8 || code == 9 || code == 13 || code == 27) continue;
        const std::string bytes(1, static_cast<char>(code));
        EXPECT_EQ(texts_of(decode(bytes)), key_texts({control(static_cast<std::uint8_t>(code))})) << shown(bytes);
    }
}

// Every glyph of the upper half of code page 866, typed as UTF-8, gives its byte.
TEST(InputDecoderKeys, UpperHalfOfCodePage866FromUtf8) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
        // The table runs from code page 866 to Unicode, and the loop encodes the result by hand,
        // so the decoder's own reading of UTF-8 is checked against independent arithmetic.
        const char32_t code_point = cp866_to_unicode[byte];
        std::string utf8;
        // Two bytes hold code points below 800h. Ж is U+0416: the upper bits give D0h, and the
        // shared last line adds 96h.
        if (code_point < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code_point >> 6));
        } else {
            // Three bytes are enough for the rest, because code page 866 has no character above
            // FFFFh. For № at U+2116 the bytes are E2h, 84h and 96h.
            utf8 += static_cast<char>(0xE0 | (code_point >> 12));
            utf8 += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        }
        utf8 += static_cast<char>(0x80 | (code_point & 0x3F));
        // Fed one byte at a time, so the decoder must keep an unfinished character from one read
        // to the next.
        EXPECT_EQ(texts_of(decode(utf8, Split::bytewise)), key_texts({character(static_cast<std::uint8_t>(byte))}))
            << shown(utf8) << " for byte " << byte;
    }
}

// ESC before any printable character other than [ and O never gives an Esc
// (which would end the program) nor the character as typed.
TEST(InputDecoderKeys, AltWithPrintableNeverGivesEscOrTheCharacter) {
    std::set<std::uint8_t> alt_scans;
    for (int code = 0x20; code < 0x7F; ++code) {
        // ESC [ and ESC O open CSI and SS3 sequences, so they are not Alt forms and wait for more
        // bytes. The letter O is still covered by its small form.
        if (code == '[' || code == 'O') continue;
        const std::string bytes = std::string("\033") + static_cast<char>(code);
        const std::vector<InputEvent> events = decode(bytes);
        const bool letter_or_digit = std::isalnum(code) != 0;
        // An ASSERT, because the lines below read events[0], which would not exist in an empty
        // list.
        ASSERT_EQ(events.size(), letter_or_digit ? 1u : 0u) << shown(bytes);
        if (!letter_or_digit) continue;
        EXPECT_EQ(events[0].key.code, 0) << shown(bytes);
        // Small letters and digits alone are collected, as a capital stands for the same keyboard
        // key. The capitals are still checked for giving one event with code 0.
        if (code >= 'a' && code <= 'z') alt_scans.insert(events[0].key.scan);
        if (code >= '0' && code <= '9') alt_scans.insert(events[0].key.scan);
    }
    // 26 letters and 10 digits make 36. The set drops duplicates, so two keys sharing a scan code
    // would leave it smaller.
    EXPECT_EQ(alt_scans.size(), 36u) << "every letter and digit has its own Alt scan code";
}

// The mouse counterpart of KeyCase. An empty report list means that the bytes are swallowed
// without an event.
struct MouseCase {
    std::string_view bytes;
    std::vector<MouseReport> reports;
    const char* fault;
};

// A report of the position alone, as for motion, a release or a button other than the left one.
// Cells count from 0 here, while the bytes in the table count from 1.
constexpr MouseReport cell(std::int16_t column, std::int16_t row) {
    return MouseReport{column, row, false, 0, false};
}
constexpr MouseReport press(std::int16_t column, std::int16_t row) {
    return MouseReport{column, row, true, 0, false};
}
// Notches are -1 for up and 1 for down. A notch is not a press, so left_press stays off.
constexpr MouseReport wheel(std::int16_t column, std::int16_t row, std::int8_t notches) {
    return MouseReport{column, row, false, notches, false};
}
// Works on its own copy, so it can wrap any of the builders above: with_ctrl(press(1, 1)) is a
// left press with Ctrl held.
constexpr MouseReport with_ctrl(MouseReport mouse) {
    mouse.ctrl = true;
    return mouse;
}

// clang-format off
const MouseCase mouse_cases[] = {
    // SGR
    {"\033[<0;1;1M",         {press(0, 0)},            "1-based cells become 0-based"},
    {"\033[<0;80;25M",       {press(79, 24)},          "the last cell of the PC screen"},
    {"\033[<0;10;5m",        {cell(9, 4)},             "a release is no press"},
    {"\033[<32;10;5M",       {cell(9, 4)},             "motion with the left button held is no press"},
    {"\033[<35;11;6M",       {cell(10, 5)},            "motion without a button is a report too"},
    {"\033[<2;3;4M",         {cell(2, 3)},             "the right button is no left press"},
    {"\033[<1;3;4M",         {cell(2, 3)},             "the middle button is no left press"},
    {"\033[<64;3;4M",        {wheel(2, 3, -1)},        "wheel up is one notch up, no press"},
    {"\033[<65;3;4M",        {wheel(2, 3, 1)},         "wheel down is one notch down"},
    {"\033[<66;3;4M",        {cell(2, 3)},             "a sideways wheel is neither a notch nor a press"},
    {"\033[<128;3;4M",       {cell(2, 3)},             "buttons 8-11 are no left press"},
    {"\033[<16;2;2M",        {with_ctrl(press(1, 1))}, "Ctrl with a press"},
    {"\033[<48;2;2M",        {with_ctrl(cell(1, 1))},  "Ctrl with motion"},
    {"\033[<0;20000;30000M", {press(9999, 9999)},      "a huge cell is kept within 0..9999"},
    {"\033[<0;1000000000;1M", {press(9999, 0)},        "a number past any range saturates"},
    // X10 and normal tracking
    {"\033[M !!",            {press(0, 0)},            "X10: values + 32, cells 1-based"},
    {"\033[M#!!",            {cell(0, 0)},             "X10 release (button 3) is no press"},
    {"\033[M@!!",            {cell(0, 0)},             "X10 motion with the button held is no press"},
    {"\033[MC!!",            {cell(0, 0)},             "X10 motion without a button"},
    {"\033[M`!!",            {wheel(0, 0, -1)},        "X10 wheel up"},
    {"\033[Ma!!",            {wheel(0, 0, 1)},         "X10 wheel down"},
    {"\033[M0!!",            {with_ctrl(press(0, 0))}, "X10 Ctrl"},
    {"\033[M p9",            {press(79, 24)},          "X10 last cell of the PC screen"},
    {"\033[M \xFF\xFF",      {press(222, 222)},        "X10's largest cell: raw bytes are not UTF-8"},
    {"\033[M \033\033",      {},                     "X10 raw bytes below 32 spoil the report"},
    // urxvt
    {"\033[32;10;5M",        {press(9, 4)},            "urxvt's decimal report, button + 32"},
    {"\033[35;10;5M",        {cell(9, 4)},             "urxvt release"},
};
// clang-format on

TEST(InputDecoderMouse, TableOfReports) {
    for (const MouseCase& row : mouse_cases) {
        std::vector<std::string> expected;
        // Uses the same prefix and text as event_text, so that a key coming out where a report was
        // due shows up as a difference.
        for (const MouseReport& mouse : row.reports) expected.push_back("mouse " + mouse_text(mouse));
        expect_events(row.bytes, expected, row.fault);
    }
}

// Keys and mouse reports come out in the order they were typed.
TEST(InputDecoderMouse, ReportsAndKeysKeepTheirOrder) {
    const std::vector<std::string> expected = {"key " + key_text(character('a')), "mouse " + mouse_text(press(4, 2)),
                                               "key " + key_text(up), "mouse " + mouse_text(cell(0, 0))};
    // In the last report each byte is its value plus 32: # is 35 and so button 3, a release, and
    // each ! is 33, so cell 1, which becomes 0.
    expect_events("a\033[<0;5;3M\033[A\033[M#!!", expected, "mixed input");
}

// Esc with the mouse moving: the report that follows the ESC within the
// escape delay, or in the same read, leaves the Esc an Esc, and is a report.
TEST(InputDecoderMouse, EscJustBeforeAReportIsEscThenTheReport) {
    // Button value 35 is 32 for motion plus 3 for no button held, and the 1-based cell 40;12
    // becomes 39,11.
    const std::vector<std::string> expected = {"key " + key_text(esc), "mouse " + mouse_text(cell(39, 11))};
    expect_events("\033\033[<35;40;12M", expected, "SGR motion right behind an Esc");
    // The same in the X10 form: C is 67 and gives 35, motion without a button. The bracket is 40
    // and gives column 8, the comma is 44 and gives row 12; counted from 0 they are 7 and 11.
    expect_events("\033\033[MC(,", {"key " + key_text(esc), "mouse " + mouse_text(cell(7, 11))},
                  "X10 motion right behind an Esc");
}

// The timeout: what a lone ESC and cut sequences give, and that they give it
// only then.
TEST(InputDecoderTimeout, LoneEscIsEscOnlyAfterTheTimeout) {
    InputDecoder decoder;
    input_decoder_reset(decoder);
    std::vector<InputEvent> events;
    input_decoder_feed(decoder, reinterpret_cast<const std::uint8_t*>("\033"), 1, record, &events);
    // ESC may be the start of a longer sequence, so it gives nothing yet. The pending state is how
    // the front end learns that it must come back with the timeout.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(input_decoder_pending(decoder));
    input_decoder_timeout(decoder, record, &events);
    EXPECT_EQ(texts_of(events), key_texts({esc}));
    EXPECT_FALSE(input_decoder_pending(decoder));
    // A letter in the next read is the letter, not Alt with it.
    events.clear();
    // A separate read after the timeout. If the ESC were still held, this letter would turn into
    // Alt+A.
    input_decoder_feed(decoder, reinterpret_cast<const std::uint8_t*>("a"), 1, record, &events);
    EXPECT_EQ(texts_of(events), key_texts({character('a')}));
}

TEST(InputDecoderTimeout, CutSequenceGivesNothingAndTheNextReadStartsAfresh) {
    InputDecoder decoder;
    input_decoder_reset(decoder);
    std::vector<InputEvent> events;
    // Four bytes, ESC [ 1 and a semicolon: the start of a key with a modifier, cut before the
    // modifier and the final byte.
    input_decoder_feed(decoder, reinterpret_cast<const std::uint8_t*>("\033[1;"), 4, record, &events);
    EXPECT_TRUE(input_decoder_pending(decoder));
    input_decoder_timeout(decoder, record, &events);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(input_decoder_pending(decoder));
    // These two bytes would have completed Ctrl+Up. Coming out as two characters, they show that
    // the timeout dropped the held start and did not only pause it.
    input_decoder_feed(decoder, reinterpret_cast<const std::uint8_t*>("5A"), 2, record, &events);
    EXPECT_EQ(texts_of(events), key_texts({character('5'), character('A')}));
}

TEST(InputDecoderTimeout, TimeoutWithNothingPendingGivesNothing) {
    InputDecoder decoder;
    input_decoder_reset(decoder);
    std::vector<InputEvent> events;
    // The list is not cleared afterwards, so an event given wrongly by this timeout would appear
    // in the comparison at the end.
    input_decoder_timeout(decoder, record, &events);
    input_decoder_feed(decoder, reinterpret_cast<const std::uint8_t*>("\033[A"), 3, record, &events);
    // A complete sequence leaves nothing waiting, so the front end needs no timer after an arrow
    // key. The second timeout must not give Up again.
    EXPECT_FALSE(input_decoder_pending(decoder));
    input_decoder_timeout(decoder, record, &events);
    EXPECT_EQ(texts_of(events), key_texts({up}));
}

// Sequences too long for the buffer are dropped whole, however they are fed.
class InputDecoderOverlong : public ::testing::Test {
protected:
    // Every test here starts with an empty buffer. The events gather over several calls of feed,
    // because these tests look at what is left between calls.
    void SetUp() override { input_decoder_reset(decoder); }
    // Feeds single bytes so that the buffer can be checked after each one, and sends no timeout,
    // unlike decode; the tests call it where they need it.
    void feed(std::string_view bytes) {
        for (const char c : bytes) {
            const auto byte = static_cast<std::uint8_t>(c);
            input_decoder_feed(decoder, &byte, 1, record, &events);
            // Strictly below the limit, so there is still room for the next byte whenever the
            // decoder returns.
            ASSERT_LT(decoder.pending_count, input_decoder_max_sequence);
        }
    }
    InputDecoder decoder;
    std::vector<InputEvent> events;
};

TEST_F(InputDecoderOverlong, DroppedUpToItsFinalByte) {
    std::string overlong = "\033[";
    // Two hundred parameter bytes after ESC [. None of them is a final byte, so the decoder must
    // go on dropping input until the A, which ends the sequence and is dropped with it; the x is
    // an ordinary key again.
    for (int i = 0; i < 100; ++i) overlong += "1;";
    feed(overlong + "Ax");
    EXPECT_EQ(texts_of(events), key_texts({character('x')}));
    // Repeated in one call, because dropping inside a single read must end at the same byte as
    // dropping over many reads.
    EXPECT_EQ(texts_of(decode(overlong + "Ax", Split::whole)), key_texts({character('x')})) << "fed whole";
}

TEST_F(InputDecoderOverlong, SkippingEndsAtTheTimeout) {
    // Digits without a final byte: nothing but a timeout or a byte that cannot belong to the
    // sequence can end the skipping.
    feed("\033[" + std::string(200, '1'));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(input_decoder_pending(decoder)) << "the front end must come back with the timeout";
    input_decoder_timeout(decoder, record, &events);
    EXPECT_FALSE(input_decoder_pending(decoder));
    // If the skipping had gone on, the 1 would be swallowed as a parameter and the a as the final
    // byte. Both must come out as typed.
    feed("1a");
    EXPECT_EQ(texts_of(events), key_texts({character('1'), character('a')}));
}

TEST_F(InputDecoderOverlong, SkippingEndsAtAControlCodeWhichIsKept) {
    // The carriage return cannot be part of a sequence, so it ends the skipping and is delivered
    // as Enter. The arrow behind it shows that normal reading has resumed.
    feed("\033[?" + std::string(100, '9') + "\r\033[B");
    EXPECT_EQ(texts_of(events), key_texts({character(key_enter), down}));
}

// Input that no terminal sends for a key gives no event at all.
TEST(InputDecoderGarbage, MalformedSequencesGiveNothing) {
    // clang-format off
    const std::string_view malformed[] = {
        "\033[1;5",          // cut before the final byte
        "\033[M!",           // cut X10 report
        "\033[<0;10",        // cut SGR report
        "\033[>41;371;0c",   // secondary device attributes
        "\033[12;40R",       // a cursor position report is not Ctrl+F3
        "\033[?1;2$y",       // a mode report with its intermediate
        "\033[1;99A",        // a modifier no terminal sends
        "\033[0~", "\033[16~", "\033[22~", "\033[99~", "\033[25~", // vt220 numbers we give no key
        "\033[3;5;7~",       // too many parameters for a key
        "\033[1;2;3;4;5A",   // more parameters than there is room for
        "\033[1:5A",         // sub-parameters
        "\033[ 1A",          // a parameter after an intermediate
        "\033[1 q",          // an intermediate
        "\033[P",            // the Linux console's Pause
        "\033[5P",           // F1-F4 with a modifier need 1; before it
        "\033[E", "\033OE",  // keypad 5, Begin
        "\033[G",            // the Linux console's keypad 5
        "\033[[Z", "\033[[1",// not a Linux console F-key
        "\033OZ", "\033O?x", "\033Oe", // not an SS3 key
        "\033[<0;1M",        // SGR with two parameters
        "\033[<0;0;5M",      // SGR column 0
        "\033[<0;5;0m",      // SGR row 0
        "\033[<300;1;1M",    // SGR button value out of range
        "\033[<0;1;1X",      // SGR with a wrong final byte
        "\033[=0;1;1M",      // another private marker
        "\033[?5~", "\033[>1;5D", // a private marker on a key
        "\033[M\020!!",      // X10 button byte below 32
        "\033[M  !",         // X10 column 0
        "\033[31;1;1M",      // urxvt button value below 32
        "\033[1;1M",         // a CSI M that is no report
        "\033 ", "\033\177", "\033\003", // Alt with space, Backspace, Ctrl+C
        "\xFF", "\xC2\x80", "\xF4\x90\x80\x80", "\xE2\x82", "é", // no character of code page 866
    };
    // clang-format on
    for (const std::string_view bytes : malformed) expect_events(bytes, {}, "malformed");
}

// The scan codes the decoder may give: the extended keys alone and with Ctrl,
// Shift+Tab, Alt with letters and digits.
std::set<std::uint8_t> known_scans() {
    std::set<std::uint8_t> scans = {scan_back_tab};
    // An extended entry brings two scan codes, the plain one and the one with Ctrl. The other
    // named keys come out as character codes, so they add nothing to this set.
    for (const PcNamedKey& key : pc_named_keys)
        if (key.extended) scans.insert({key.code, key.ctrl_code});
    for (const std::uint8_t scan : scan_alt_letters) scans.insert(scan);
    // The digits follow the keyboard row: offsets 0 to 8 are Alt+1 to Alt+9, and offset 9 is
    // Alt+0.
    for (int digit = 0; digit < 10; ++digit) scans.insert(static_cast<std::uint8_t>(scan_alt_1 + digit));  // Alt+1..0
    return scans;
}

// Why an event could not have come from a PC keyboard or mouse; empty when it could.
std::string invalid_because(const InputEvent& event, const std::set<std::uint8_t>& scans) {
    // Checks form and not meaning: for random bytes nobody can say which key is right, but an
    // impossible combination of fields can be recognised.
    if (event.kind == InputEvent::Kind::key) {
        const PcKey& key = event.key;
        // A character and a scan code exclude each other throughout the decoder's keys. This goes
        // first, so the next check looks at scan codes of keys without a character.
        if (key.code != 0 && key.scan != 0) return "a character with a scan code";
        if (key.code == 0 && scans.count(key.scan) == 0) return "an unknown scan code";
        // Ctrl goes with control codes below 20h. Keys such as Ctrl+Left pass, as their code is 0.
        if (key.ctrl && key.code >= 0x20) return "Ctrl with a printable character";
        return {};
    }
    const MouseReport& mouse = event.mouse;
    // The same bounds that the mouse table expects when it gives huge cells: 20000 is brought down
    // to 9999.
    if (mouse.column < 0 || mouse.column > 9999 || mouse.row < 0 || mouse.row > 9999) return "a cell out of range";
    if (mouse.wheel < -1 || mouse.wheel > 1) return "more than one notch";
    if (mouse.wheel != 0 && mouse.left_press) return "a wheel notch and a press at once";
    return {};
}

// Feeds a byte stream in random pieces with timeouts between some of them and
// checks every event and the buffer.
void expect_only_valid_events(const std::vector<std::uint8_t>& stream, unsigned seed) {
    const std::set<std::uint8_t> scans = known_scans();
    InputDecoder decoder;
    input_decoder_reset(decoder);
    // With added sequences in the table, the random bytes also run through the matching against
    // them. Their keys must be in known_scans, or a correct match would be reported as invalid.
    input_decoder_add_sequence(decoder, "\033[1;5D", PcKey{0, scan_ctrl_left, true});
    input_decoder_add_sequence(decoder, "\033OP", PcKey{0, scan_f1, false});
    std::mt19937 random(seed);
    std::vector<InputEvent> events;
    std::size_t key_count = 0;
    std::size_t at = 0;
    while (at < stream.size()) {
        // Pieces of 1 to 97 bytes, never more than the stream still holds, so the cuts fall at
        // many places inside sequences.
        const std::size_t piece = std::min<std::size_t>(stream.size() - at, 1 + random() % 97);
        input_decoder_feed(decoder, stream.data() + at, piece, record, &events);
        at += piece;
        ASSERT_LT(decoder.pending_count, input_decoder_max_sequence);
        // After about one read in eight the timeout comes too, so that cut sequences, lone ESCs
        // and skipping end in the middle of the stream as well.
        if (random() % 8 == 0) input_decoder_timeout(decoder, record, &events);
        for (const InputEvent& event : events) {
            const std::string why = invalid_because(event, scans);
            // Checked after every read, so the message can tell how far into the stream the event
            // came out.
            ASSERT_TRUE(why.empty()) << why << ": " << event_text(event) << " near byte " << at;
            if (event.kind == InputEvent::Kind::key) ++key_count;
        }
        // Emptied so that an event is neither checked nor counted twice.
        events.clear();
    }
    // The last bytes may leave a sequence open. After this timeout nothing may be pending,
    // whatever the stream ended with.
    input_decoder_timeout(decoder, record, &events);
    EXPECT_FALSE(input_decoder_pending(decoder));
    for (const InputEvent& event : events) {
        EXPECT_TRUE(invalid_because(event, scans).empty()) << event_text(event) << " at the end";
        if (event.kind == InputEvent::Kind::key) ++key_count;
    }
    // A key takes at least one byte, as a plain letter does. A larger count would mean that bytes
    // were given out twice.
    EXPECT_LE(key_count, stream.size()) << "more keys than bytes";
}

TEST(InputDecoderGarbage, RandomBytesGiveOnlyValidEvents) {
    // The seed is fixed, and the standard defines the numbers mt19937 gives, so a failure can be
    // repeated. The seed 7 below belongs to the cutting and is independent of the bytes.
    std::mt19937 random(20240611);
    std::vector<std::uint8_t> stream(300000);
    for (std::uint8_t& byte : stream) byte = static_cast<std::uint8_t>(random());
    expect_only_valid_events(stream, 7);
}

// Random bytes rarely make a whole sequence; pieces of real sequences do,
// and reach the corners of the grammar.
TEST(InputDecoderGarbage, RandomPiecesOfSequencesGiveOnlyValidEvents) {
    // clang-format off
    const std::string_view pieces[] = {
        "\033", "\033", "\033[", "\033O", "\033[<", "\033[M", "\033[[", "[", "O", "<", "M", "m", ";", ";",
        "1", "5", "2", "3", "9", "24", "0", "65", "200", "99999999999", "~", "^", "$", "@", "A", "D", "P",
        "a", "Z", " ", "?", ":", "\x7F", "\r", "\x03", "\xD0", "\x96", "\xE2\x82\xAC", "\xF0\x9F", "Ж",
    };
    // clang-format on
    std::mt19937 random(99);
    std::vector<std::uint8_t> stream;
    while (stream.size() < 300000) {
        // About one draw in sixteen is a raw byte, which breaks up the sequences that the pieces
        // would otherwise form.
        if (random() % 16 == 0) {
            stream.push_back(static_cast<std::uint8_t>(random()));
            continue;
        }
        // Every entry has the same chance, so ESC and the semicolon, which stand in the list
        // twice, are drawn twice as often as the others, which favours openings and parameters.
        const std::string_view piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    // The last piece may carry the stream a few bytes past 300000; the check uses the real size.
    expect_only_valid_events(stream, 11);
}

// Sequences from the terminal's terminfo entry, added at start.
class InputDecoderTerminfo : public ::testing::Test {
protected:
    void SetUp() override { input_decoder_reset(decoder); }
    // Decodes with the fixture's own decoder, so added sequences stay in force from call to call.
    // Feeding byte by byte means that an added sequence must also be recognised when it arrives in
    // pieces.
    std::vector<std::string> decoded(std::string_view bytes) {
        return texts_of(decode(decoder, bytes, Split::bytewise));
    }
    InputDecoder decoder;
};

TEST_F(InputDecoderTerminfo, AddedSequenceGivesItsKey) {
    // Shows first that the built-in reading gives this sequence no key. Otherwise the check after
    // adding it would prove nothing.
    ASSERT_TRUE(decoded("\033[25~").empty()) << "not known without terminfo";
    input_decoder_add_sequence(decoder, "\033[25~", PcKey{0, scan_f3, false});
    input_decoder_add_sequence(decoder, "\033[1;5X", PcKey{0, scan_ctrl_up, true});
    EXPECT_EQ(decoded("\033[25~"), key_texts({extended(scan_f3)}));
    EXPECT_EQ(decoded("\033[1;5X"), key_texts({ctrl_extended(scan_ctrl_up)})) << "the Ctrl flag comes with it";
    // The decoder does not derive a Ctrl form from an added sequence, as it does for the numbers
    // it knows itself. A parameter more makes it another sequence.
    EXPECT_EQ(decoded("\033[25;5~"), key_texts({})) << "only the exact bytes";
}

TEST_F(InputDecoderTerminfo, AddedSequenceWinsOverTheBuiltInReading) {
    input_decoder_add_sequence(decoder, "\033OP", PcKey{0, scan_f2, false});
    // ESC O P is F1 by itself and becomes F2 here, while ESC O Q keeps its own reading as F2, so
    // only the added sequence has changed.
    EXPECT_EQ(decoded("\033OP\033OQ"), key_texts({extended(scan_f2), extended(scan_f2)}));
}

TEST_F(InputDecoderTerminfo, AddingAgainTakesTheNewKey) {
    input_decoder_add_sequence(decoder, "\033[25~", PcKey{0, scan_f3, false});
    input_decoder_add_sequence(decoder, "\033[25~", PcKey{0, scan_f4, false});
    // The second call replaces the key in the existing entry. A second entry would use up room in
    // the table and leave two keys for the same bytes.
    EXPECT_EQ(decoder.extra_count, 1u);
    EXPECT_EQ(decoded("\033[25~"), key_texts({extended(scan_f4)}));
}

TEST_F(InputDecoderTerminfo, InvalidSequencesAreIgnored) {
    // One call that must leave the table as it was. Most rows vary the bytes under a valid key;
    // two keep valid bytes and spoil the key instead.
    struct Invalid {
        const char* bytes;
        PcKey key;
        const char* fault;
    };
    // clang-format off
    const Invalid invalid[] = {
        {"",                      extended(scan_f1), "empty"},
        {"abc",                   extended(scan_f1), "not starting with ESC: would take plain text"},
        {"\033",                  extended(scan_f1), "ESC alone: would make every ESC a key at once"},
        {"\033[",                 extended(scan_f1), "a prefix of every CSI sequence"},
        {"\033[1;5",              extended(scan_f1), "a prefix of Ctrl+arrows"},
        {"\033[M",                extended(scan_f1), "terminfo's kmous: a prefix of every X10 report"},
        {"\033[<0;1;1M",          extended(scan_f1), "a mouse report"},
        {"\033[A\033[B",          extended(scan_f1), "two sequences"},
        {"\033[1;5A\r",           extended(scan_f1), "a sequence with a control code after it"},
        {"\033[1111111111111~",   extended(scan_f1), "longer than the room for it"},
        {"\033[25~",              PcKey{0, 0, false}, "a key with neither code nor scan"},
        {"\033[26~",              PcKey{'a', 30, false}, "a key with both"},
        {nullptr,                 extended(scan_f1), "no sequence at all"},
    };
    // clang-format on
    for (const Invalid& row : invalid) input_decoder_add_sequence(decoder, row.bytes, row.key);
    // All rows have been tried by now, so one accepted entry is enough to fail here. The lines
    // below then check that the inputs which such entries would have taken over still read as
    // usual.
    EXPECT_EQ(decoder.extra_count, 0u);
    EXPECT_EQ(decoded("\033"), key_texts({esc}));
    EXPECT_EQ(decoded("\033[1;5A"), key_texts({ctrl_extended(scan_ctrl_up)}));
    EXPECT_EQ(decoded("abc"), key_texts({character('a'), character('b'), character('c')}));
    // ESC [ M alone was offered as a key above. Had it been taken, the three bytes after it would
    // come out as a space and two exclamation marks instead of a press.
    EXPECT_EQ(decoded("\033[M !!"), std::vector<std::string>{"mouse " + mouse_text(press(0, 0))});
    EXPECT_EQ(decoded("\033[<0;2;2M"), std::vector<std::string>{"mouse " + mouse_text(press(1, 1))});
    EXPECT_TRUE(decoded("\033[25~\033[26~").empty());
}

TEST_F(InputDecoderTerminfo, FullTableTakesNoMore) {
    for (std::size_t number = 0; number < input_decoder_max_extra; ++number) {
        // Every number gives a different sequence, which matters because a repeated one would only
        // replace its entry and the table would not fill up.
        const std::string bytes = "\033[" + std::to_string(30 + number) + "~";
        input_decoder_add_sequence(decoder, bytes.c_str(), PcKey{0, scan_f1, false});
    }
    ASSERT_EQ(decoder.extra_count, input_decoder_max_extra);
    // The number of the last entry that still found room; the next number is the first that does
    // not.
    const std::string last = "\033[" + std::to_string(30 + input_decoder_max_extra - 1) + "~";
    const std::string one_more = "\033[" + std::to_string(30 + input_decoder_max_extra) + "~";
    input_decoder_add_sequence(decoder, one_more.c_str(), PcKey{0, scan_f2, false});
    // The extra sequence must not push out an older one either: the last accepted entry still
    // gives F1, and the new one gives nothing.
    EXPECT_EQ(decoder.extra_count, input_decoder_max_extra);
    EXPECT_EQ(decoded(last), key_texts({extended(scan_f1)}));
    EXPECT_TRUE(decoded(one_more).empty());
}

TEST_F(InputDecoderTerminfo, ResetForgetsThem) {
    input_decoder_add_sequence(decoder, "\033[25~", PcKey{0, scan_f3, false});
    // A reset clears the added sequences as well as the buffer, so a front end must add them after
    // it, not before.
    input_decoder_reset(decoder);
    EXPECT_TRUE(decoded("\033[25~").empty());
}

// A terminal in a single-byte character set, KOI8-R: each byte from 80h up
// is one character, read through the table the front end makes from its
// locale. The table here comes from iconv, which knows KOI8-R without any
// locale being installed.
class InputDecoderKoi8r : public ::testing::Test {
protected:
    void SetUp() override {
        // The byte order is part of the name because plain UTF-32 may put a byte order mark in
        // front. Little-endian output can be stored directly in a char32_t on a little-endian
        // machine.
        iconv_t converter = iconv_open("UTF-32LE", "KOI8-R");
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with an unfilled table.
        ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "iconv knows no KOI8-R";
        for (int byte = 0x80; byte < 0x100; ++byte) {
            char in = static_cast<char>(byte);
            char32_t out = 0;
            // iconv moves these pointers and lowers the counts as it converts, so they are set up
            // anew for each byte.
            char* in_at = &in;
            char* out_at = reinterpret_cast<char*>(&out);
            std::size_t in_left = 1, out_left = sizeof out;
            // iconv reports an error as the largest size_t value. A byte without a conversion
            // stops the setup here, before its 0 gets into the table.
            ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1)) << byte;
            koi8r[byte - 0x80] = out;
        }
        iconv_close(converter);
    }
    InputDecoder koi8r_decoder() const {
        InputDecoder decoder;
        input_decoder_reset(decoder);
        // Must follow the reset, because the reset puts the decoder back to UTF-8.
        input_decoder_set_single_byte(decoder, koi8r);
        return decoder;
    }
    // The KOI8-R byte of a character, 0 when KOI8-R lacks it.
    std::uint8_t koi8r_byte(char32_t character) const {
        // Searches the table backwards from character to byte: И is found at index 69h and so
        // gives E9h. A result of 0 cannot be mistaken for a byte, as the table starts at 80h.
        for (int index = 0; index < 128; ++index)
            if (koi8r[index] == character) return static_cast<std::uint8_t>(0x80 + index);
        return 0;
    }
    void expect_koi8r_events(std::string_view bytes, const std::vector<std::string>& expected, const char* fault) {
        SCOPED_TRACE(std::string("KOI8-R bytes \"") + shown(bytes) + "\": " + fault);
        // Like expect_events, but each way of cutting gets a new decoder with the KOI8-R table,
        // since the shorter decode would reset to UTF-8.
        InputDecoder whole = koi8r_decoder();
        EXPECT_EQ(texts_of(decode(whole, bytes, Split::whole)), expected) << "fed whole";
        InputDecoder bytewise = koi8r_decoder();
        EXPECT_EQ(texts_of(decode(bytewise, bytes, Split::bytewise)), expected) << "fed one byte per read";
        for (unsigned seed = 1; seed <= 3; ++seed) {
            InputDecoder pieces = koi8r_decoder();
            EXPECT_EQ(texts_of(decode(pieces, bytes, Split::random, seed)), expected) << "random pieces, seed " << seed;
        }
    }
    // Unicode characters for the bytes 80h to FFh, so the index is the byte minus 80h. The bytes
    // below are ASCII and need no table.
    char32_t koi8r[128] = {};
};

TEST_F(InputDecoderKoi8r, TableOfBytes) {
    // clang-format off
    const KeyCase cases[] = {
        {"\xE1\xC1",           {character(128), character(160)}, "А and а: KOI8-R's capitals lie above its small letters"},
        {"\xF2\xD2",           {character(144), character(224)}, "Р and р: the small р is E0h, not a Latin p"},
        {"\xB3\xA3",           {character(240), character(241)}, "Ё and ё, far from the alphabet in both sets"},
        {"\xFF\xDF",           {character(154), character(234)}, "Ъ and ъ, the last bytes of each half"},
        {"\x80\xA0",           {character(196), character(205)}, "box drawing: a byte of KOI8-R's own graphics"},
        {"\x9A",                {character(255)},               "the no-break space is a character of both"},
        {"a\xBF" "b",          {character('a'), character('b')}, "© is no character of code page 866: dropped, neighbours kept"},
        {"\xD0\x96",           {character(175), character(251)}, "what would be UTF-8's Ж is two KOI8-R characters, п and √"},
        {"\x1B\xE1x",          {character('x')},               "Alt with a Cyrillic letter is dropped whole, the next key kept"},
        {"\x1B[A\xE9",         {up, character(136)},           "sequences still read as before, then И"},
        {"\x1B[1;\xE9",        {character(136)},               "a letter cuts a sequence short and is kept"},
        {"\x03\r\x7F",         {control(3), character(key_enter), character(key_backspace)}, "control codes are unchanged"},
        {"\x1B",                {esc},                          "a lone ESC is still Esc"},
    };
    // clang-format on
    for (const KeyCase& row : cases) expect_koi8r_events(row.bytes, key_texts(row.keys), row.fault);
}

// Every Cyrillic letter of code page 866, typed on a KOI8-R keyboard, comes
// through as its code page 866 byte.
TEST_F(InputDecoderKoi8r, EveryCyrillicLetter) {
    int letters = 0;
    for (int byte = 0x80; byte < 0xF2; ++byte) {
        // The capitals and the first small letters fill 80h to AFh, and E0h to F1h hold the other
        // small letters with Ё and ё.
        if (byte >= 0xB0 && byte < 0xE0) continue;  // the graphics between the two runs of small letters
        const std::uint8_t typed = koi8r_byte(cp866_to_unicode[byte]);
        // Stops before a 0 is fed as a byte, which would give no event and report a missing key
        // instead of the real cause.
        ASSERT_NE(typed, 0) << "KOI8-R lacks the letter of byte " << byte;
        const std::string bytes(1, static_cast<char>(typed));
        InputDecoder decoder = koi8r_decoder();
        EXPECT_EQ(texts_of(decode(decoder, bytes, Split::whole)),
                  key_texts({character(static_cast<std::uint8_t>(byte))}))
            << shown(bytes) << " for byte " << byte;
        ++letters;
    }
    // 48 letters in the first run and 18 in the second. The count guards the loop's own bounds, as
    // a wrong skip would otherwise pass unseen.
    EXPECT_EQ(letters, 66);
}

TEST_F(InputDecoderKoi8r, ResetGoesBackToUtf8) {
    InputDecoder decoder = koi8r_decoder();
    input_decoder_reset(decoder);
    // With the KOI8-R table still in force, the two bytes of Ж would be two characters, п and √.
    // One key shows that they are read as UTF-8 again.
    EXPECT_EQ(texts_of(decode(decoder, "Ж", Split::whole)), key_texts({character(134)}));
    EXPECT_TRUE(texts_of(decode(decoder, "\xE1", Split::whole)).empty()) << "a lone KOI8-R byte is no UTF-8";
}

// Random bytes are mostly high bytes in KOI8-R: all of them characters.
TEST_F(InputDecoderKoi8r, RandomBytesGiveOnlyValidEvents) {
    const std::set<std::uint8_t> scans = known_scans();
    std::mt19937 random(866);
    InputDecoder decoder = koi8r_decoder();
    std::vector<InputEvent> events;
    std::size_t fed = 0;
    for (int round = 0; round < 2000; ++round) {
        // Pieces of 1 to 64 bytes. The events are kept over all rounds and checked together at the
        // end, whereas the buffer is checked after every piece.
        std::uint8_t piece[64];
        const std::size_t length = 1 + random() % sizeof piece;
        for (std::size_t at = 0; at < length; ++at) piece[at] = static_cast<std::uint8_t>(random());
        input_decoder_feed(decoder, piece, length, record, &events);
        fed += length;
        ASSERT_LT(decoder.pending_count, input_decoder_max_sequence);
        // The timeout follows about one piece in four, so sequences get cut here too, although
        // high bytes no longer depend on the bytes after them.
        if (random() % 4 == 0) input_decoder_timeout(decoder, record, &events);
    }
    input_decoder_timeout(decoder, record, &events);
    EXPECT_FALSE(input_decoder_pending(decoder));
    for (const InputEvent& event : events) ASSERT_TRUE(invalid_because(event, scans).empty()) << event_text(event);
    // Counts keys and mouse reports together: no byte may give more than one event, even when each
    // high byte is a character by itself.
    EXPECT_LE(events.size(), fed);
}

}  // namespace
