// Writes the title screen as a terminal needs it at the least: the glyph of
// every cell in UTF-8, row by row from the top-left corner (the cursor wraps
// by itself at the end of a row), and an SGR sequence only where the colours
// change, with both colours in one sequence when both change. The reference
// program sends exactly these bytes; the benchmark holds gor's title against
// their count.
//
// Usage: title_encoding OUT.h
#include <cstdio>
#include <string>

#include "app/title.h"
#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/palette.h"

namespace {

void append_utf8(std::string& out, char32_t code_point) {
    char bytes[3];
    out.append(bytes, static_cast<std::size_t>(utf8_encode(code_point, bytes)));
}

std::string minimal_title() {
    pc_power_on();
    draw_title();
    std::string out;
    int foreground = -1;
    int background = -1;
    for (int cell = 0; cell < 80 * 25; ++cell) {
        const auto offset = static_cast<std::uint16_t>(cell * 2);
        const std::uint8_t character = mem_read_byte(colour_video_segment, offset);
        const std::uint8_t attribute = mem_read_byte(colour_video_segment, static_cast<std::uint16_t>(offset + 1));
        const int wanted_foreground = cga_to_xterm256(attribute & 15);
        const int wanted_background = cga_to_xterm256((attribute >> 4) & 7);
        char parameters[32] = "";
        if (wanted_foreground != foreground && wanted_background != background)
            std::snprintf(parameters, sizeof parameters, "38;5;%d;48;5;%d", wanted_foreground, wanted_background);
        else if (wanted_foreground != foreground)
            std::snprintf(parameters, sizeof parameters, "38;5;%d", wanted_foreground);
        else if (wanted_background != background)
            std::snprintf(parameters, sizeof parameters, "48;5;%d", wanted_background);
        if (parameters[0] != 0) out += std::string("\x1b[") + parameters + "m";
        foreground = wanted_foreground;
        background = wanted_background;
        append_utf8(out, cp866_to_unicode[character]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: title_encoding OUT.h\n");
        return 2;
    }
    const std::string title = minimal_title();
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "/* Written by title_encoding: the title screen in its fewest bytes. */\n");
    std::fprintf(out, "#define TITLE_MINIMAL_BYTES %zu\n", title.size());
    std::fprintf(out, "static const char title_minimal[] =\n    \"");
    int column = 0;
    for (const char byte : title) {
        std::fprintf(out, "\\x%02x", static_cast<unsigned char>(byte));
        if (++column == 24) {
            std::fprintf(out, "\"\n    \"");
            column = 0;
        }
    }
    std::fprintf(out, "\";\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
