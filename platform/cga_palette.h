// The colours of the PC's text attributes, named once: the CGA's sixteen as
// the VGA's text mode gives them (its DAC values scaled to 0-255; colour 6
// brown, not dark yellow). The terminal takes its nearest colours from
// here, the page draws with them (its table is made from this one when it
// is built).
#pragma once

#include <cstdint>

struct CgaColour {
    std::uint8_t red, green, blue;
};

// clang-format off
inline constexpr CgaColour cga_palette[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},    //  0 black, blue, green, cyan
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},  //  4 red, magenta, brown, light grey
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},   //  8 dark grey, light blue, light green, light cyan
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},  // 12 light red, light magenta, yellow, white
};
// clang-format on
