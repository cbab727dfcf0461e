// Cursor and display page. The cursor goes through the BIOS video services;
// the display start is programmed on the CRT controller directly, at 3D4h,
// or 3B4h when the adapter drives a monochrome display.
#include "screen/display.h"

#include "platform/pc.h"

namespace {

constexpr std::uint16_t crtc_colour_index_port = 0x3D4;
constexpr std::uint16_t crtc_mono_index_port = 0x3B4;
constexpr std::uint8_t crtc_start_address_high = 12;
constexpr std::uint8_t crtc_start_address_low = 13;

}  // namespace

void vid_cursor(std::int16_t page, std::int16_t row, std::int16_t column) {
    bios_set_cursor_position(static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(row),
                             static_cast<std::uint8_t>(column));
}

void vid_cursor_shape(std::int16_t first_line, std::int16_t last_line) {
    bios_set_cursor_type(static_cast<std::uint8_t>(first_line), static_cast<std::uint8_t>(last_line));
}

std::uint8_t vid_adapter() {
    if (mem_read_byte(bios_data_segment, bios_ega_information) != 0) return adapter_ega;
    // Bits 5-4 of the equipment word: the initial video mode the BIOS found.
    switch ((mem_read_byte(bios_data_segment, bios_equipment_word) >> 4) & 3) {
        case 3: return adapter_mono_80;
        case 2: return adapter_colour_80;
        case 1: return adapter_colour_40;
        default: return adapter_unknown;
    }
}

bool vid_monochrome_display() {
    const std::uint8_t adapter = vid_adapter();
    // Bit 1 of the EGA information byte: the adapter drives a monochrome display.
    if (adapter == adapter_ega) return (mem_read_byte(bios_data_segment, bios_ega_information) & 2) != 0;
    return adapter == adapter_mono_80;
}

void vid_set_page(std::int16_t page) {
    const std::uint16_t index_port = vid_monochrome_display() ? crtc_mono_index_port : crtc_colour_index_port;

    mem_write_word(bios_data_segment, bios_page_offset, 0);
    std::uint16_t start_cells = 0;
    if (page != 0) {
        // The BIOS word counts bytes, the CRT controller's start address cells.
        const std::uint8_t width = mem_read_byte(bios_data_segment, bios_screen_columns);
        const std::uint16_t start_bytes = static_cast<std::uint16_t>(page * (width == 40 ? 2048 : 4096));
        mem_write_word(bios_data_segment, bios_page_offset, start_bytes);
        start_cells = static_cast<std::uint16_t>(start_bytes / 2);
    }
    const std::uint16_t data_port = static_cast<std::uint16_t>(index_port + 1);
    port_write_byte(index_port, crtc_start_address_low);
    port_write_byte(data_port, static_cast<std::uint8_t>(start_cells & 0xFF));
    port_write_byte(index_port, crtc_start_address_high);
    port_write_byte(data_port, static_cast<std::uint8_t>(start_cells >> 8));
}
