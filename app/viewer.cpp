// The characteristics viewer: the text of a planet box's planet in the
// window of rows 13 to 22, scrolled by one line and by ten, and the reports of
// F9 and F10. The frame, its title and the colours are the form's; the viewer
// writes characters only, into the window's ten rows and onto the status
// line. Nothing of a viewing outlives the call but what the window shows.
#include "app/viewer.h"
#include "screen/key_codes.h"

#include "app/layout.h"
#include "app/report.h"
#include "app/status.h"
#include "numerology/texts.h"
#include "platform/cp866.h"
#include "platform/pc.h"
#include "screen/keys.h"
#include "screen/vid.h"

namespace {

constexpr auto viewer_hint = cp866<66>(" Стpелки-пpосмотp текста, F9-печать на пpинтеp, F10-печать в файл ");
constexpr auto empty_row = cp866<72>("                                                                        ");

constexpr std::int16_t page_lines = 10;  // PgUp and PgDn

// What a box with no planet answers: no key, so the form reads one itself.
constexpr std::uint8_t no_planet_key = 0;

// Writes the lines of the text from offset on into the window's rows, and
// blanks every row below the last line; all ten rows, every time.
void draw_window(PlanetIndex planet, std::int16_t offset) {
    const std::int16_t first = text_first[planet];
    const std::int16_t count = text_count[planet];
    std::int16_t row = 0;
    for (; row < text_window_rows && offset + row < count; ++row)
        vid_puts(0, static_cast<std::int16_t>(text_window_first_row + row), text_line_column,
                 text_lines[first + offset + row].c_str());
    for (; row < text_window_rows; ++row)
        vid_puts(0, static_cast<std::int16_t>(text_window_first_row + row), text_window_column, empty_row.c_str());
}

// The hint, over the prompt of the printer or the warning of a report.
void show_hint() {
    vid_puts(0, status_row, status_column, viewer_hint.c_str());
}

// A report's warning coloured the status line; the key after it gives the
// line back the form's colour, before the prompt or the hint is written.
void end_warning() {
    vid_attr(0, status_row, status_column, 1, status_width, status_hint_attribute);
}

}  // namespace

// The scan code of an extended key either moves the window, leaves the
// viewer at once (the form acts on it), or sends a report; a character does
// nothing but the redraw, and Esc ends the viewing after it. Esc is the
// character 27 only, as everywhere in the form.
std::uint8_t show_planet(std::int16_t& header_printed, PlanetNumber number, const char* heading) {
    if (number <= 0) return no_planet_key;
    const PlanetIndex planet = planet_index(number);
    const std::int16_t last_offset = static_cast<std::int16_t>(text_count[planet] - 1);
    std::int16_t offset = 0;
    draw_window(planet, offset);
    // A report's warning stays on the status line until the next key; the
    // hint comes back after that key.
    bool warning_shown = false;
    for (;;) {
        if (!warning_shown) show_hint();
        std::uint8_t key = get_key();
        if (warning_shown) end_warning();
        warning_shown = false;
        if (key == 0) {
            // The scan code is no key byte of its own: an extended key whose
            // scan code is 27 (Alt+]) is not Esc and does not end the viewing.
            const std::uint8_t scan = console_read_key();
            switch (scan) {
                case scan_up:
                    if (offset == 0) return scan_up;
                    --offset;
                    break;
                case scan_down:
                    if (offset >= last_offset) return scan_down;
                    ++offset;
                    break;
                case scan_page_up:
                    offset = static_cast<std::int16_t>(offset > page_lines ? offset - page_lines : 0);
                    break;
                case scan_page_down:
                    if (offset + page_lines <= last_offset) offset = static_cast<std::int16_t>(offset + page_lines);
                    break;
                case scan_left:
                case scan_right:
                case scan_extended_13: return scan;
                case scan_f9:
                    key = print_report(header_printed, planet, heading);
                    warning_shown = report_warning_shown();
                    break;
                case scan_f10:
                    file_report(header_printed, planet, heading);
                    warning_shown = report_warning_shown();
                    break;
                default: break;
            }
        }
        draw_window(planet, offset);
        if (key == key_escape) return key_escape;
    }
}
