// The form's layout, named once: the rows, columns and widths of the places
// that more than one part of the program writes to, and every colour
// attribute the title screen and the form use. A change of a colour or of a
// field's width is made here and nowhere else.
//
// An attribute is the byte beside each character in video memory: the
// background colour in the high four bits, the foreground in the low four.
#pragma once

#include <cstdint>

// ---- Colour attributes -----------------------------------------------------
// clang-format off
inline constexpr std::int16_t ground_attribute      = 47;  // bright white on green: the title screen and the form
inline constexpr std::int16_t title_bar_attribute   = 78;  // yellow on red: the form's title bar
inline constexpr std::int16_t banner_attribute      = 78;  // yellow on red: the title screen's banner
inline constexpr std::int16_t letter_hint_attribute = 79;  // bright white on red: the hint that ё is typed as "/"
inline constexpr std::int16_t field_attribute       = 31;  // bright white on blue: the name and date fields
inline constexpr std::int16_t text_window_attribute = 14;  // yellow on black: the characteristics text
inline constexpr std::int16_t highlight_attribute   = 94;  // yellow on magenta: the focus, date digits once edited
inline constexpr std::int16_t edit_cursor_attribute = 95;  // bright white on magenta: the date cell being typed
inline constexpr std::int16_t status_hint_attribute = 40;  // dark grey on green: the status line's hint
inline constexpr std::int16_t warning_attribute     = 78;  // yellow on red: a warning on the status line
inline constexpr std::int16_t planet_box_attribute  = 32;  // black on green: a name-planet box or the birth box at rest
inline constexpr std::int16_t erased_cell_attribute = 7;   // light grey on black: a name cell erased with Backspace
// clang-format on

// ---- The name fields -------------------------------------------------------
// Three fields of 32 cells, columns 9 to 40, each with its planet's box on
// the same row.
inline constexpr std::int16_t first_name_row = 3;
inline constexpr std::int16_t patronymic_row = 5;
inline constexpr std::int16_t surname_row = 7;
inline constexpr std::int16_t name_field_column = 9;
inline constexpr std::int16_t name_field_width = 32;
inline constexpr std::int16_t name_row_step = patronymic_row - first_name_row;  // from one name field to the next

// ---- The planet boxes ------------------------------------------------------
// A box's inside is 11 cells, the width of a planet's name.
inline constexpr std::int16_t planet_box_width = 11;
inline constexpr std::int16_t name_planet_column = 44;  // on the row of its name field
inline constexpr std::int16_t main_planet_row = 5;
inline constexpr std::int16_t main_planet_column = 63;
inline constexpr std::int16_t birth_planet_row = 9;
inline constexpr std::int16_t birth_planet_column = 63;

// ---- The date fields -------------------------------------------------------
// The digits of a date field are edited in its first cells; the focus covers
// the field's whole width.
inline constexpr std::int16_t date_row = 10;
inline constexpr std::int16_t day_column = 12;
inline constexpr std::int16_t month_column = 22;
inline constexpr std::int16_t year_column = 32;
inline constexpr std::int16_t hour_column = 42;
inline constexpr std::int16_t date_column_step = month_column - day_column;  // from one date field to the next
inline constexpr std::int16_t date_field_width = 3;                          // day, month and hour
inline constexpr std::int16_t year_field_width = 4;
inline constexpr std::int16_t date_digits = 2;  // the digits of a day, a month or an hour
inline constexpr std::int16_t year_digits = 4;

// ---- The text window -------------------------------------------------------
// Ten rows inside a single frame; a text line fills columns 5 to 75, an empty
// row is cleared from column 4 to 75.
inline constexpr std::int16_t text_window_first_row = 13;
inline constexpr std::int16_t text_window_rows = 10;
inline constexpr std::int16_t text_line_column = 5;
inline constexpr std::int16_t text_window_column = 4;
inline constexpr std::int16_t text_window_width = 72;

// ---- The status line -------------------------------------------------------
// Row 24, columns 8 to 73: every text written there is exactly 66 characters.
inline constexpr std::int16_t status_row = 24;
inline constexpr std::int16_t status_column = 8;
inline constexpr std::int16_t status_width = 66;

// ---- The focus stops -------------------------------------------------------
// The twelve elements the focus stands on, as the highlight covers each: its
// row, first column and width.
struct FocusStop {
    std::int16_t row, column, width;
};
// clang-format off
inline constexpr FocusStop focus_stops[] = {
    {first_name_row, name_field_column,   name_field_width},  // the name fields
    {patronymic_row, name_field_column,   name_field_width},
    {surname_row,    name_field_column,   name_field_width},
    {first_name_row, name_planet_column,  planet_box_width},  // their planets' boxes
    {patronymic_row, name_planet_column,  planet_box_width},
    {surname_row,    name_planet_column,  planet_box_width},
    {main_planet_row,  main_planet_column,  planet_box_width},
    {birth_planet_row, birth_planet_column, planet_box_width},
    {date_row, day_column,   date_field_width},               // the date fields
    {date_row, month_column, date_field_width},
    {date_row, year_column,  year_field_width},
    {date_row, hour_column,  date_field_width},
};
// clang-format on
