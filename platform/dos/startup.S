/* The program's first instructions, at the entry point of the .EXE.

   DOS enters with CS:IP and SS:SP from the MZ header, DS = ES = the PSP.
   In order:
   1. The processor must be a 386 or later, with a maths coprocessor: the
      program's code uses 32-bit registers and the x87. This test uses only
      8086 instructions, so an older machine gets a message, not a crash.
   2. Ctrl-C and Ctrl-Break are ignored (interrupt 23h returns at once), and
      a critical error (a printer that is not ready, above all) fails the DOS
      call instead of asking "Abort, Retry, Ignore, Fail?" over the screen
      (interrupt 24h answers 3). DOS restores both vectors when the program
      ends.
   3. DS = ES = SS, the data segment; the high half of ESP cleared, since
      g++ addresses the stack through ESP; the direction flag cleared.
   4. BSS cleared, which DOS does not do, then dos_main(); its result is the
      exit status (interrupt 21h function 4Ch). */

    .code16
    .section .startup, "ax"
    .globl _start
_start:
    pushf
    /* An 8086 or 80186 keeps FLAGS bits 12-15 set. */
    pushf
    pop %ax
    and $0x0FFF, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xF000, %ax
    cmp $0xF000, %ax
    je not_supported
    /* An 80286 in real mode keeps bits 12-14 clear. */
    pushf
    pop %ax
    or $0x7000, %ax
    push %ax
    popf
    pushf
    pop %ax
    test $0x7000, %ax
    jz not_supported
    popf
    /* The FPU: FNINIT leaves its status word 0; without one, FNSTSW stores nothing. */
    fninit
    mov $0x5A5A, %ax
    fnstsw %ax
    test %ax, %ax
    jnz no_fpu

    push %cs
    pop %ds
    mov $ignore_break, %dx
    mov $0x2523, %ax
    int $0x21
    mov $fail_critical_error, %dx
    mov $0x2524, %ax
    int $0x21

    mov %ss, %ax
    mov %ax, %ds
    mov %ax, %es
    andl $0xFFFF, %esp
    cld
    mov $__bss_start, %di
    mov $__bss_size, %cx
    xor %al, %al
    rep stosb

    calll dos_main
    mov $0x4C, %ah
    int $0x21

not_supported:
    popf
no_fpu:
    push %cs
    pop %ds
    mov $not_supported_message, %dx
    mov $0x09, %ah
    int $0x21
    mov $0x4C01, %ax
    int $0x21

ignore_break:
    iret

fail_critical_error:
    mov $3, %al
    iret

not_supported_message:
    .ascii "This program needs an 80386 or later with a maths coprocessor.\r\n$"
