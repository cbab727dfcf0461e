// The title screen: the school's name, the product's name in a shadowed
// banner on red, what the horoscope is based on, and who made it where.
#include "app/title.h"

#include "app/layout.h"
#include "app/title_banner.h"
#include "platform/cp866.h"
#include "screen/vid.h"

namespace {

// The number in the angle brackets counts characters, spaces included: 9 for the first spaced-out
// word, 2 between and 9 for the second make 20.
constexpr auto maker_line = cp866<20>("Ш К О Л А  М И Д А Н");
// Each escaped quote counts as one character towards the 76.
constexpr auto description_1 =
    cp866<76>("  Гоpоскоп  \"Числовидец Ламоны\"  основан на том,  что  каждой букве алфавита");
constexpr auto description_2 = cp866<72>("        по  Авестийской  тpадиции,  соответствует  опpеделенная  цифpа. ");
constexpr auto description_3 =
    cp866<77>("  Суммиpуя эти цифpы, находят планетаpные числа, опpеделяющие планеты судьбы.");
// Kept out of title_lines, so the report, which prints that array, does not carry the prompt.
constexpr auto press_any_key = cp866<58>("                    Нажмите любую клавишу для пpодолжения ");

}  // namespace

// clang-format off
const char* const title_lines[title_line_count] = {
    maker_line.c_str(),                     //  1
    banner_rows_first_word[0].c_str(),      //  2
    banner_rows_first_word[1].c_str(),      //  3
    banner_rows_first_word[2].c_str(),      //  4
    banner_rows_first_word[3].c_str(),      //  5
    banner_rows_first_word[4].c_str(),      //  6
    banner_rows_first_word[5].c_str(),      //  7
    banner_rows_second_word[0].c_str(),     //  8
    banner_rows_second_word[1].c_str(),     //  9
    banner_rows_second_word[2].c_str(),     // 10
    banner_rows_second_word[3].c_str(),     // 11
    banner_rows_second_word[4].c_str(),     // 12
    banner_rows_second_word[5].c_str(),     // 13
    description_1.c_str(),                  // 14
    description_2.c_str(),                  // 15
    description_3.c_str(),                  // 16
    credits_line.c_str(),                   // 17
    place_line.c_str(),                     // 18
};
// clang-format on

void draw_title() {
    // The fill comes first because it blanks all 25 rows of 80 columns and would wipe anything
    // drawn earlier.
    vid_fill(0, 0, 0, 25, 80, ground_attribute, ' ');
    // Column 30 centres the 20 characters: (80 - 20) / 2. The report's record_h1 indents the same
    // line by 30 spaces, so a maker line of another length affects both.
    vid_puts(0, 2, 30, title_lines[0]);
    // Banner row k (title line k + 1) stands on screen row k + 3.
    for (std::int16_t line = 2; line <= 13; ++line)
        vid_puts(0, static_cast<std::int16_t>(line + 2), 0, title_lines[line - 1]);
    // Rows 4 to 9, the first word, are coloured across the full width.
    vid_attr(0, 4, 0, 6, 80, banner_attribute);
    // Rows 10 to 15 are coloured from column 12 to 67 (12 + 56 - 1), ending where the 68-character
    // rows end.
    vid_attr(0, 10, 12, 6, 56, banner_attribute);
    vid_puts(0, 17, 0, title_lines[13]);
    vid_puts(0, 18, 0, title_lines[14]);
    vid_puts(0, 19, 0, title_lines[15]);
    vid_puts(0, 22, 0, title_lines[16]);
    vid_puts(0, 23, 0, title_lines[17]);
    vid_puts(0, 24, 0, press_any_key.c_str());
}
