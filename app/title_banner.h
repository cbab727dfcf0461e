// The designed lines of the title screen: the product's name as a banner,
// and the credits and place lines under the description.
//
// The banner spells "Числовидец" in six rows of 79 characters and "Ламоны" in
// six rows of 68 characters, the second word indented by 13 spaces so that it
// sits inside the red block of the title screen. Each letter is a hollow outline
// drawn with the box-drawing characters of code page 866 around strokes one
// cell thick: every edge that faces up or left is a single line and every edge
// that faces down or right is a double line, so the letters stand out of the
// band lit from the top left. Outer corners are ┌ ╖ ╘ ╝, inner corners ╔ ╕ ╙ ┘.
//
// The texts write the small Cyrillic "р" as a Latin "p", as every text of the
// program does.
#pragma once

#include "platform/cp866.h"

// clang-format off
// Banner rows 1 to 6: "Числовидец".
inline constexpr Cp866Text<79> banner_rows_first_word[6] = {
    cp866<79>("  ┌╖  ┌╖ ┌╖   ┌╖ ┌─────╖  ┌───╖ ┌─────╖ ┌───╖  ┌╖   ┌╖  ┌───╖  ┌─────╖ ┌╖  ┌╖  "),
    cp866<79>("  │║  │║ │║ ┌─┘║ │╔═══╕║  │╔═╕║ │╔═══╕║ │╔═╕║  │║ ┌─┘║  │╔═╕║  │╔════╝ │║  │║  "),
    cp866<79>("  │╙──┘║ │║┌┘╔╕║ │║   ╘╝  │║ │║ │║   │║ │╙─┘╙╖ │║┌┘╔╕║  │║ │║  │╙──╖   │║  │║  "),
    cp866<79>("  ╘═══╕║ │╙┘╔╝│║ │║   ┌╖  │║ │║ │║   │║ │╔══╕║ │╙┘╔╝│║ ┌┘╙─┘╙╖ │╔══╝   │╙──┘╙╖ "),
    cp866<79>("      │║ │╔═╝ │║ │╙───┘║ ┌┘║ │║ │╙───┘║ │╙──┘║ │╔═╝ │║ │╔═══╕║ │╙────╖ ╘════╕║ "),
    cp866<79>("      ╘╝ ╘╝   ╘╝ ╘═════╝ ╘═╝ ╘╝ ╘═════╝ ╘════╝ ╘╝   ╘╝ ╘╝   ╘╝ ╘═════╝      ╘╝ "),
};

// Banner rows 7 to 12: "Ламоны", each row beginning with 13 spaces.
inline constexpr Cp866Text<68> banner_rows_second_word[6] = {
    cp866<68>("                 ┌───╖ ┌─────╖ ┌─╖  ┌─╖ ┌─────╖ ┌╖   ┌╖ ┌╖    ┌╖    "),
    cp866<68>("                 │╔═╕║ │╔═══╕║ │ ╙╖┌┘ ║ │╔═══╕║ │║   │║ │║    │║    "),
    cp866<68>("                 │║ │║ │╙───┘║ │╔╕╙┘╔╕║ │║   │║ │╙───┘║ │╙──╖ │║    "),
    cp866<68>("                 │║ │║ │╔═══╕║ │║╘══╝│║ │║   │║ │╔═══╕║ │╔═╕║ │║    "),
    cp866<68>("                ┌┘║ │║ │║   │║ │║    │║ │╙───┘║ │║   │║ │╙─┘║ │║    "),
    cp866<68>("                ╘═╝ ╘╝ ╘╝   ╘╝ ╘╝    ╘╝ ╘═════╝ ╘╝   ╘╝ ╘═══╝ ╘╝    "),
};
// clang-format on

// The red block of the second word starts at column 12; the 13 columns before
// the letters must stay blank.
static_assert([] {
    for (const auto& row : banner_rows_second_word)
        for (std::int16_t column = 0; column < 13; ++column)
            if (row.bytes[column] != ' ') return false;
    return true;
}());

// The makers and a telephone field still to be filled in.
inline constexpr Cp866Text<77> credits_line =
    cp866<77>("                  Разpаботка: Школа Мидан   тел. (___) ___-__-__             ");

// The city and the year.
inline constexpr Cp866Text<44> place_line = cp866<44>("                                Москва, 1994");
