# A COM program that asks for INT 21h function 45h (duplicate handle), which
# the DOS does not provide, and would then mark 0000:0640.
        .code16
        .text
        .globl  _start
_start:
        movw    $0x4500, %ax
        movw    $1, %bx
        int     $0x21
        xorw    %ax, %ax
        movw    %ax, %es
        movw    $0x1234, %es:0x0640
        ret
