// The CGA's sixteen text colours as a terminal shows them.
#pragma once

#include <cstdint>

struct Rgb {
    int red = 0, green = 0, blue = 0;
};

// The entry 16-255 of the xterm palette nearest to a CGA colour.
int cga_to_xterm256(int colour);

// The ANSI colour number 0-7 of a CGA colour's hue (CGA counts blue, green,
// red; ANSI red, green, blue); bright CGA colours add 8 on 16-colour terminals.
int cga_to_ansi(int colour);
