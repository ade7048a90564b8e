# Loaded at 1000:0000 with DS = 0. Asks the BIOS timer service (INT 1Ch
# AH = 02h) for a call of its INT 07h routine after 50 ticks of 10 ms; the
# routine counts its calls at 0000:0702.
        .code16
        .text
        .globl  _start
_start:
        xorw    %ax, %ax
        movw    %ax, %ds
        pushw   %cs
        popw    %es
        movw    $done, %bx
        movw    $50, %cx
        movb    $0x02, %ah
        int     $0x1C
        sti
idle:   hlt
        jmp     idle

done:   incw    0x0702
        iret
