// The main form, drawn once on page 0 right after the title screen. Later
// changes (typed names, planet names, the highlight, the status line, the
// characteristics text) are written cell by cell by the editors into the
// places laid out here; the form is never redrawn as a whole.
#include "app/form.h"

#include "app/layout.h"
#include "platform/cp866.h"
#include "screen/frame.h"
#include "screen/vid.h"

namespace {

constexpr auto title_bar = cp866<35>(" Ч И С Л О В И Д Е Ц   Л А М О Н Ы ");
// The two stops above the "е" of the hint make it read as ё.
constexpr auto hint_stops = cp866<8>("      ..");
constexpr auto hint_text = cp866<11>("Буква е - /");

constexpr auto first_name_label = cp866<14>("     И м я    ");
constexpr auto patronymic_label = cp866<15>("О т ч е с т в о");
constexpr auto surname_label = cp866<15>(" Ф а м и л и я ");

// clang-format off
// The planet diagram, row by row from row 1, column 41: the three name-planet
// boxes stacked, each linked to its field on the left, and their links
// joining into the main-planet box on the right with its two-word label.
constexpr auto diagram_heading     = cp866<15>("     Планета   ");
constexpr auto diagram_row_2       = cp866<31>("  ┌────────────┐       Главная ");
constexpr auto diagram_row_3       = cp866<32>("──┤            ├──┐     планета ");
constexpr auto diagram_row_4       = cp866<35>("  ├────────────┤  │  ┌────────────┐");
constexpr auto diagram_row_5       = cp866<35>("──┤            ├──┼──┤            │");
constexpr auto diagram_row_6       = cp866<35>("  ├────────────┤  │  └────────────┘");
constexpr auto diagram_row_7       = cp866<19>("──┤            ├──┘");
constexpr auto diagram_row_8       = cp866<16>("  └────────────┘");

// The birth-time box at column 62, its label above it, and its bottom with
// the junction that the line under the date fields meets.
constexpr auto birth_box_label     = cp866<7>("Планета");
constexpr auto birth_box_top       = cp866<14>("┌────────────┐");
constexpr auto birth_box_row       = cp866<14>("│            │");
constexpr auto birth_box_bottom    = cp866<14>("└──────┬─────┘");
// clang-format on

constexpr auto date_heading = cp866<15>("Вpемя pождения:");
constexpr auto date_labels = cp866<40>("     День:    Месяц:     Год:       Час:");
constexpr auto date_underline = cp866<57>("└─────────┴─────────┴─────────┴─────────────────────────┘");

constexpr auto window_title = cp866<24>(" Хаpактеpистика планеты ");

// The background and the outer double frame, with the title bar over the
// frame's top line.
void draw_frame_and_title() {
    vid_fill(0, 0, 0, 25, 80, ground_attribute, ' ');
    vid_frame(0, frame_double_lines, 0, 0, 24, 79, ground_attribute);
    vid_attr(0, 0, 22, 1, 35, title_bar_attribute);
    vid_puts(0, 0, 22, title_bar.c_str());
}

// The two-row hint at the top left: ё is typed as "/".
void draw_letter_hint() {
    vid_puts(0, 1, 2, hint_stops.c_str());
    vid_attr(0, 1, 1, 1, 12, letter_hint_attribute);
    vid_puts(0, 2, 2, hint_text.c_str());
    vid_attr(0, 2, 1, 1, 12, letter_hint_attribute);
}

// Each name field is 32 blue cells, columns 9 to 40, under its label.
void draw_name_fields() {
    vid_puts(0, first_name_row - 1, 18, first_name_label.c_str());
    vid_attr(0, first_name_row, name_field_column, 1, name_field_width, field_attribute);
    vid_puts(0, patronymic_row - 1, 18, patronymic_label.c_str());
    vid_attr(0, patronymic_row, name_field_column, 1, name_field_width, field_attribute);
    vid_puts(0, surname_row - 1, 18, surname_label.c_str());
    vid_attr(0, surname_row, name_field_column, 1, name_field_width, field_attribute);
}

// The name-planet boxes, the main-planet box and the birth-time box; their
// insides stay blank until a planet is known.
void draw_planet_diagram() {
    vid_puts(0, 1, 41, diagram_heading.c_str());
    vid_puts(0, 2, 41, diagram_row_2.c_str());
    vid_puts(0, 3, 41, diagram_row_3.c_str());
    vid_puts(0, 4, 41, diagram_row_4.c_str());
    vid_puts(0, 5, 41, diagram_row_5.c_str());
    vid_puts(0, 6, 41, diagram_row_6.c_str());
    vid_puts(0, 7, 41, diagram_row_7.c_str());
    vid_puts(0, 8, 41, diagram_row_8.c_str());
    vid_puts(0, 7, 65, birth_box_label.c_str());
    vid_puts(0, 8, 62, birth_box_top.c_str());
    vid_puts(0, 9, 62, birth_box_row.c_str());
    vid_puts(0, 10, 62, birth_box_bottom.c_str());
}

// The date line: labels, the line under it, and the day, month, year and
// hour fields in blue.
void draw_date_line() {
    vid_puts(0, 9, 20, date_heading.c_str());
    vid_puts(0, date_row, 2, date_labels.c_str());
    vid_puts(0, date_row + 1, 13, date_underline.c_str());
    vid_attr(0, date_row, day_column, 1, date_field_width, field_attribute);
    vid_attr(0, date_row, month_column, 1, date_field_width, field_attribute);
    vid_attr(0, date_row, year_column, 1, year_field_width, field_attribute);
    vid_attr(0, date_row, hour_column, 1, date_field_width, field_attribute);
}

// The framed window of the characteristics text: rows 13 to 22, columns 4 to
// 75 inside, in yellow on black.
void draw_text_window() {
    vid_frame(0, frame_single_lines, text_window_first_row - 1, text_window_column - 1, text_window_rows + 1,
              text_window_width + 1, ground_attribute);
    vid_puts(0, text_window_first_row - 1, 27, window_title.c_str());
    vid_fill(0, text_window_first_row, text_window_column, text_window_rows, text_window_width, text_window_attribute,
             ' ');
}

}  // namespace

void draw_form() {
    draw_frame_and_title();
    draw_letter_hint();
    draw_name_fields();
    draw_planet_diagram();
    draw_date_line();
    draw_text_window();
}
