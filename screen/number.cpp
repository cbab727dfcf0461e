// The numeric field editor. The screen is the field's storage: typed
// characters go into the field's cells, and the value is read back from the
// cells when the edit ends. The editor keeps nothing between calls; its
// cursor is a cell drawn in the cursor attribute, the hardware cursor stays
// where it is.
#include "screen/number.h"
#include "screen/key_codes.h"

#include "platform/pc.h"
#include "screen/keys.h"
#include "screen/vid.h"

namespace {

// The read-back takes this many cells from the field's first one, whatever
// the field's width; it is also the widest field.
constexpr std::int16_t read_back_cells = 12;

// The cells of one field, and the cell the next typed character replaces.
struct Field {
    std::int16_t page = 0;
    std::int16_t row = 0;
    std::int16_t column = 0;
    std::int16_t width = 1;
    std::int16_t cursor = 0;  // 0 to width - 1
};

// Space, "+", ".", the digits and "e"; "-" only where the caller allows it.
bool is_accepted(std::uint8_t key, std::int16_t allow_minus) {
    if (key == ' ' || key == '+' || key == '.' || key == 'e') return true;
    if (key >= '0' && key <= '9') return true;
    return key == key_minus && allow_minus != 0;
}

void put_cell(const Field& field, std::int16_t index, std::uint8_t character) {
    const char text[2] = {static_cast<char>(character), 0};
    vid_puts(field.page, field.row, static_cast<std::int16_t>(field.column + index), text);
}

// Moves the characters of cells first to width - 1 one cell to the left and
// blanks the last cell; the cell left of first is overwritten.
void shift_left_from(const Field& field, std::int16_t first) {
    for (std::int16_t index = first; index < field.width; ++index)
        put_cell(field, static_cast<std::int16_t>(index - 1),
                 vid_getc(field.page, field.row, static_cast<std::int16_t>(field.column + index)));
    put_cell(field, static_cast<std::int16_t>(field.width - 1), ' ');
}

// Handles the scan code of an extended key: Del, and with Ctrl held the
// cursor moves. Returns false when the key ends the edit; its scan code is
// then pushed back for the caller.
bool handle_extended(Field& field, std::uint8_t scan, bool ctrl_held) {
    if (scan == scan_delete) {
        shift_left_from(field, static_cast<std::int16_t>(field.cursor + 1));
        return true;
    }
    if (ctrl_held) {
        const std::int16_t last = static_cast<std::int16_t>(field.width - 1);
        switch (scan) {
            case scan_left:
            case scan_ctrl_left:
                if (field.cursor > 0) --field.cursor;
                return true;
            case scan_right:
            case scan_ctrl_right:
                if (field.cursor < last) ++field.cursor;
                return true;
            case scan_ctrl_end: field.cursor = last; return true;
            case scan_ctrl_home: field.cursor = 0; return true;
            default: break;
        }
    }
    console_push_key(scan);
    return false;
}

// Reads the 12 cells from the field's first one and parses them as an
// integer and as a real; a text without a number leaves the value as it was.
void read_back(const Field& field, std::int16_t* integer, float* real) {
    char text[read_back_cells + 1] = {};
    for (std::int16_t index = 0; index < read_back_cells; ++index)
        text[index] =
            static_cast<char>(vid_getc(field.page, field.row, static_cast<std::int16_t>(field.column + index)));
    text[read_back_cells] = 0;
    scan_integer(text, *integer);
    scan_real(text, *real);
}

}  // namespace

// Edits the field until a key that it does not take: the field is given the
// edit attribute, the cursor cell the cursor attribute while a key is
// awaited, and the whole field the done attribute at the end.
std::uint8_t edit_number(std::int16_t page, std::int16_t row, std::int16_t column, std::int16_t width,
                         std::int16_t done_attribute, std::int16_t edit_attribute, std::int16_t cursor_attribute,
                         std::int16_t allow_minus, std::int16_t* integer, float* real) {
    Field field;
    field.page = page;
    field.row = row;
    field.column = column;
    // A width outside 1 to 12 is taken as the nearest of the two, so that the
    // cursor always stands on a cell of the field.
    field.width = width < 1 ? 1 : width > read_back_cells ? read_back_cells : width;

    vid_attr(page, row, column, 1, field.width, edit_attribute);
    std::uint8_t result = 0;
    for (;;) {
        const std::int16_t cursor_column = static_cast<std::int16_t>(column + field.cursor);
        vid_attr(page, row, cursor_column, 1, 1, cursor_attribute);
        const std::uint8_t key = get_key();
        vid_attr(page, row, cursor_column, 1, 1, edit_attribute);
        const bool ctrl_held = (mem_read_byte(bios_data_segment, bios_keyboard_flags) & bios_keyboard_ctrl_held) != 0;

        if (is_accepted(key, allow_minus)) {
            put_cell(field, field.cursor, key);
            if (field.cursor < field.width - 1) ++field.cursor;
        } else if (key == key_minus) {
            // Refused: nothing changes and the edit goes on.
        } else if (key == key_backspace) {
            if (field.cursor > 0) {
                shift_left_from(field, field.cursor);
                --field.cursor;
            }
        } else if (key == 0) {
            // The scan code comes with the plain read, from the push-back
            // slot when the key was a mouse arrow.
            if (!handle_extended(field, console_read_key(), ctrl_held)) break;
        } else {
            result = key;
            break;
        }
    }
    read_back(field, integer, real);
    vid_attr(page, row, column, 1, field.width, done_attribute);
    return result;
}
