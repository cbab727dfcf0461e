/* A DOS .COM: one segment, loaded at offset 100h after the PSP. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : { *(.text) }
  .data : { *(.data) }
  .bss (NOLOAD) : { *(.bss) }
  /DISCARD/ : { *(.note .note.*) }
}

ASSERT(. <= 0xF000, "the .COM leaves too little of its segment for the stack")
