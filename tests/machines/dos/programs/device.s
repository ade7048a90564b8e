# A DOS device driver. INIT answers with the status word at 0Ch and the
# break address CS:[0Ah] (the test patches both).
        .code16
        .text
        .globl  _start
_start:
        .word   0xFFFF, 0xFFFF          # 00 next driver
        .word   0x8000                  # 04 attributes: character device
        .word   strategy                # 06
        .word   interrupt               # 08
        .word   0x0040                  # 0A break offset
        .word   0x0100                  # 0C status: done
request:
        .word   0, 0
strategy:
        movw    %bx, %cs:request
        movw    %es, %cs:request+2
        lret
interrupt:
        pushw   %ax
        pushw   %bx
        pushw   %es
        lesw    %cs:request, %bx
        movw    %cs:0x0C, %ax
        movw    %ax, %es:3(%bx)
        movw    %cs:0x0A, %ax
        movw    %ax, %es:0x0E(%bx)
        movw    %cs, %es:0x10(%bx)
        popw    %es
        popw    %bx
        popw    %ax
        lret
