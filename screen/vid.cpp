// Video memory starts at B800h plus the page; the width is read from the BIOS
// data area on every call, and every offset is a 16-bit offset within the
// page's segment, so a run past the last column goes on at the next row and
// a run past the end of the page goes on into whatever memory follows.
#include "screen/vid.h"

#include "platform/pc.h"

namespace {

struct CellAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset_bytes = 0;
    std::uint16_t row_bytes = 0;
};

// Segment and offset of (page, row, column) on the screen as the BIOS describes it.
CellAddress cell_address(std::int16_t page, std::int16_t row, std::int16_t column) {
    const std::uint8_t width = mem_read_byte(bios_data_segment, bios_screen_columns);
    // A page is 4096 bytes (100h paragraphs), or 2048 (80h) on a 40-column screen.
    const std::uint16_t page_paragraphs = width == 40 ? 0x80 : 0x100;
    CellAddress address;
    address.segment = static_cast<std::uint16_t>(colour_video_segment + page * page_paragraphs);
    address.row_bytes = static_cast<std::uint16_t>(2 * width);
    address.offset_bytes = static_cast<std::uint16_t>(row * address.row_bytes + column * 2);
    return address;
}

}  // namespace

void vid_puts(std::int16_t page, std::int16_t row, std::int16_t column, const char* text) {
    const CellAddress address = cell_address(page, row, column);
    std::uint16_t offset_bytes = address.offset_bytes;
    for (; *text != 0; ++text, offset_bytes = static_cast<std::uint16_t>(offset_bytes + 2))
        mem_write_byte(address.segment, offset_bytes, static_cast<std::uint8_t>(*text));
}

void vid_fill(std::int16_t page, std::int16_t row, std::int16_t column, std::int16_t rows, std::int16_t columns,
              std::int16_t attribute, std::int16_t character) {
    const CellAddress address = cell_address(page, row, column);
    const std::uint16_t cell = static_cast<std::uint16_t>(((attribute & 0xFF) << 8) | (character & 0xFF));
    std::uint16_t row_start_bytes = address.offset_bytes;
    for (std::int16_t r = 0; r < rows; ++r) {
        std::uint16_t offset_bytes = row_start_bytes;
        for (std::int16_t c = 0; c < columns; ++c, offset_bytes = static_cast<std::uint16_t>(offset_bytes + 2))
            mem_write_word(address.segment, offset_bytes, cell);
        row_start_bytes = static_cast<std::uint16_t>(row_start_bytes + address.row_bytes);
    }
}

void vid_attr(std::int16_t page, std::int16_t row, std::int16_t column, std::int16_t rows, std::int16_t columns,
              std::int16_t attribute) {
    const CellAddress address = cell_address(page, row, column);
    std::uint16_t row_start_bytes = static_cast<std::uint16_t>(address.offset_bytes + 1);
    for (std::int16_t r = 0; r < rows; ++r) {
        std::uint16_t offset_bytes = row_start_bytes;
        for (std::int16_t c = 0; c < columns; ++c, offset_bytes = static_cast<std::uint16_t>(offset_bytes + 2))
            mem_write_byte(address.segment, offset_bytes, static_cast<std::uint8_t>(attribute));
        row_start_bytes = static_cast<std::uint16_t>(row_start_bytes + address.row_bytes);
    }
}

std::uint8_t vid_getc(std::int16_t page, std::int16_t row, std::int16_t column) {
    const CellAddress address = cell_address(page, row, column);
    return mem_read_byte(address.segment, address.offset_bytes);
}
