// GOR.EXE: the system on the real machine, from the start-up code's call to
// the exit status, which is what closing the report file answered (0, or -1
// seen by DOS as 255).
//
// Around the system's own start and end, what a DOS program owes the
// machine it was started on:
// - a monochrome display cannot show the colour text screen the program
//   writes into (B800h): it is refused with a line, as the start-up code
//   refuses a processor, before anything is touched;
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

namespace {

constexpr std::uint16_t standard_output = 1;
constexpr std::uint16_t bios_video_mode = 0x0049;
constexpr std::uint8_t monochrome_text_mode = 7;
constexpr std::uint8_t equipment_monochrome = 3;  // bits 5-4 of the equipment word

void say(const char* line) {
    std::uint16_t length = 0;
    while (line[length] != 0) ++length;
    dos_write(standard_output, line, length);
}

bool monochrome_display() {
    if (mem_read_byte(bios_data_segment, bios_video_mode) == monochrome_text_mode) return true;
    return ((mem_read_byte(bios_data_segment, bios_equipment_word) >> 4) & 3) == equipment_monochrome;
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
    const int status = run_program() & 0xFF;
    bios_set_cursor_type(found.first_line, found.last_line);
    say_after_the_end();
    return status;
}
