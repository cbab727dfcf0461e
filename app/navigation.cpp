// The focus loop. The focus is a cell and a width on the form; which of the
// twelve elements it stands on follows from its row and column. Each turn
// writes the hint, highlights the element, runs its editor, gives it its
// resting attribute and moves the focus by the key the editor ended with.
#include "app/navigation.h"
#include "screen/key_codes.h"

#include "app/dates.h"
#include "app/form_state.h"
#include "app/layout.h"
#include "app/names.h"
#include "app/status.h"
#include "app/viewer.h"
#include "platform/cp866.h"
#include "platform/pc.h"
#include "screen/keys.h"
#include "screen/vid.h"

namespace {

constexpr auto hint = cp866<66>("            <Enter>, Стpелки - выбоp; <Esc> - выход               ");

enum class Element { name_field, name_planet_box, main_planet_box, date_field, birth_box };

struct Focus {
    std::int16_t row = first_name_row;
    std::int16_t column = name_field_column;
    std::int16_t width = name_field_width;
};
Focus focus;
// The row of the name-planet box from which the focus last moved right into
// the main-planet box; Left there goes back to it.
std::int16_t return_row = first_name_row;

Element element_of(const Focus& at) {
    if (at.row < birth_planet_row) {
        if (at.column == name_field_column) return Element::name_field;
        if (at.column == name_planet_column) return Element::name_planet_box;
        return Element::main_planet_box;
    }
    if (at.row == date_row) return Element::date_field;
    return Element::birth_box;
}

// The attribute an element keeps while the focus is elsewhere.
std::int16_t resting_attribute(Element element) {
    switch (element) {
        case Element::name_field: return field_attribute;
        case Element::name_planet_box: return planet_box_attribute;
        case Element::main_planet_box: return ground_attribute;
        case Element::date_field: return ground_attribute;
        case Element::birth_box: return planet_box_attribute;
    }
    return ground_attribute;
}

std::uint8_t name_field_turn() {
    NameField field = name_field_in_row(focus.row);
    std::uint8_t key = 0;
    const std::int16_t sum = edit_name(field.sum, focus.row, name_field_column, field.position, key, field.text);
    update_name_planet(focus.row, sum);
    return key;
}

// A box with no planet yet shows nothing and reads no key of its own: the
// box keeps its highlight and the key read here moves the focus, so the form
// never opens the same empty box over and over. Characters other than Esc
// leave the focus where it is (a Latin "H" is no Up arrow), and so does an
// extended key whose scan code is 27, which is not Esc.
std::uint8_t empty_box_key() {
    const std::uint8_t key = get_key();
    if (key == 0) {
        const std::uint8_t scan = console_read_key();
        return scan == key_escape ? 0 : scan;
    }
    return key == key_escape ? key_escape : 0;
}

std::uint8_t planet_box_turn(Element element) {
    PlanetNumber number = form_state.birth_planet;
    const char* heading = birth_heading;
    if (element == Element::main_planet_box) {
        number = form_state.main_planet;
        heading = main_heading;
    } else if (element == Element::name_planet_box) {
        NameField field = name_field_in_row(focus.row);
        number = field.planet;
        heading = field.text;
    }
    const std::uint8_t key = show_planet(form_state.header_printed, number, heading);
    return number > 0 ? key : empty_box_key();
}

void go_to_day_field() {
    focus = Focus{date_row, day_column, date_field_width};
}

void move_from_name_field(std::uint8_t key) {
    if (key == key_enter || key == scan_down) {
        if (focus.row < surname_row) focus.row = static_cast<std::int16_t>(focus.row + name_row_step);
        else go_to_day_field();
    } else if (key == scan_up) {
        if (focus.row > first_name_row) focus.row = static_cast<std::int16_t>(focus.row - name_row_step);
    } else if (key == scan_right) {
        focus.column = name_planet_column;
        focus.width = planet_box_width;
    }
}

void move_from_name_planet_box(std::uint8_t key) {
    if (key == scan_down) {
        if (focus.row < surname_row) focus.row = static_cast<std::int16_t>(focus.row + name_row_step);
        else go_to_day_field();
    } else if (key == scan_up) {
        if (focus.row > first_name_row) focus.row = static_cast<std::int16_t>(focus.row - name_row_step);
    } else if (key == scan_left) {
        focus.column = name_field_column;
        focus.width = name_field_width;
    } else if (key == scan_right) {
        return_row = focus.row;
        focus.row = main_planet_row;
        focus.column = main_planet_column;
    }
}

void move_from_main_planet_box(std::uint8_t key) {
    if (key == scan_left) {
        focus.row = return_row;
        focus.column = name_planet_column;
    } else if (key == scan_down) {
        focus.row = birth_planet_row;
        focus.width = planet_box_width;
    }
}

void move_from_birth_box(std::uint8_t key) {
    if (key == scan_up) {
        focus.row = main_planet_row;
    } else if (key == scan_left) {
        focus = Focus{date_row, hour_column, date_field_width};
    }
}

// In a date field the arrows arrive as scan codes read after a 0; of the
// characters, only Enter and Esc mean anything to the form.
void move_from_date_field(std::uint8_t key, bool extended) {
    if (!extended && key != key_enter) return;
    if (key == scan_up && extended) {
        focus = Focus{surname_row, name_field_column, name_field_width};
        return;
    }
    if (key == scan_left && extended) {
        if (focus.column > day_column) focus.column = static_cast<std::int16_t>(focus.column - date_column_step);
    } else if ((key == scan_right && extended) || key == key_enter) {
        if (focus.column < hour_column) {
            focus.column = static_cast<std::int16_t>(focus.column + date_column_step);
        } else {
            focus = Focus{birth_planet_row, birth_planet_column, planet_box_width};
            return;
        }
    } else {
        return;
    }
    focus.width = focus.column == year_column ? year_field_width : date_field_width;
}

}  // namespace

void run_form() {
    focus = Focus{};
    return_row = first_name_row;
    for (;;) {
        vid_attr(0, status_row, status_column, 1, status_width, status_hint_attribute);
        vid_puts(0, status_row, status_column, hint.c_str());
        vid_attr(0, focus.row, focus.column, 1, focus.width, highlight_attribute);

        const Element element = element_of(focus);
        std::uint8_t key = 0;
        bool extended = false;
        switch (element) {
            case Element::name_field: key = name_field_turn(); break;
            case Element::date_field: key = edit_date(focus.column, focus.width); break;
            default: key = planet_box_turn(element); break;
        }
        // After a confirmed year the focus already stands on the hour field.
        vid_attr(0, focus.row, focus.column, 1, focus.width, resting_attribute(element_of(focus)));
        if (element == Element::date_field && key == 0) {
            key = console_read_key();
            extended = true;
        }

        switch (element) {
            case Element::name_field: move_from_name_field(key); break;
            case Element::name_planet_box: move_from_name_planet_box(key); break;
            case Element::main_planet_box: move_from_main_planet_box(key); break;
            case Element::date_field: move_from_date_field(key, extended); break;
            case Element::birth_box: move_from_birth_box(key); break;
        }
        if (element == Element::name_field) update_main_planet();
        // Esc, the character 27, ends the loop from every element. An
        // extended key whose scan code is 27 (Alt+]) is not Esc: no editor
        // hands it back as 27, and a date field's scan code read above is
        // marked extended.
        if (key == key_escape && !extended) return;
    }
}

std::int16_t focus_row_now() {
    return focus.row;
}

std::int16_t focus_column_now() {
    return focus.column;
}

std::int16_t focus_width_now() {
    return focus.width;
}
