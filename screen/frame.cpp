// The frame drawer: attributes first, then the line characters one cell at a
// time as one-character texts, so that the attributes given first stay.
#include "screen/frame.h"

#include "screen/vid.h"

namespace {

// clang-format off
// Code page 866 line characters of a frame style.
struct FrameCharacters {
    // The initialisers below are positional, so the order of these fields must match the order of
    // characters in both tables.
    char horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};
constexpr FrameCharacters single_lines = {'\xC4', '\xB3', '\xDA', '\xBF', '\xC0', '\xD9'};  // ─ │ ┌ ┐ └ ┘
constexpr FrameCharacters double_lines = {'\xCD', '\xBA', '\xC9', '\xBB', '\xC8', '\xBC'};  // ═ ║ ╔ ╗ ╚ ╝
// clang-format on

void put_character(std::int16_t page, std::int16_t row, std::int16_t column, char character) {
    // vid_puts stops at the zero and writes character bytes only, so the cell's attribute
    // survives.
    const char text[2] = {character, 0};
    vid_puts(page, row, column, text);
}

}  // namespace

void vid_frame(std::int16_t page, std::int16_t style, std::int16_t top, std::int16_t left, std::int16_t row_span,
               std::int16_t column_span, std::int16_t attribute) {
    const FrameCharacters& lines = style == frame_single_lines ? single_lines : double_lines;
    // The spans are distances, not counts: top 2 with row_span 3 gives bottom 5, a frame four rows
    // high.
    const std::int16_t bottom = static_cast<std::int16_t>(top + row_span);
    const std::int16_t right = static_cast<std::int16_t>(left + column_span);

    vid_attr(page, top, left, row_span, 1, attribute);
    vid_attr(page, top, left, 1, column_span, attribute);
    // The other three runs stop one cell short of bottom or right; the extra column here covers
    // the bottom right corner, which none of them reaches.
    vid_attr(page, bottom, left, 1, static_cast<std::int16_t>(column_span + 1), attribute);
    vid_attr(page, top, right, row_span, 1, attribute);

    // Corners are left out; a column_span of 1 draws no horizontal characters at all.
    for (std::int16_t column = static_cast<std::int16_t>(left + 1); column < right; ++column) {
        put_character(page, top, column, lines.horizontal);
        put_character(page, bottom, column, lines.horizontal);
    }
    for (std::int16_t row = static_cast<std::int16_t>(top + 1); row < bottom; ++row) {
        put_character(page, row, left, lines.vertical);
        put_character(page, row, right, lines.vertical);
    }
    // With a row_span of 0 both rows coincide, and the bottom corners, written last, replace the
    // top ones.
    put_character(page, top, left, lines.top_left);
    put_character(page, top, right, lines.top_right);
    put_character(page, bottom, left, lines.bottom_left);
    put_character(page, bottom, right, lines.bottom_right);
}
