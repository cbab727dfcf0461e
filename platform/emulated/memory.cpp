// The emulated PC's memory and its state at power on: a colour VGA in 80x25
// text mode as the BIOS leaves it for a DOS program.
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/internal.h"

std::uint8_t pc_memory[pc_memory_bytes];

namespace {

bool powered_on_before = false;

}  // namespace

void pc_power_on() {
    // Static storage starts as zeros: the first power-on of the process
    // leaves it as it is, so that memory never written stays out of the
    // process's resident memory and costs nothing at the start.
    if (powered_on_before)
        for (std::uint8_t& byte : pc_memory) byte = 0;
    powered_on_before = true;
    // Equipment word: bits 5-4 = 10, initial video mode colour 80x25.
    mem_write_word(bios_data_segment, bios_equipment_word, 0x0020);
    mem_write_byte(bios_data_segment, bios_video_mode, 3);
    mem_write_word(bios_data_segment, bios_screen_columns, 80);
    mem_write_word(bios_data_segment, bios_page_size, 4096);
    mem_write_word(bios_data_segment, bios_page_offset, 0);
    for (std::uint16_t page = 0; page < 8; ++page)
        mem_write_word(bios_data_segment, static_cast<std::uint16_t>(bios_cursor_positions + 2 * page), 0);
    mem_write_word(bios_data_segment, bios_cursor_type, 0x0607);
    mem_write_byte(bios_data_segment, bios_active_page, 0);
    mem_write_word(bios_data_segment, bios_crtc_base, 0x3D4);
    mem_write_byte(bios_data_segment, bios_screen_rows_minus_one, 24);
    mem_write_word(bios_data_segment, bios_character_height, 16);
    // EGA information: non-zero (an EGA or later is present), bit 1 clear (colour display).
    mem_write_byte(bios_data_segment, bios_ega_information, 0x60);
    // Every cell of every page a space in light grey on black.
    for (std::uint16_t offset = 0; offset < 0x8000; offset = static_cast<std::uint16_t>(offset + 2))
        mem_write_word(colour_video_segment, offset, 0x0720);
    emulated_video_reset();
    emulated_console_reset();
    emulated_mouse_reset();
    emulated_streams_reset();
}

std::int16_t pc_screen_columns() {
    return mem_read_byte(bios_data_segment, bios_screen_columns);
}

std::int16_t pc_screen_rows() {
    return static_cast<std::int16_t>(mem_read_byte(bios_data_segment, bios_screen_rows_minus_one) + 1);
}

std::uint16_t emulated_cursor_position_word(std::uint8_t page) {
    return mem_read_word(bios_data_segment, static_cast<std::uint16_t>(bios_cursor_positions + 2 * (page & 7)));
}

void emulated_set_cursor_position_word(std::uint8_t page, std::uint16_t word) {
    mem_write_word(bios_data_segment, static_cast<std::uint16_t>(bios_cursor_positions + 2 * (page & 7)), word);
}

std::uint8_t emulated_active_page() {
    return mem_read_byte(bios_data_segment, bios_active_page);
}

void emulated_set_cursor_type_word(std::uint16_t word) {
    mem_write_word(bios_data_segment, bios_cursor_type, word);
}
