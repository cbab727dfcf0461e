/* A DOS .EXE in the small model, written by the linker alone.

   The file is the 32-byte MZ header, the code segment and the initialised
   part of the data segment:

     file offset 0      MZ header (2 paragraphs), no relocations
     file offset 32     CS:0    code (.startup first, then .text)
     next paragraph     DS:0    8 zero bytes, so that no object is at nullptr,
                                then .rodata and .data
     (not in the file)          .bss, then the stack; SS = DS, SP at its top

   DOS loads the file after the header and relocates CS and SS by the load
   segment; the start-up code copies SS into DS and ES. Nothing else needs a
   relocation: code and data pointers are 16-bit offsets in their segments.
   Jump tables are in .rodata and hold offsets in CS, which is right as long
   as every .rodata goes into the data segment.

   The link fails when the code or the data outgrow their 64 KB segments, or
   when something needs a static constructor, which nothing runs. */

OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

__stack_size = DEFINED(__stack_size) ? __stack_size : 0x2000;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                               /* "MZ" */
    SHORT(__file_size % 512)                    /* bytes in the last page */
    SHORT((__file_size + 511) / 512)            /* pages of 512 bytes */
    SHORT(0)                                    /* relocations */
    SHORT(2)                                    /* header paragraphs */
    SHORT(__extra_paragraphs)                   /* minimum extra memory */
    SHORT(__extra_paragraphs)                   /* maximum extra memory */
    SHORT(__code_paragraphs)                    /* SS, from the load segment */
    SHORT(__stack_top & 0xFFFF)                 /* SP */
    SHORT(0)                                    /* checksum */
    SHORT(_start)                               /* IP */
    SHORT(0)                                    /* CS, from the load segment */
    SHORT(0x1C)                                 /* relocation table offset */
    SHORT(0)                                    /* overlay number */
    LONG(0)                                     /* pad to 32 bytes */
  }

  .text 0 : AT(32)
  {
    *(.startup)
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_size = SIZEOF(.text);
  __code_paragraphs = __code_size / 16;

  .data 0 : AT(32 + __code_size)
  {
    LONG(0) LONG(0)
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(2);
  }
  __data_file_size = SIZEOF(.data);

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  __bss_size = __bss_end - __bss_start;

  __stack_top = ALIGN(__bss_end, 16) + __stack_size;
  __file_size = 32 + __code_size + __data_file_size;
  __extra_paragraphs = (__stack_top - __data_file_size + 15) / 16;

  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  __static_constructors_size = SIZEOF(.init_array);

  /DISCARD/ : { *(.eh_frame .eh_frame.* .note .note.* .comment .fini_array*) }
}

ASSERT(__code_size <= 0x10000, "the code outgrows its 64 KB segment")
ASSERT(__stack_top <= 0x10000, "the data, BSS and stack outgrow their 64 KB segment")
ASSERT(__static_constructors_size == 0, "an object needs a static constructor, which nothing runs: make it constinit")
ASSERT(_start < 0x10000, "no entry point")
