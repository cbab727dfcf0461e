// The real PC behind the seam: the CRT controller's ports, the BIOS video
// services (interrupt 10h), the mouse driver (interrupt 33h) and the DOS
// console (interrupt 21h) with the one-key push-back slot of our own, its
// characters read as the system writes them (р as p, ё as "/"). The
// console is standard input: the keyboard, or what the shell redirected it
// to until that ends.
//
// The mouse driver is called only when interrupt 33h points at one: DOS
// leaves the vector null, or at an IRET, when no driver is loaded, and
// calling through it then would jump into nowhere.
#include "platform/cp866.h"
#include "platform/dos/dos.h"
#include "platform/pc.h"
#include "platform/push_back_slot.h"

namespace {

constexpr std::uint8_t iret_opcode = 0xCF;
constexpr std::uint16_t mouse_vector_offset = 0x33 * 4;  // in segment 0

constexpr std::uint8_t clear_attribute = 0x07;  // light grey on black

PushBackSlot push_back_slot;
bool scan_code_follows = false;  // DOS's last read gave the 0 of an extended key

constexpr std::uint16_t standard_input = 0;
constexpr long device_bit = 0x80;  // of a handle's device information word
constexpr long console_input_bit = 0x01;
constexpr long nul_bit = 0x04;
constexpr char console_device_name[] = "CON";

bool reading_the_console = false;  // handle 0 known to be the console

std::uint16_t high_low(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>((high << 8) | low);
}

// Whether interrupt 33h leads to a mouse driver.
bool mouse_driver_present() {
    const std::uint16_t offset = mem_read_word(0, mouse_vector_offset);
    const std::uint16_t segment = mem_read_word(0, mouse_vector_offset + 2);
    if (offset == 0 && segment == 0) return false;
    return mem_read_byte(segment, offset) != iret_opcode;
}

DosRegisters mouse_call(std::uint16_t function, std::uint16_t bx = 0) {
    DosRegisters registers;
    registers.ax = function;
    registers.bx = bx;
    dos_interrupt<dos_mouse_interrupt>(registers);
    return registers;
}

}  // namespace

// ---- I/O ports -------------------------------------------------------------

void port_write_byte(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

// ---- BIOS video, interrupt 10h ---------------------------------------------

// INT 10h AH=01h, Set Cursor Type.
void bios_set_cursor_type(std::uint8_t first_line, std::uint8_t last_line) {
    DosRegisters registers;
    registers.ax = 0x0100;
    registers.cx = high_low(first_line, last_line);
    dos_interrupt<dos_video_interrupt>(registers);
}

// INT 10h AH=02h, Set Cursor Position.
void bios_set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    DosRegisters registers;
    registers.ax = 0x0200;
    registers.bx = high_low(page, 0);
    registers.dx = high_low(row, column);
    dos_interrupt<dos_video_interrupt>(registers);
}

// The row count is kept by EGA and later BIOSes; before them a text screen
// has 25 rows, and the byte is 0.
std::uint8_t dos_screen_last_row() {
    const std::uint8_t last_row = mem_read_byte(bios_data_segment, bios_screen_rows_minus_one);
    return last_row != 0 ? last_row : 24;
}

// ---- Mouse driver, interrupt 33h -------------------------------------------

// INT 33h AX=0000h, Reset Driver and Read Status: AX=FFFFh when installed.
// DOSBox's reset clears the motion counters but not the button presses, so
// the click that gave DOSBox the mouse at the title would come as Enter in
// the form: the presses made before the reset are read once and dropped.
std::uint16_t mouse_reset() {
    if (!mouse_driver_present()) return 0;
    const std::uint16_t answer = mouse_call(0x0000).ax;
    if (answer == 0xFFFF) mouse_call(0x0005, 0);
    return answer;
}

// INT 33h AX=0002h, Hide Mouse Cursor.
void mouse_hide_cursor() {
    if (mouse_driver_present()) mouse_call(0x0002);
}

// INT 33h AX=000Bh, Read Motion Counters: CX horizontal, DX vertical.
void mouse_read_motion(std::int16_t& horizontal, std::int16_t& vertical) {
    horizontal = 0;
    vertical = 0;
    if (!mouse_driver_present()) return;
    const DosRegisters registers = mouse_call(0x000B);
    horizontal = static_cast<std::int16_t>(registers.cx);
    vertical = static_cast<std::int16_t>(registers.dx);
}

// INT 33h AX=0005h, Get Button Press Information: BX the count of presses.
std::uint16_t mouse_button_presses(std::uint16_t button) {
    if (!mouse_driver_present()) return 0;
    return mouse_call(0x0005, button).bx;
}

// ---- DOS console, interrupt 21h --------------------------------------------

namespace {

// INT 21h AX=4406h, IOCTL Get Input Status: on a file AL=00h once its
// pointer is at the end.
bool file_input_ended(std::uint16_t handle) {
    DosRegisters registers;
    registers.ax = 0x4406;
    registers.bx = handle;
    if (dos_interrupt<dos_function_interrupt>(registers)) return false;
    return (registers.ax & 0xFF) == 0;
}

// Standard input redirected (GOR.EXE < KEYS.TXT) that has ended must not be
// read again: DOS would give the file's last byte, or NUL's zeros, for ever,
// keys that nobody typed. Handle 0 is then made the console's (CON opened,
// function 46h), so that the keyboard is read from there on.
void keyboard_once_redirected_input_ends() {
    if (reading_the_console) return;
    const long information = dos_device_information(standard_input);
    if (information < 0) return;
    if ((information & device_bit) != 0) {
        reading_the_console = (information & console_input_bit) != 0;
        if ((information & nul_bit) == 0) return;
    } else if (!file_input_ended(standard_input)) {
        return;
    }
    const int console = dos_open_for_reading(console_device_name);
    if (console < 0) return;
    reading_the_console = dos_force_duplicate(static_cast<std::uint16_t>(console), standard_input);
    dos_close(static_cast<std::uint16_t>(console));
}

}  // namespace

// INT 21h AH=0Bh, Check Standard Input Status: AL=FFh when a key waits.
// The program waits for a key with whatever the status line shows.
bool console_key_waiting() {
    dos_print_failure_seen();
    keyboard_once_redirected_input_ends();
    DosRegisters registers;
    registers.ax = 0x0B00;
    dos_interrupt<dos_function_interrupt>(registers);
    return (registers.ax & 0xFF) != 0;
}

// The push-back slot, else INT 21h AH=07h, Direct Character Input Without
// Echo. A character comes as the system writes it (a Russian keyboard driver
// gives E0h for р and F1h for ё: the Latin p and "/"); the read after a 0 is
// an extended key's scan code, which stays as DOS gave it.
std::uint8_t console_read_key() {
    if (std::uint8_t pushed = 0; push_back_slot.take(pushed)) return pushed;
    dos_print_failure_seen();
    keyboard_once_redirected_input_ends();
    DosRegisters registers;
    registers.ax = 0x0700;
    dos_interrupt<dos_function_interrupt>(registers);
    const auto read = static_cast<std::uint8_t>(registers.ax & 0xFF);
    const bool scan_code = scan_code_follows;
    scan_code_follows = !scan_code && read == 0;
    return scan_code ? read : cp866_as_written(read);
}

bool console_push_key(std::int16_t key) {
    return push_back_slot.push(key);
}

// INT 21h AH=02h, Character Output: DOS hands it to the BIOS teletype, which
// keeps the cell's attribute and moves the cursor on.
void console_write_char(std::uint8_t character) {
    DosRegisters registers;
    registers.ax = 0x0200;
    registers.dx = character;
    dos_interrupt<dos_function_interrupt>(registers);
}

// INT 10h AH=06h with AL=0 blanks the whole window, rows and columns as the
// BIOS data area gives them, in light grey on black; AH=02h then homes the
// cursor of the active page.
void console_clear_screen() {
    const std::uint8_t last_row = dos_screen_last_row();
    const std::uint8_t last_column =
        static_cast<std::uint8_t>(mem_read_byte(bios_data_segment, bios_screen_columns) - 1);
    DosRegisters registers;
    registers.ax = 0x0600;
    registers.bx = high_low(clear_attribute, 0);
    registers.dx = high_low(last_row, last_column);
    dos_interrupt<dos_video_interrupt>(registers);
    bios_set_cursor_position(mem_read_byte(bios_data_segment, bios_active_page), 0, 0);
}
