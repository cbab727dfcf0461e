// Colour conversion from the PC's text attributes to terminal colours.
#include "platform/terminal/palette.h"

#include "platform/cga_palette.h"

namespace {

// clang-format off
// ANSI number of CGA colours 0-7.
constexpr int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// clang-format on

int distance(Rgb a, Rgb b) {
    const int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

// The colour a CGA/VGA text mode shows for attribute colour 0-15.
Rgb cga_rgb(int colour) {
    const CgaColour& shown = cga_palette[colour & 15];
    return {shown.red, shown.green, shown.blue};
}

// The colour of an xterm 256-colour palette entry 16-255 (the 6x6x6 cube
// and the grey ramp; entries 0-15 are the user's and are not used).
Rgb xterm_rgb(int index) {
    if (index >= 232) {
        const int level = 8 + 10 * (index - 232);
        return {level, level, level};
    }
    const int cube = index - 16;
    auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
    return {level(cube / 36), level((cube / 6) % 6), level(cube % 6)};
}

}  // namespace

int cga_to_xterm256(int colour) {
    const Rgb wanted = cga_rgb(colour);
    int best = 16;
    for (int index = 16; index < 256; ++index)
        if (distance(xterm_rgb(index), wanted) < distance(xterm_rgb(best), wanted)) best = index;
    return best;
}

int cga_to_ansi(int colour) {
    return ansi_of_cga[colour & 7];
}
