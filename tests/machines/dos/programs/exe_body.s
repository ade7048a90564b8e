# The load image of an EXE (the test puts the MZ header in front). Offsets
# 00h-07h look like two relocation entries for the word at 10h: a header
# whose count goes past its table must not apply them. Entry at 20h.
        .code16
        .text
        .globl  _start
_start:
        .word   0x0010, 0x0000, 0x0010, 0x0000
        .org    0x10
        .word   0x1111
        .org    0x20
        movw    $0x0000, %ax            # 21h: relocated by the load segment
        xorw    %bx, %bx
        movw    %bx, %es
        movw    %ax, %es:0x0610
        movw    %cs, %es:0x0612
        movw    %ss, %es:0x0614
        movw    %sp, %es:0x0616
        movw    %ds, %es:0x0618
        movw    %cx, %es:0x061A
        movw    %cs:0x10, %ax
        movw    %ax, %es:0x061C
        movw    $0x4C00, %ax
        int     $0x21
