/* The screen image of one slide, placed by slide.ld at its fixed offset behind the code. */
    .section .slide_image, "a"
    .globl slide_image
slide_image:
    .incbin SLIDE_IMAGE
    .section .note.GNU-stack, "", @progbits
