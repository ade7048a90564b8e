# A COM program (loaded at P:0100) that records what it was started with
# at 0000:0600, then ends: with a command tail through INT 21h 4Ch (code 7),
# without one by RET (to P:0000, the PSP's INT 20h).
        .code16
        .text
        .globl  _start
_start:
        xorw    %ax, %ax
        movw    %ax, %es
        movw    %cx, %es:0x0600         # bytes loaded
        movw    %ds, %es:0x0602         # PSP
        movw    %sp, %es:0x0604
        movb    %ds:0x80, %al
        movb    %al, %es:0x0606         # tail length
        incw    %es:0x0608              # runs
        movw    %ds:0x02, %ax
        movw    %ax, %es:0x060A         # first segment after the block
        movw    %ds:0x2C, %ax
        movw    %ax, %es:0x060C         # environment
        movw    %ss:0xFFFE, %ax
        movw    %ax, %es:0x060E         # the word under the stack
        cmpb    $0, %ds:0x80
        je      1f
        movw    $0x4C07, %ax
        int     $0x21
1:      ret
