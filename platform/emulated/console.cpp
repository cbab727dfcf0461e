// The emulated keyboard and DOS console: a buffer of typed bytes, each with
// the Ctrl state it was typed with (a typed character kept as the system
// writes it, р as p and ё as "/"), the console's one-key push-back slot, and
// the console's character output and screen clearing.
//
// Where DOS spins until a key arrives, the emulated console hands the wait
// to whoever feeds it (the terminal front end sleeps on the terminal), so a
// program waiting for a key costs no CPU.
#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/internal.h"
#include "platform/push_back_slot.h"

namespace {

constexpr std::size_t keyboard_capacity = 16384;

struct TypedByte {
    std::uint8_t code = 0;
    bool ctrl = false;
};

struct Keyboard {
    TypedByte bytes[keyboard_capacity];
    std::size_t head = 0;   // next to read
    std::size_t count = 0;  // bytes waiting
};
Keyboard keyboard;

PushBackSlot push_back_slot;

PcInputWait input_wait = nullptr;

TypedByte take_typed_byte() {
    const TypedByte typed = keyboard.bytes[keyboard.head];
    keyboard.head = (keyboard.head + 1) % keyboard_capacity;
    --keyboard.count;
    return typed;
}

// Cell address of (row, column) on the active page.
std::uint16_t cell_offset_bytes(std::uint16_t row, std::uint16_t column) {
    return static_cast<std::uint16_t>(mem_read_word(bios_data_segment, bios_page_offset) +
                                      (row * pc_screen_columns() + column) * 2);
}

void scroll_active_page_up() {
    const std::int16_t columns = pc_screen_columns();
    const std::int16_t rows = pc_screen_rows();
    for (std::int16_t row = 1; row < rows; ++row)
        for (std::int16_t column = 0; column < columns; ++column)
            mem_write_word(colour_video_segment, cell_offset_bytes(static_cast<std::uint16_t>(row - 1), column),
                           mem_read_word(colour_video_segment, cell_offset_bytes(row, column)));
    for (std::int16_t column = 0; column < columns; ++column)
        mem_write_word(colour_video_segment, cell_offset_bytes(static_cast<std::uint16_t>(rows - 1), column), 0x0720);
}

// Blocks until the front end or the script has queued some input.
void wait_for_input() {
    if (input_wait != nullptr) input_wait();
}

// The byte goes into the buffer as it stands.
bool queue_byte(std::uint8_t code, bool ctrl) {
    if (keyboard.count == keyboard_capacity) return false;
    keyboard.bytes[(keyboard.head + keyboard.count) % keyboard_capacity] = TypedByte{code, ctrl};
    ++keyboard.count;
    return true;
}

}  // namespace

void emulated_console_reset() {
    keyboard.head = 0;
    keyboard.count = 0;
    push_back_slot = PushBackSlot{};
    emulated_set_ctrl_flag(false);
}

void pc_set_input_wait(PcInputWait wait) {
    input_wait = wait;
}

// A typed character comes in as the system writes it (р as p, ё as "/");
// every front end's text, typed or pasted, enters here.
bool pc_queue_key(std::uint8_t code, bool ctrl) {
    return queue_byte(cp866_as_written(code), ctrl);
}

// A scan code is no character: it goes in as it came.
bool pc_queue_extended_key(std::uint8_t scan, bool ctrl) {
    if (pc_keyboard_free() < 2) return false;
    queue_byte(0, ctrl);
    queue_byte(scan, ctrl);
    return true;
}

std::size_t pc_keyboard_free() {
    return keyboard_capacity - keyboard.count;
}

std::size_t pc_keyboard_queued() {
    return keyboard.count;
}

bool pc_push_back_pending() {
    return push_back_slot.full;
}

void emulated_set_ctrl_flag(bool ctrl) {
    std::uint8_t flags = mem_read_byte(bios_data_segment, bios_keyboard_flags);
    flags = static_cast<std::uint8_t>(ctrl ? (flags | bios_keyboard_ctrl_held) : (flags & ~bios_keyboard_ctrl_held));
    mem_write_byte(bios_data_segment, bios_keyboard_flags, flags);
}

// INT 21h AH=0Bh, Check Standard Input Status. DOS would answer at once and
// the caller would ask again; here, when neither a key nor unread mouse
// activity is there, the question waits for the next input event.
bool console_key_waiting() {
    if (keyboard.count == 0 && !pc_mouse_pending()) wait_for_input();
    return keyboard.count != 0;
}

// The push-back slot, else INT 21h AH=07h, Direct Character Input Without Echo.
std::uint8_t console_read_key() {
    if (std::uint8_t pushed = 0; push_back_slot.take(pushed)) return pushed;
    while (keyboard.count == 0) wait_for_input();
    emulated_print_failure_seen();
    const TypedByte typed = take_typed_byte();
    emulated_set_ctrl_flag(typed.ctrl);
    return typed.code;
}

bool console_push_key(std::int16_t key) {
    return push_back_slot.push(key);
}

// INT 21h AH=02h, Character Output: the BIOS teletype at the active page's
// cursor, which keeps the cell's attribute and moves the cursor on.
void console_write_char(std::uint8_t character) {
    const std::uint8_t page = emulated_active_page();
    const std::uint16_t position = emulated_cursor_position_word(page);
    std::uint16_t row = position >> 8;
    std::uint16_t column = position & 0xFF;
    const std::uint16_t columns = static_cast<std::uint16_t>(pc_screen_columns());
    const std::uint16_t rows = static_cast<std::uint16_t>(pc_screen_rows());
    switch (character) {
        case 7:  // BEL: no sound here
            return;
        case 8:  // BS: back one column, nothing erased
            if (column > 0) --column;
            break;
        case 10:  // LF
            ++row;
            break;
        case 13:  // CR
            column = 0;
            break;
        default:
            mem_write_byte(colour_video_segment, cell_offset_bytes(row, column), character);
            if (++column >= columns) {
                column = 0;
                ++row;
            }
            break;
    }
    if (row >= rows) {
        scroll_active_page_up();
        row = static_cast<std::uint16_t>(rows - 1);
    }
    bios_set_cursor_position(page, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
}

// The console's clear screen: every cell of the active page a space in light
// grey on black, the cursor home.
void console_clear_screen() {
    const std::int16_t columns = pc_screen_columns();
    const std::int16_t rows = pc_screen_rows();
    for (std::int16_t row = 0; row < rows; ++row)
        for (std::int16_t column = 0; column < columns; ++column)
            mem_write_word(colour_video_segment, cell_offset_bytes(row, column), 0x0720);
    bios_set_cursor_position(emulated_active_page(), 0, 0);
}
