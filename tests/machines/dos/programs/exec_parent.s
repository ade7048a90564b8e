# A COM program that shrinks its block, runs CHILD.COM with the tail " HI"
# through INT 21h 4B00h, and records at 0000:0630 what it finds on return.
        .code16
        .text
        .globl  _start
_start:
        movw    $0x0FFE, %sp            # the stack inside the block it keeps
        movb    $0x4A, %ah
        movw    $0x0100, %bx
        int     $0x21
        movw    %cs, params+0x100+4
        movw    %cs, params+0x100+8
        movw    %cs, params+0x100+12
        pushw   %cs
        popw    %es
        movw    $0x4B00, %ax
        movw    $child+0x100, %dx
        movw    $params+0x100, %bx
        int     $0x21
        pushf
        popw    %cx
        xorw    %bx, %bx
        movw    %bx, %es
        andw    $1, %cx
        movw    %cx, %es:0x0630         # CF after the call
        movw    $0xBEEF, %es:0x0632     # the caller resumed
        movb    $0x4D, %ah
        int     $0x21
        movw    %ax, %es:0x0634         # the child's return code
        movb    $0x62, %ah
        int     $0x21
        movw    %bx, %es:0x0636         # the current PSP again
        movw    %cs, %es:0x0638
        movw    $0x4C00, %ax
        int     $0x21
child:
        .asciz  "CHILD.COM"
tail:
        .byte   3
        .ascii  " HI\r"
params:
        .word   0
        .word   tail+0x100, 0
        .word   0x005C, 0
        .word   0x006C, 0
