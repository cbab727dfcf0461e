// Colour conversion from the PC's text attributes to terminal colours.
#include "platform/terminal/palette.h"

namespace {

// clang-format off
// CGA/VGA default text palette (DAC values scaled to 0-255).
constexpr Rgb cga_palette[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},    //  0 black, blue, green, cyan
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},  //  4 red, magenta, brown, light grey
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},   //  8 dark grey, light blue, light green, light cyan
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},  // 12 light red, light magenta, yellow, white
};
// ANSI number of CGA colours 0-7.
constexpr int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// clang-format on

int distance(Rgb a, Rgb b) {
    const int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

// The colour a CGA/VGA text mode shows for attribute colour 0-15
// (brown as 6, not dark yellow).
Rgb cga_rgb(int colour) {
    return cga_palette[colour & 15];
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
