# Loaded at 1000:0000 with DS = 0. Counter 1 makes a 1 kHz beep, counter 0
# ticks every 10 ms on IR0; the tick handler counts at 0000:0700, moves the
# beep to 2 kHz at the 50th tick and turns it off through INT 18h at the
# 80th.
        .code16
        .text
        .globl  _start
_start:
        cli
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    $tick, 0x0020           # INT 08h
        movw    %cs, 0x0022
        movb    $0x76, %al              # counter 1: low then high byte, mode 3
        outb    %al, $0x77
        movw    $2458, %ax              # 2457600 / 2458: 1 kHz
        outb    %al, $0x73
        movb    %ah, %al
        outb    %al, $0x73
        movb    $0x06, %al              # port C bit 3 reset: beep on
        outb    %al, $0x37
        movb    $0x36, %al              # counter 0: low then high byte, mode 3
        outb    %al, $0x77
        movb    $0x00, %al
        outb    %al, $0x71
        movb    $0x60, %al              # 0x6000: 10 ms at 2457600 Hz
        outb    %al, $0x71
        inb     $0x02, %al              # unmask IR0
        andb    $0xFE, %al
        outb    %al, $0x02
        sti
idle:   hlt
        jmp     idle

tick:   pushw   %ax
        pushw   %dx
        incw    0x0700
        cmpw    $50, 0x0700
        jne     1f
        movw    $1229, %ax              # 2 kHz
        outb    %al, $0x73
        movb    %ah, %al
        outb    %al, $0x73
1:      cmpw    $80, 0x0700
        jne     2f
        movb    $0x18, %ah              # INT 18h AH = 18h: beep off
        int     $0x18
2:      movb    $0x20, %al              # end of interrupt
        outb    %al, $0x00
        popw    %dx
        popw    %ax
        iret
