// The emulated CRT controller (a 6845-compatible register file behind the
// index and data ports at 3D4h/3D5h, mirrored at 3B4h/3B5h) and the two BIOS
// video services the system calls, interrupt 10h functions 01h and 02h.
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/internal.h"

namespace {

constexpr std::uint8_t crtc_register_count = 25;
constexpr std::uint8_t crtc_cursor_start = 10;  // bit 5: cursor off
constexpr std::uint8_t crtc_cursor_end = 11;
constexpr std::uint8_t crtc_start_address_high = 12;
constexpr std::uint8_t crtc_start_address_low = 13;
constexpr std::uint8_t crtc_cursor_location_high = 14;
constexpr std::uint8_t crtc_cursor_location_low = 15;

struct Crtc {
    std::uint8_t index = 0;
    std::uint8_t registers[crtc_register_count] = {};
};
Crtc crtc;

PcPortWrite port_log[pc_port_log_capacity];
std::size_t port_log_count = 0;  // total writes since the last clear

// The BIOS keeps the CRT controller's cursor location in step with the
// active page's cursor position.
void update_cursor_location() {
    const std::uint8_t page = emulated_active_page();
    const std::uint16_t position = emulated_cursor_position_word(page);
    const std::uint16_t page_start_cells = static_cast<std::uint16_t>(page * 2048);
    const std::uint16_t location =
        static_cast<std::uint16_t>(page_start_cells + (position >> 8) * pc_screen_columns() + (position & 0xFF));
    crtc.registers[crtc_cursor_location_high] = static_cast<std::uint8_t>(location >> 8);
    crtc.registers[crtc_cursor_location_low] = static_cast<std::uint8_t>(location & 0xFF);
}

}  // namespace

void emulated_video_reset() {
    crtc = Crtc{};
    crtc.registers[crtc_cursor_start] = 6;
    crtc.registers[crtc_cursor_end] = 7;
    port_log_count = 0;
    update_cursor_location();
}

void port_write_byte(std::uint16_t port, std::uint8_t value) {
    port_log[port_log_count % pc_port_log_capacity] = PcPortWrite{port, value};
    ++port_log_count;
    switch (port) {
        case 0x3D4:  // CRTC index register (colour)
        case 0x3B4:  // CRTC index register (monochrome)
            crtc.index = value;
            break;
        case 0x3D5:  // CRTC data register
        case 0x3B5:
            if (crtc.index < crtc_register_count) crtc.registers[crtc.index] = value;
            break;
        default:  // nothing else is wired up
            break;
    }
}

std::size_t pc_port_log(PcPortWrite* writes, std::size_t capacity) {
    const std::size_t kept = port_log_count < pc_port_log_capacity ? port_log_count : pc_port_log_capacity;
    const std::size_t count = kept < capacity ? kept : capacity;
    const std::size_t first = port_log_count - kept;
    for (std::size_t i = 0; i < count; ++i) writes[i] = port_log[(first + i) % pc_port_log_capacity];
    return count;
}

void pc_port_log_clear() {
    port_log_count = 0;
}

std::uint16_t pc_display_start_cells() {
    return static_cast<std::uint16_t>((crtc.registers[crtc_start_address_high] << 8) |
                                      crtc.registers[crtc_start_address_low]);
}

// INT 10h AH=01h, Set Cursor Type.
void bios_set_cursor_type(std::uint8_t first_line, std::uint8_t last_line) {
    emulated_set_cursor_type_word(static_cast<std::uint16_t>((first_line << 8) | last_line));
    crtc.registers[crtc_cursor_start] = first_line;
    crtc.registers[crtc_cursor_end] = last_line;
}

// INT 10h AH=02h, Set Cursor Position.
void bios_set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    emulated_set_cursor_position_word(page, static_cast<std::uint16_t>((row << 8) | column));
    if ((page & 7) == emulated_active_page()) update_cursor_location();
}

PcCursor pc_cursor() {
    PcCursor cursor;
    cursor.first_line = crtc.registers[crtc_cursor_start];
    cursor.last_line = crtc.registers[crtc_cursor_end];
    // A VGA shows no cursor when the start line is past the end line or when
    // bit 5 of the start register (cursor off) is set: 9,0 and 7,0 hide it.
    cursor.visible = (cursor.first_line & 0x20) == 0 && (cursor.first_line & 0x1F) <= (cursor.last_line & 0x1F);
    const std::uint16_t location = static_cast<std::uint16_t>(
        ((crtc.registers[crtc_cursor_location_high] << 8) | crtc.registers[crtc_cursor_location_low]) -
        pc_display_start_cells());
    const std::int16_t columns = pc_screen_columns() > 0 ? pc_screen_columns() : 80;
    cursor.row = static_cast<std::int16_t>(location / columns);
    cursor.column = static_cast<std::int16_t>(location % columns);
    return cursor;
}
