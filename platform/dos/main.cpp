// GOR.EXE: the system on the real machine, from the start-up code's call to
// the exit status, which is what closing the report file answered (0, or -1
// seen by DOS as 255).
//
// Around the system's own start and end, what a DOS program owes the
// machine it was started on:
// - a monochrome display cannot show the colour text screen the program
//   writes into (B800h): it is refused with a line, as the start-up code
//   refuses a processor, before anything is touched;
// - the system draws into the 80x25 colour text mode and sets no mode of its
//   own; a program before it may have left another (40 columns, 43 or 50
//   rows, a game's graphics mode 13h, where B800h is not shown at all): the
//   display is then put in mode 3 for the run, and the mode found, with its
//   row count, is given back at the end;
// - the system's end leaves the cursor shape 7,0, which hides the cursor on
//   an EGA or a VGA: the shape found at the start is given back, so that the
//   DOS prompt has its cursor;
// - a report that did not reach the printer, when the user never saw the
//   warning (the prompt was answered with Esc, which ends the program at
//   once), and the reports that never reached GOR.REP (the disk stayed
//   full) are said in a line each after the end, in Russian.
#include "app/program.h"
#include "platform/cp866.h"
#include "platform/dos/dos.h"
#include "platform/pc.h"
#include "screen/display.h"

namespace {

constexpr std::uint16_t standard_output = 1;
constexpr std::uint8_t monochrome_text_mode = 7;
constexpr std::uint8_t colour_text_mode = 3;
constexpr std::uint8_t grey_text_mode = 2;  // mode 3 with the colour burst off (MODE BW80)
constexpr std::uint8_t last_text_mode = 3;  // modes 0 to 3 are the colour adapter's text modes

void say(const char* line) {
    std::uint16_t length = 0;
    while (line[length] != 0) ++length;
    dos_write(standard_output, line, length);
}

bool monochrome_display() {
    return mem_read_byte(bios_data_segment, bios_video_mode) == monochrome_text_mode || vid_monochrome_display();
}

// The video mode as the BIOS data area has it: the mode number, and for a
// text mode its rows and the scan lines of the font that gives them.
struct VideoMode {
    std::uint8_t mode = colour_text_mode;
    std::uint8_t last_row = 24;
    std::uint8_t character_height = 16;
};

VideoMode video_mode_now() {
    return {mem_read_byte(bios_data_segment, bios_video_mode), dos_screen_last_row(),
            mem_read_byte(bios_data_segment, bios_character_height)};
}

bool colour_text_80x25(const VideoMode& found) {
    return (found.mode == colour_text_mode || found.mode == grey_text_mode) &&
           mem_read_word(bios_data_segment, bios_screen_columns) == 80 && found.last_row == 24;
}

// INT 10h AH=00h, Set Video Mode: the screen cleared, 25 rows of the mode's
// own font.
void set_video_mode(std::uint8_t mode) {
    DosRegisters registers;
    registers.ax = mode;
    dos_interrupt<dos_video_interrupt>(registers);
}

// Gives back a mode found at the start. The mode number alone gives a text
// mode 25 rows: the 43 or 50 rows of the 8-line font (or the 28 of the
// 14-line one on a VGA) come back with that ROM font, INT 10h AX=1112h
// (1111h, 1114h for the 16-line one) with BL=0, EGA and later.
void give_back_video_mode(const VideoMode& found) {
    set_video_mode(found.mode);
    if (found.mode > last_text_mode || dos_screen_last_row() == found.last_row) return;
    DosRegisters registers;
    switch (found.character_height) {
        case 8: registers.ax = 0x1112; break;
        case 14: registers.ax = 0x1111; break;
        case 16: registers.ax = 0x1114; break;
        default: return;
    }
    dos_interrupt<dos_video_interrupt>(registers);
}

struct CursorShape {
    std::uint8_t first_line = 6;
    std::uint8_t last_line = 7;
};

// INT 10h AH=03h, Get Cursor Position and Size: CH, CL the shape.
CursorShape cursor_shape_now() {
    DosRegisters registers;
    registers.ax = 0x0300;
    dos_interrupt<dos_video_interrupt>(registers);
    return {static_cast<std::uint8_t>(registers.cx >> 8), static_cast<std::uint8_t>(registers.cx & 0xFF)};
}

// What the user could not see before the screen was cleared, in code page
// 866 as the console shows it: a print that failed, the reports that never
// reached GOR.REP.
void say_after_the_end() {
    if (const char* why = dos_print_failure_unseen()) {
        say(CP866("Последний отчет не напечатан: ").c_str());
        say(why);
        say(".\r\n");
    }
    if (const std::uint16_t lost = dos_reports_lost(); lost != 0) {
        char digits[6] = {};
        int at = 5;
        for (std::uint16_t left = lost; left != 0; left = static_cast<std::uint16_t>(left / 10))
            digits[--at] = static_cast<char>('0' + left % 10);
        say(CP866("Отчетов, не записанных в GOR.REP: ").c_str());
        say(digits + at);
        say(".\r\n");
    }
}

}  // namespace

extern "C" int dos_main() {
    if (monochrome_display()) {
        say("This program needs a colour text display.\r\n");
        return 1;
    }
    const CursorShape found = cursor_shape_now();
    const VideoMode found_mode = video_mode_now();
    const bool mode_set = !colour_text_80x25(found_mode);
    if (mode_set) set_video_mode(colour_text_mode);
    const int status = run_program() & 0xFF;
    if (mode_set) give_back_video_mode(found_mode);
    bios_set_cursor_type(found.first_line, found.last_line);
    say_after_the_end();
    return status;
}
