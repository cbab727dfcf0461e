// What the parts of the DOS platform share, and what the DOS test programs
// use of the machine beyond the seam: software interrupts with their
// registers, port input, and DOS file handles.
//
// A software interrupt goes through one out-of-line function per interrupt
// number. BP is saved around the INT since some BIOSes change it, and the
// direction flag is cleared after it, since g++ assumes it clear for its
// string instructions. DS and ES stay what they are: DS:DX buffers for DOS
// are data pointers of the program as they stand.
#pragma once

#include <cstdint>

struct DosRegisters {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
};

// INT number with the registers in and out; true when the carry flag came back set.
template <std::uint8_t Number>
[[gnu::noinline]] bool dos_interrupt(DosRegisters& registers) {
    bool carry = false;
    asm volatile(
        "pushl %%ebp\n\t"
        "int %[number]\n\t"
        "popl %%ebp\n\t"
        "cld"
        : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx), "+S"(registers.si),
          "+D"(registers.di), "=@ccc"(carry)
        : [number] "i"(Number)
        : "memory");
    return carry;
}

inline constexpr std::uint8_t dos_video_interrupt = 0x10;
inline constexpr std::uint8_t dos_keyboard_interrupt = 0x16;
inline constexpr std::uint8_t dos_function_interrupt = 0x21;
inline constexpr std::uint8_t dos_mouse_interrupt = 0x33;

// IN from a port.
inline std::uint8_t dos_port_read_byte(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

// An offset in DS as the 16-bit register value DOS takes.
inline std::uint16_t dos_offset(const void* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// The last row of the text screen (24 on a screen of 25 rows), from the BIOS
// data area.
std::uint8_t dos_screen_last_row();

// ---- DOS file handles (interrupt 21h) --------------------------------------
inline constexpr std::uint16_t dos_printer_handle = 4;  // stdprn, open from the start

// Function 3Ch, create or truncate a file; -1 when DOS refuses.
int dos_create(const char* name);
// Function 3Dh, open an existing file for reading; -1 when DOS refuses.
int dos_open_for_reading(const char* name);
// Function 40h: true only when DOS took every byte (a short count is a full
// disk). No bytes end the file at its pointer.
bool dos_write(std::uint16_t handle, const void* bytes, std::uint16_t count);
// Function 42h, move the file pointer to offset from the start, the
// current position or the end; the new position, or -1.
inline constexpr std::uint8_t dos_seek_from_start = 0;
inline constexpr std::uint8_t dos_seek_from_end = 2;
long dos_seek(std::uint16_t handle, std::uint8_t origin, std::uint32_t offset);
// Function 3Fh: the count of bytes read, or -1.
int dos_read(std::uint16_t handle, void* bytes, std::uint16_t count);
// Function 3Eh.
bool dos_close(std::uint16_t handle);
// Function 41h, delete a file.
bool dos_delete(const char* name);
// Function 56h, rename a file; fails when the new name exists.
bool dos_rename(const char* from, const char* to);
// Function 4400h, the device information word of a handle (bit 7 a device,
// then bit 0 console input, 1 console output, 2 NUL), or -1 for a handle
// that is not open.
long dos_device_information(std::uint16_t handle);
// Function 45h, a second handle for what a handle refers to; -1 on failure.
int dos_duplicate(std::uint16_t handle);
// Function 46h, make a handle refer to what another one does.
bool dos_force_duplicate(std::uint16_t handle, std::uint16_t onto);

// ---- The printer's failures that the user has not seen ---------------------
// A report that did not reach the printer leaves its warning on the status
// line; the warning is seen once the program waits for a key with it there.
// A print answered with Esc ends the program at once, and the end clears
// the screen: main.cpp then says it after the end.
// Why the failed report was not printed, as the end of a sentence in code
// page 866, or null
// when no failure waits to be told.
const char* dos_print_failure_unseen();
// Called by the console each time the program waits for a key.
void dos_print_failure_seen();
// How many reports never reached a report file, counted at its close: said
// after the end too.
std::uint16_t dos_reports_lost();

// The program's entry, called by the start-up code with DS = ES = SS set up,
// the BSS cleared and the FPU initialised; its result is the exit status.
extern "C" int dos_main();
