/* The layout of a slide program file (described in slide.c): one loaded segment that begins with the
 * file's own headers, the code part up to offset 2044, the image length, and the image from offset
 * 2048. The segment starts at file offset 0, so a section's file offset is its address - 0x400000. */
ENTRY(_start)

PHDRS {
  slide PT_LOAD FILEHDR PHDRS FLAGS(5);  /* read, execute */
  stack PT_GNU_STACK FLAGS(6);           /* read, write: the stack is not executable */
}

SECTIONS {
  . = 0x400000 + SIZEOF_HEADERS;
  .text : { *(.text .text.*) *(.rodata .rodata.*) } :slide
  ASSERT(. <= 0x400000 + 2044, "the slide code has outgrown the code part of its file")
  /* A slide has no writable data: everything it changes lives on the stack. */
  .data : { *(.data .data.* .bss .bss.* COMMON) } :slide
  ASSERT(SIZEOF(.data) == 0, "the slide code must not have writable data")

  . = 0x400000 + 2044;
  .slide_length : { slide_image_length = .; LONG(SIZEOF(.slide_image)) } :slide
  .slide_image : { KEEP(*(.slide_image)) } :slide

  /DISCARD/ : { *(.note .note.*) *(.comment) *(.eh_frame .eh_frame_hdr) }
}
