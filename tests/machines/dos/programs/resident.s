# A resident COM program: hooks INT 7Fh, keeps 20h paragraphs with INT 21h
# 31h. The handler counts its calls on port 0F2h, reads standard input
# through 3Fh and sends the bytes to port 0F1h.
        .code16
        .text
        .globl  _start
_start:
        movw    $0x257F, %ax
        movw    $handler+0x100, %dx
        int     $0x21
        movw    $0x3100, %ax
        movw    $0x20, %dx
        int     $0x21
handler:
        pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %si
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $0x00F2, %dx
        outb    %al, %dx
        movb    $0x3F, %ah
        xorw    %bx, %bx
        movw    $64, %cx
        movw    $buffer+0x100, %dx
        int     $0x21
        jc      2f
        movw    %ax, %cx
        movw    $buffer+0x100, %si
        movw    $0x00F1, %dx
        jcxz    2f
1:      lodsb
        outb    %al, %dx
        loop    1b
2:      popw    %ds
        popw    %si
        popw    %dx
        popw    %cx
        popw    %bx
        popw    %ax
        iret
buffer:
        .space  64
