// Code page 866: the machine's character set, that of every text the system
// stores and shows. It sits beside the seam because both sides use it: the
// system's sources for their texts, the platform layers to show, print or
// read those bytes as Unicode (the terminal, the printer stream, the page).
//
// The sources write texts as ordinary UTF-8 literals; `cp866<N>("...")` turns
// one into its code page 866 bytes at compile time and refuses to compile when
// the text is not exactly N characters long or holds a character that code
// page 866 lacks. `cp866_to_unicode` is the glyph of every byte, codes 0-31
// and 127 included (the PC's pictures for them), for whoever has to show a
// byte on a device that speaks Unicode. `cp866_as_written` is the one rule
// for typed text: р and ё arrive as the Latin p and the "/" the texts write.
#pragma once

#include <cstddef>
#include <cstdint>

// clang-format off
// Unicode code point of each code page 866 byte, 16 to a row.
inline constexpr char32_t cp866_to_unicode[256] = {
    // 0x00-0x1F: the PC's glyphs for the control codes
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7F: ASCII, 0x7F as the house glyph
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80-0xAF: А-Я, а-п
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0-0xDF: shades, box drawing, blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0-0xEF: р-я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0-0xFF: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// clang-format on

// Writes the UTF-8 bytes of a code point of the Basic Multilingual Plane
// (every glyph above is one) to out and returns their count, 1 to 3.
constexpr int utf8_encode(char32_t code_point, char* out) {
    if (code_point < 0x80) {
        out[0] = static_cast<char>(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code_point >> 6));
        out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
}

// Decodes one UTF-8 character: its length, 0 while incomplete, -1 when the
// first byte starts no valid character (overlong forms and surrogates
// included). For text from outside: the terminal's input, the program's own
// lines in whatever the locale speaks.
constexpr int utf8_decode(const std::uint8_t* bytes, std::size_t count, char32_t& code_point) {
    const std::uint8_t lead = bytes[0];
    int length = 0;
    std::uint8_t second_low = 0x80, second_high = 0xBF;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead < 0xC2) {
        return -1;
    } else if (lead < 0xE0) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead < 0xF5) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return -1;
    }
    for (int at = 1; at < length; ++at) {
        if (static_cast<std::size_t>(at) >= count) return 0;
        const std::uint8_t trail = bytes[at];
        const std::uint8_t low = at == 1 ? second_low : 0x80;
        const std::uint8_t high = at == 1 ? second_high : 0xBF;
        if (trail < low || trail > high) return -1;
        code_point = (code_point << 6) | (trail & 0x3F);
    }
    return length;
}

// A typed character as the system writes it. The system's texts, and the
// letter values after them, write the small Cyrillic р (E0h) as the Latin p
// and Ё and ё (F0h, F1h) as "/", the form's "Буква е - /"; a Russian keyboard
// gives р and ё, and each front end passes every typed character through
// here as it is delivered, so that a name typed as it is spelled counts. The
// capital Р (90h) has its own value and stays; every other byte is itself.
constexpr std::uint8_t cp866_as_written(std::uint8_t typed) {
    constexpr std::uint8_t small_er = 0xE0, capital_yo = 0xF0, small_yo = 0xF1;
    if (typed == small_er) return 'p';
    if (typed == capital_yo || typed == small_yo) return '/';
    return typed;
}

// The code page 866 byte of a code point, or -1 when the code page has none.
// Codes below 32 are taken as themselves: a control code in a text is meant
// as that code, not as the picture the screen shows for it.
constexpr int cp866_from_unicode(char32_t code_point) {
    if (code_point < 0x80) return static_cast<int>(code_point);
    for (int byte = 0x80; byte < 256; ++byte)
        if (cp866_to_unicode[byte] == code_point) return byte;
    return -1;
}

// A text converted at compile time: exactly Length bytes and a terminating zero.
template <std::size_t Length>
struct Cp866Text {
    char bytes[Length + 1] = {};
    constexpr const char* c_str() const { return bytes; }
    static constexpr std::size_t length() { return Length; }
};

// Called only from a failing compile-time conversion; being not constexpr, it
// turns the failure into a compile error that names it.
void cp866_text_has_a_character_outside_code_page_866();
void cp866_text_is_not_of_the_declared_length();
void cp866_text_is_not_valid_utf8();

namespace cp866_detail {

// Decodes one UTF-8 sequence at utf8[at]; advances at past it. Only the
// consteval converters below call it, so it runs at compile time; it is
// constexpr because clang 14 refuses a consteval call on their parameters.
constexpr char32_t decode_utf8(const char* utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    int trail_count = 0;
    char32_t code_point = 0;
    if (lead < 0x80) {
        code_point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        code_point = lead & 0x1F;
        trail_count = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        code_point = lead & 0x0F;
        trail_count = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        code_point = lead & 0x07;
        trail_count = 3;
    } else {
        cp866_text_is_not_valid_utf8();
    }
    ++at;
    for (int i = 0; i < trail_count; ++i, ++at) {
        const auto trail = static_cast<unsigned char>(utf8[at]);
        if ((trail & 0xC0) != 0x80) cp866_text_is_not_valid_utf8();
        code_point = (code_point << 6) | (trail & 0x3F);
    }
    return code_point;
}

}  // namespace cp866_detail

// Number of characters (code points) in a UTF-8 literal, its terminator not counted.
template <std::size_t N>
consteval std::size_t cp866_length(const char (&utf8)[N]) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < N - 1; ++count) cp866_detail::decode_utf8(utf8, at);
    return count;
}

// The code page 866 bytes of a UTF-8 literal that must be Length characters long.
template <std::size_t Length, std::size_t N>
consteval Cp866Text<Length> cp866(const char (&utf8)[N]) {
    Cp866Text<Length> result;
    std::size_t count = 0;
    for (std::size_t at = 0; at < N - 1; ++count) {
        const int byte = cp866_from_unicode(cp866_detail::decode_utf8(utf8, at));
        if (byte < 0) cp866_text_has_a_character_outside_code_page_866();
        if (count >= Length) cp866_text_is_not_of_the_declared_length();
        result.bytes[count] = static_cast<char>(static_cast<unsigned char>(byte));
    }
    if (count != Length) cp866_text_is_not_of_the_declared_length();
    return result;
}

// A literal converted at whatever length it has, for texts whose length is not
// part of their contract.
#define CP866(literal) (cp866<cp866_length(literal)>(literal))
