// The birth date and hour fields on row 10 of the form. The values live in
// the form's state; this file owns the year's confirmation, which belongs to
// the year value and holds for the whole run until the value changes.
#include "app/dates.h"

#include "app/form_state.h"
#include "app/layout.h"
#include "app/status.h"
#include "numerology/planets.h"
#include "platform/cp866.h"
#include "platform/pc.h"
#include "screen/number.h"
#include "screen/vid.h"

namespace {

constexpr auto day_warning = cp866<66>("                 В месяце не более 31 дня !                       ");
constexpr auto month_warning = cp866<66>("                 В году всего 12 месяцев !                        ");
constexpr auto hour_warning = cp866<66>("                 В сутках только 24 часа !                        ");
constexpr auto not_born_warning = cp866<66>("        Стpанно Вам об этом сообщать,но Вы еще не pодились !      ");
constexpr auto confirm_request = cp866<66>("          Но если Вы так настаиваете, то нажмите <д>:             ");

constexpr std::int16_t latest_year = 1994;  // later years need a confirmation

// clang-format off
// The code page 866 keys that confirm a year after the latest one.
constexpr std::uint8_t confirmation_keys[] = {
    132,  // Д
    164,  // д
    76,   // L
    108,  // l
    89,   // Y
    121,  // y
};
// clang-format on
static_assert(sizeof confirmation_keys == 6);

// The year's confirmation: no warning shown for the current year, the first
// warning shown, confirmed.
constexpr std::int16_t year_not_warned = 0;
constexpr std::int16_t year_warned = 1;
constexpr std::int16_t year_confirmed = 2;
std::int16_t year_confirm = year_not_warned;
std::int16_t year_before = 0;  // the year just before the latest edit of its field
float real_scratch = 0.0f;     // the field read as a real; nothing reads it

// One edit of a date field; the value stays when the field holds no number.
std::uint8_t edit_field(std::int16_t column, std::int16_t width, std::int16_t& value) {
    return edit_number(0, date_row, column, width, highlight_attribute, field_attribute, edit_cursor_attribute, 0,
                       &value, &real_scratch);
}

// A refused edit that an extended key ended left the key's scan code in the
// console's push-back slot. The field is edited again, not left, so the scan
// code is taken here: the next edit would read it as a typed character
// (Alt+N's 49 as "1", Ctrl+PgUp's 132 as "Д").
void drop_ending_key(std::uint8_t key) {
    if (key == 0) console_read_key();
}

// Edits a two-cell field again and again, with its warning, until the value
// is at most the limit.
std::uint8_t edit_limited(std::int16_t column, std::int16_t& value, std::int16_t limit, const char* warning) {
    for (;;) {
        const std::uint8_t key = edit_field(column, date_digits, value);
        if (value <= limit) return key;
        show_warning(warning);
        drop_ending_key(key);
    }
}

bool is_confirmation_key(std::uint8_t key) {
    for (const std::uint8_t confirmation : confirmation_keys)
        if (key == confirmation) return true;
    return false;
}

// Edits the year until it is at most the latest year or confirmed. A
// confirmation moves the focus on to the hour field, whose edit follows in
// the same turn.
std::uint8_t edit_year(std::int16_t& focus_col, std::int16_t& focus_width) {
    for (;;) {
        year_before = form_state.year;
        const std::uint8_t key = edit_field(year_column, year_digits, form_state.year);
        if (form_state.year != year_before) year_confirm = year_not_warned;
        if (form_state.year <= latest_year) return key;

        // The line turns yellow on red even when a confirmed year shows no
        // message: it then keeps its text in the warning colour.
        vid_attr(0, status_row, status_column, 1, status_width, warning_attribute);
        if (year_confirm == year_not_warned) {
            show_warning(not_born_warning.c_str());
            year_confirm = year_warned;
        } else if (year_confirm == year_warned) {
            show_warning(confirm_request.c_str());
            if (is_confirmation_key(key)) {
                year_confirm = year_confirmed;
                vid_attr(0, date_row, year_column, 1, year_field_width, ground_attribute);
                focus_col = hour_column;
                focus_width = date_field_width;
                vid_attr(0, date_row, hour_column, 1, date_field_width, highlight_attribute);
                return key;
            }
        } else {
            return key;
        }
        drop_ending_key(key);
    }
}

// The birth-time planet from the four values as they stand, shown in its box.
void show_birth_planet() {
    const std::int16_t sum =
        static_cast<std::int16_t>(form_state.day + form_state.month + form_state.year + form_state.hour);
    form_state.birth_planet = reduce_number(sum);
    planet_name(form_state.birth_planet, form_state.slot_birth);
    vid_puts(0, birth_planet_row, birth_planet_column, form_state.slot_birth.text);
}

}  // namespace

void dates_start() {
    year_confirm = year_not_warned;
    year_before = 0;
    real_scratch = 0.0f;
}

// One date turn: the focused field until its value is accepted, then the
// birth-time planet.
std::uint8_t edit_date(std::int16_t& focus_col, std::int16_t& focus_width) {
    std::uint8_t key = 0;
    if (focus_col == day_column) key = edit_limited(day_column, form_state.day, 31, day_warning.c_str());
    if (focus_col == month_column) key = edit_limited(month_column, form_state.month, 12, month_warning.c_str());
    if (focus_col == year_column) key = edit_year(focus_col, focus_width);
    // Also right after a confirmed year, which has moved the focus here.
    if (focus_col == hour_column) key = edit_limited(hour_column, form_state.hour, 24, hour_warning.c_str());
    show_birth_planet();
    return key;
}
