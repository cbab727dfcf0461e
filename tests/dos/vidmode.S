/* VIDMODE.COM: leaves the display in a video mode, as a program run before
   GOR.EXE may leave it.

     VIDMODE 13      mode 13h (interrupt 10h function 00h)
     VIDMODE 3 12    mode 3, then interrupt 10h function 11h with AL=12h,
                     BL=0: the ROM's 8-line font, 50 rows on a VGA

   The numbers are hex. Only 8086 instructions are used; the program is
   assembled as a .COM. */

    .code16
    .section .text
    .globl _start
_start:
    mov $0x81, %si
    call skip_spaces
    call read_hex
    jc done
    push %si
    xor %ah, %ah                        /* AL the mode */
    int $0x10
    pop %si
    call skip_spaces
    call read_hex
    jc done
    mov $0x11, %ah                      /* AL the font function */
    xor %bl, %bl
    int $0x10
done:
    mov $0x4C00, %ax
    int $0x21

#include "tests/dos/command_line.inc"
