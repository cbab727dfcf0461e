/* KEYRUN.COM: runs a DOS program with keys waiting for it, and records
   what the program showed each time it read a key.

     KEYRUN PROGRAM.EXE 2D78 011B ...
     KEYRUN /F N PROGRAM.EXE 2D78 011B ...

   Each hex word after the program's name is one key as the BIOS keeps it
   (scan code high, character low); the keys go into the BIOS keyboard
   buffer (interrupt 16h function 05h, at most 15 of them) before the program
   starts. While the program runs, interrupt 21h is hooked: each call of
   function 07h (read a key without echo) first takes a snapshot, then goes
   on to DOS. A snapshot is 4096 bytes: the 4000 bytes of page 0 of the
   colour text screen (B800:0000), then the BIOS words of the cursor type
   (0040:0060), the cursor position of page 0 (0040:0050) and the page offset
   (0040:004E), then the video mode: its number (0040:0049) in the low byte
   and the last row (0040:0084) in the high byte of one word, the columns
   (0040:004A) in the next. Past the seventh key read, the seventh snapshot is taken
   again each time, so that it shows the screen at the latest key read. One
   more snapshot is taken when the program has ended.

   With /F N (N in hex), the current drive is filled before the program
   starts: FILL.BIN takes 512-byte writes until DOS takes less. At the Nth
   call of function 07h (counted from 1) FILL.BIN is deleted before the
   read goes on, so that the disk has room again from there.

   C:\KEYRUN.OUT gets a 16-byte header, then the snapshots:
     0  "KR"
     2  0 when the program ran, else the EXEC error code
     4  the exit code and termination type (interrupt 21h function 4Dh)
     6  the count of keys the BIOS took
     8  the count of snapshots, the final one included
     10 the BIOS word of the cursor type (0040:0060) before the program ran
     12 the video mode before the program ran, the two words as in a snapshot
   Only 8086 instructions are used; the program is assembled as a .COM. */

    .code16
    .set snapshot_bytes, 4096
    .set snapshot_slots, 7              /* while the program runs; one more at its end */

    .section .text
    .globl _start
_start:
    /* Keep one 64 KB segment (the .COM's own) and give DOS the rest. */
    mov $0x1000, %bx
    mov $0x4A, %ah
    int $0x21
    mov $0xFFFE, %sp

    /* /F N, then the program's name. */
    mov $0x81, %si
    call skip_spaces
    cmpb $'/', (%si)
    jne program_named
    add $2, %si
    call skip_spaces
    call read_hex
    mov %ax, delete_at
    call skip_spaces
program_named:
    mov $program_name, %di
copy_name:
    lodsb
    cmp $' ', %al
    jbe name_done
    stosb
    jmp copy_name
name_done:
    dec %si
    movb $0, (%di)

    /* The keys: hex words, one after another. */
next_key:
    call skip_spaces
    call read_hex
    jc keys_done
    mov %ax, %cx
    mov $0x05, %ah
    int $0x16
    test %al, %al
    jnz next_key                        /* buffer full: the key is not counted */
    incw keys_taken
    jmp next_key
keys_done:

    /* /F: fill the current drive. */
    cmpw $0, delete_at
    je filled
    mov $filler_name, %dx
    xor %cx, %cx
    mov $0x3C, %ah
    int $0x21
    jc filled
    mov %ax, %bx
fill_more:
    mov $snapshots, %dx
    mov $512, %cx
    mov $0x40, %ah
    int $0x21
    jc fill_done
    cmp $512, %ax
    je fill_more
fill_done:
    mov $0x3E, %ah
    int $0x21
filled:

    /* Hook interrupt 21h. */
    mov $0x3521, %ax
    int $0x21
    mov %bx, old_21
    mov %es, old_21 + 2
    mov $dos_hook, %dx
    mov $0x2521, %ax
    int $0x21

    /* The cursor shape and the video mode as the program finds them. */
    push %ds
    pop %es
    cld
    mov $header_video_mode, %di
    push %ds
    mov $0x40, %ax
    mov %ax, %ds
    call video_mode_words
    mov 0x60, %ax
    pop %ds
    mov %ax, header_cursor

    /* Run the program: the parent's environment, an empty command tail. */
    mov %cs, %ax
    mov %ax, exec_tail + 2
    mov %ax, exec_fcb1 + 2
    mov %ax, exec_fcb2 + 2
    push %ds
    pop %es
    mov $exec_block, %bx
    mov $program_name, %dx
    mov %sp, saved_sp
    mov $0x4B00, %ax
    int $0x21
    cli
    mov %cs, %bx
    mov %bx, %ss
    mov %cs:saved_sp, %sp
    sti
    mov %bx, %ds
    mov %bx, %es
    jc exec_failed
    movw $0, exec_error
    mov $0x4D, %ah
    int $0x21
    mov %ax, exit_code
    jmp program_ended
exec_failed:
    mov %ax, exec_error
program_ended:
    /* Unhook, and take the screen as the program left it. */
    push %ds
    lds old_21, %dx
    mov $0x2521, %ax
    int $0x21
    pop %ds
    movw $snapshot_slots + 1, slot_limit
    call take_snapshot

    /* KEYRUN.OUT: the header and every snapshot. */
    mov snapshot_count, %ax
    mov %ax, header_snapshots
    mov keys_taken, %ax
    mov %ax, header_keys
    mov exit_code, %ax
    mov %ax, header_exit
    mov exec_error, %ax
    mov %ax, header_exec
    mov $output_name, %dx
    xor %cx, %cx
    mov $0x3C, %ah
    int $0x21
    jc done
    mov %ax, %bx
    mov $header, %dx
    mov $16, %cx
    mov $0x40, %ah
    int $0x21
    mov snapshot_count, %ax
    mov $snapshot_bytes, %cx
    mul %cx                             /* DX:AX, so DX is loaded after it */
    mov %ax, %cx
    mov $snapshots, %dx
    mov $0x40, %ah
    int $0x21
    mov $0x3E, %ah
    int $0x21
done:
    mov $0x4C00, %ax
    int $0x21

#include "tests/dos/command_line.inc"

/* The interrupt 21h hook: a snapshot before each function 07h, and at
   the read of /F the filler deleted. */
dos_hook:
    cmp $0x07, %ah
    jne chain
    incw %cs:reads
    push %ax
    mov %cs:reads, %ax
    cmp %cs:delete_at, %ax
    pop %ax
    jne no_delete
    call delete_filler
no_delete:
    call take_snapshot
chain:
    ljmp *%cs:old_21

/* Function 41h on FILL.BIN through DOS's own handler; registers kept. */
delete_filler:
    push %ax
    push %dx
    push %ds
    push %cs
    pop %ds
    mov $filler_name, %dx
    mov $0x41, %ah
    pushf
    lcall *%cs:old_21
    pop %ds
    pop %dx
    pop %ax
    ret

/* The video mode as the BIOS data area has it, two words at ES:DI, DS the
   BIOS data area: bios_video_mode (0040:0049) low and
   bios_screen_rows_minus_one (0040:0084) high, then bios_screen_columns
   (0040:004A). AX is changed. */
video_mode_words:
    mov 0x49, %al
    mov 0x84, %ah
    stosw
    mov 0x4A, %ax
    stosw
    ret

/* Copies the screen and the cursor words into the next free slot; every
   register is kept. */
take_snapshot:
    push %ax
    push %cx
    push %dx
    push %si
    push %di
    push %ds
    push %es
    pushf
    cld
    mov %cs:snapshot_count, %ax
    cmp %cs:slot_limit, %ax
    jb slot_free
    /* Every slot taken: the last one is taken again, so that it always
       holds the latest key read. */
    dec %ax
    decw %cs:snapshot_count
slot_free:
    mov $snapshot_bytes, %cx
    mul %cx
    add $snapshots, %ax
    mov %ax, %di
    push %cs
    pop %es
    mov $0xB800, %ax
    mov %ax, %ds
    xor %si, %si
    mov $2000, %cx
    rep movsw
    /* The BIOS data area's words, by the offsets of platform/pc.h, which
       assembly cannot include: bios_cursor_type, bios_cursor_positions
       (page 0), bios_page_offset. */
    mov $0x40, %ax
    mov %ax, %ds
    mov 0x60, %ax
    stosw
    mov 0x50, %ax
    stosw
    mov 0x4E, %ax
    stosw
    call video_mode_words
    incw %cs:snapshot_count
    popf
    pop %es
    pop %ds
    pop %di
    pop %si
    pop %dx
    pop %cx
    pop %ax
    ret

    .section .data
old_21:         .word 0, 0
saved_sp:       .word 0
slot_limit:     .word snapshot_slots
snapshot_count: .word 0
keys_taken:     .word 0
reads:          .word 0
delete_at:      .word 0                 /* the read that deletes FILL.BIN; 0, none */
filler_name:    .asciz "FILL.BIN"
exit_code:      .word 0
exec_error:     .word 0
exec_block:     .word 0
exec_tail:      .word empty_tail, 0
exec_fcb1:      .word 0x5C, 0
exec_fcb2:      .word 0x6C, 0
empty_tail:     .byte 0, 0x0D
output_name:    .asciz "C:\\KEYRUN.OUT"
header:         .ascii "KR"
header_exec:    .word 0
header_exit:    .word 0
header_keys:    .word 0
header_snapshots: .word 0
header_cursor:  .word 0
header_video_mode: .word 0, 0

    .section .bss
program_name:   .space 128
    .balign 16
snapshots:      .space snapshot_bytes * (snapshot_slots + 1)
