// The three name fields. The field's cells on the screen are the truth that
// the letter sum follows: a letter's value is added when it is typed, and the
// value of whatever character a cell shows is read back from video memory and
// taken away when the cell is overwritten or erased. Texts, sums, positions
// and planets live in form_state; only the count of Backspaces at the last
// cell belongs to one edit.
#include "app/names.h"
#include "screen/key_codes.h"

#include "app/form_state.h"
#include "app/layout.h"
#include "app/status.h"
#include "numerology/letters.h"
#include "numerology/planets.h"
#include "platform/cp866.h"
#include "platform/pc.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/vid.h"

namespace {

constexpr auto switch_to_russian = cp866<66>("                 Пеpейдите на pусский шpифт !                     ");

constexpr std::int16_t last_cell = name_field_width - 1;  // cells 0 to 31

bool is_arrow(std::uint8_t scan) {
    return scan == scan_up || scan == scan_left || scan == scan_right || scan == scan_down;
}

// Backspace. Below the last cell it steps back and erases; at the last cell
// the first press erases the cell under the cursor and the second steps back
// to cell 30 and erases that, so a full field loses its last letter first.
// The value taken away is that of the character the cell shows.
void erase_back(std::int16_t& sum, std::int16_t row, std::int16_t column, std::int16_t& position,
                std::int16_t& last_cell_backspaces, char* text) {
    if (position == 0) return;
    if (position < last_cell) {
        --position;
    } else if (++last_cell_backspaces == 2) {
        last_cell_backspaces = 0;
        position = last_cell - 1;
    }
    const auto cell_column = static_cast<std::int16_t>(column + position);
    sum = apply_letter(letter_taken_away, sum, vid_getc(0, row, cell_column));
    vid_fill(0, row, cell_column, 1, 1, erased_cell_attribute, ' ');
    text[position] = ' ';
}

// A letter goes to the cell at the position and is echoed there through the
// console, which keeps the cell's attribute; at the last cell it replaces the
// letter shown there, whose value leaves the sum.
void put_letter(std::int16_t& sum, std::int16_t letter_sum, std::int16_t row, std::int16_t column,
                std::int16_t& position, std::uint8_t letter, char* text) {
    sum = letter_sum;
    if (position == last_cell)
        sum = apply_letter(letter_taken_away, sum, vid_getc(0, row, static_cast<std::int16_t>(column + last_cell)));
    text[position] = static_cast<char>(letter);
    console_write_char(letter);
    if (position < last_cell) ++position;
}

}  // namespace

NameField name_field_in_row(std::int16_t row) {
    FormState& form = form_state;
    if (row == patronymic_row)
        return {form.patronymic_sum, form.patronymic_pos, form.patronymic, form.patronymic_planet,
                form.slot_patronymic};
    if (row == surname_row)
        return {form.surname_sum, form.surname_pos, form.surname, form.surname_planet, form.slot_surname};
    return {form.first_name_sum, form.first_name_pos, form.first_name, form.first_name_planet, form.slot_first_name};
}

std::int16_t edit_name(std::int16_t sum, std::int16_t row, std::int16_t column, std::int16_t& position,
                       std::uint8_t& key, char* text) {
    std::int16_t last_cell_backspaces = 0;
    vid_cursor_shape(cursor_caret_first_line, cursor_caret_last_line);
    for (;;) {
        vid_cursor(0, row, static_cast<std::int16_t>(column + position));
        const std::uint8_t typed = get_key();
        // A letter is a key whose value raises the sum.
        const std::int16_t letter_sum = apply_letter(letter_added, sum, typed);
        if (letter_sum > sum) {
            put_letter(sum, letter_sum, row, column, position, typed, text);
        } else if (typed == key_backspace) {
            erase_back(sum, row, column, position, last_cell_backspaces, text);
        } else if (typed == key_enter || typed == key_escape) {
            key = typed;
            break;
        } else if (typed == 0) {
            // Extended keys other than the arrows are ignored.
            const std::uint8_t scan = console_read_key();
            if (is_arrow(scan)) {
                key = scan;
                break;
            }
        } else {
            show_warning(switch_to_russian.c_str());
        }
    }
    vid_cursor_shape(cursor_hidden_first_line, cursor_hidden_last_line);
    return sum;
}

void update_name_planet(std::int16_t row, std::int16_t sum) {
    NameField name = name_field_in_row(row);
    name.sum = sum;
    name.planet = reduce_number(sum);
    planet_name(name.planet, name.slot);
    vid_puts(0, row, name_planet_column, name.slot.text);
}

void update_main_planet() {
    // The planet numbers are summed, not the letter sums; an empty name counts 0.
    form_state.main_planet = reduce_number(static_cast<std::int16_t>(
        form_state.first_name_planet + form_state.patronymic_planet + form_state.surname_planet));
    planet_name(form_state.main_planet, form_state.slot_main);
    vid_puts(0, main_planet_row, main_planet_column, form_state.slot_main.text);
}
