// Code page 866 text in the tests: conversions only, nothing kept.
#include "tests/support/text.h"

#include "platform/cp866.h"

// The lead byte gives the first bits and the number of trail bytes, and each trail byte adds six
// more: D0 98 gives 0x10, then 0x418. A sequence cut off by the end of the text stops early. The
// caller must keep at below the size.
char32_t next_code_point(const std::string& utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    char32_t code_point = lead;
    int trail = 0;
    if (lead >= 0xF0) code_point = lead & 0x07, trail = 3;
    else if (lead >= 0xE0) code_point = lead & 0x0F, trail = 2;
    else if (lead >= 0xC0) code_point = lead & 0x1F, trail = 1;
    ++at;
    for (; trail > 0 && at < utf8.size(); --trail, ++at)
        code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[at]) & 0x3F);
    return code_point;
}

std::string cp866_bytes(const std::string& utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        // next_code_point moves at forward itself, so the loop has no step of its own.
        const int byte = cp866_from_unicode(next_code_point(utf8, at));
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

std::string utf8_text(const std::string& cp866) {
    std::string out;
    for (const char byte : cp866) {
        // The code page's characters all lie below U+10000, so three bytes hold each.
        char bytes[3];
        out.append(bytes,
                   static_cast<std::size_t>(utf8_encode(cp866_to_unicode[static_cast<unsigned char>(byte)], bytes)));
    }
    return out;
}
