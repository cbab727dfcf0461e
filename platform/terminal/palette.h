// The CGA's sixteen text colours as a terminal shows them.
#pragma once

#include <cstdint>

struct Rgb {
    int red = 0, green = 0, blue = 0;
};

// The colour a CGA/VGA text mode shows for attribute colour 0-15
// (brown as 6, not dark yellow).
Rgb cga_rgb(int colour);

// The colour of an xterm 256-colour palette entry 16-255 (the 6x6x6 cube
// and the grey ramp; entries 0-15 are the user's and are not used).
Rgb xterm_rgb(int index);

// The entry 16-255 of the xterm palette nearest to a CGA colour.
int cga_to_xterm256(int colour);

// The ANSI colour number 0-7 of a CGA colour's hue (CGA counts blue, green,
// red; ANSI red, green, blue); bright CGA colours add 8 on 16-colour terminals.
int cga_to_ansi(int colour);
