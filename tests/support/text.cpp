// Code page 866 text in the tests, and text in a locale's character set:
// conversions only, nothing kept.
#include "tests/support/text.h"

#include <iconv.h>
#include <locale.h>

#include "platform/cp866.h"

// Converts test text between UTF-8, code page 866 and a locale's character set. The code page
// functions go one character at a time, with next_code_point decoding and the platform's table
// mapping, so their bytes stand one for each screen cell; padded_to relies on this to count its
// width. next_code_point moves the caller's index and needs it below the text's size on entry.
char32_t next_code_point(const std::string& utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    char32_t code_point = lead;
    int trail = 0;
    if (lead >= 0xF0) code_point = lead & 0x07, trail = 3;
    else if (lead >= 0xE0) code_point = lead & 0x0F, trail = 2;
    else if (lead >= 0xC0) code_point = lead & 0x1F, trail = 1;
    ++at;
    // For U+0440, bytes D1 80, the lead leaves 0x11 and one trail byte, and (0x11 << 6) | 0 is
    // 0x440. A sequence cut off by the end of the text stops early.
    for (; trail > 0 && at < utf8.size(); --trail, ++at)
        code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[at]) & 0x3F);
    return code_point;
}

std::string cp866_bytes(const std::string& utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const int byte = cp866_from_unicode(next_code_point(utf8, at));
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

std::string utf8_text(const std::string& cp866) {
    std::string out;
    for (const char byte : cp866) {
        char bytes[3];
        out.append(bytes,
                   static_cast<std::size_t>(utf8_encode(cp866_to_unicode[static_cast<unsigned char>(byte)], bytes)));
    }
    return out;
}

std::string padded_to(const std::string& utf8, std::size_t width) {
    std::string bytes = cp866_bytes(utf8);
    // Cut on the code page bytes: resizing the UTF-8 could split a two-byte letter.
    bytes.resize(width, ' ');
    return utf8_text(bytes);
}

bool locale_installed(const std::string& name) {
    const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return false;
    freelocale(locale);
    return true;
}

std::string converted(const std::string& text, const std::string& from, const std::string& to) {
    if (from == to) return text;
    iconv_t converter = iconv_open(to.c_str(), from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    // iconv does not grow its output; a result over four bytes per input byte fails and gives "".
    std::string out(text.size() * 4, '\0');
    char* in_at = const_cast<char*>(text.data());
    char* out_at = out.data();
    std::size_t in_left = text.size(), out_left = out.size();
    const std::size_t result = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) return {};
    out.resize(out.size() - out_left);
    return out;
}
