# A made-up RIVER HILL game's music code, loaded at 0100:0000 (linear
# 0x1000). Its INT 40h entry is the first byte. Bytes 2-3 hold the AX of
# the play call and bytes 4-5 that of the stop call (as for "burai"; a test
# patches them for "rashin"); any other AX counts as the initialise call.
#
# Every call logs AX, with the words at 0x6600 and 0x75FE (the first and
# last of a 4096-byte song at the default load address), hooks INT 14h and
# programs YM2608 timer A (1024 - 469 steps, about 100 Hz). Initialise sets
# up FM channel 1; play keeps the song's two first bytes (F-number low,
# block and F-number high) and keys off; stop keys off. The next timer
# interrupt resets the timer flag and keys the kept note on.
#
# Work area, linear: 0xE000 log count, 0xE002 log entries (AX, [0x6600],
# [0x75FE]; at most 32); 0xE100 timer interrupts, 0xE102/0xE104 the IP and
# CS the last one interrupted, 0xE110 a note waits for the timer, 0xE112 the
# note.
        .code16
        .text
        .globl  _start
_start: jmp     entry
play_call:
        .word   1
stop_call:
        .word   2

entry:  pushw   %ax
        pushw   %bx
        pushw   %si
        pushw   %ds
        movw    %ax, %bx
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    0xE000, %si
        cmpw    $32, %si
        jae     1f
        incw    0xE000
        movw    %si, %ax                # entry n at 0xE002 + 6 n
        shlw    $1, %ax
        addw    %ax, %si
        shlw    $1, %si
        movw    %bx, 0xE002(%si)
        movw    0x6600, %ax
        movw    %ax, 0xE004(%si)
        movw    0x75FE, %ax
        movw    %ax, 0xE006(%si)
1:      movw    $fmtimer, 0x0050        # INT 14h
        movw    %cs, 0x0052
        movw    $0x7524, %ax            # timer A count 469
        call    opna
        movw    $0x0125, %ax
        call    opna
        movw    $0x1527, %ax            # load, enable and reset timer A
        call    opna
        cmpw    %cs:play_call, %bx
        je      play
        cmpw    %cs:stop_call, %bx
        je      stop
        movw    $voice, %si
2:      movw    %cs:(%si), %ax          # AL register, AH value; 0 ends
        orb     %al, %al
        jz      done
        call    opna
        addw    $2, %si
        jmp     2b
play:   movw    $0x0028, %ax
        call    opna
        movw    0x6600, %ax
        movw    %ax, 0xE112
        movb    $1, 0xE110
        jmp     done
stop:   movw    $0x0028, %ax
        call    opna
        movb    $0, 0xE110
done:   popw    %ds
        popw    %si
        popw    %bx
        popw    %ax
        iret

# AL = register, AH = value.
opna:   pushw   %dx
        movw    $0x188, %dx
        outb    %al, %dx
        movw    $0x18A, %dx
        movb    %ah, %al
        outb    %al, %dx
        popw    %dx
        ret

fmtimer:
        pushw   %ax
        pushw   %bp
        pushw   %ds
        xorw    %ax, %ax
        movw    %ax, %ds
        incw    0xE100
        movw    %sp, %bp
        movw    6(%bp), %ax             # the interrupted IP and CS
        movw    %ax, 0xE102
        movw    8(%bp), %ax
        movw    %ax, 0xE104
        movw    $0x1527, %ax            # reset the flag, reload
        call    opna
        cmpb    $0, 0xE110
        je      1f
        movb    $0, 0xE110
        movb    0xE113, %ah
        movb    $0xA4, %al
        call    opna
        movb    0xE112, %ah
        movb    $0xA0, %al
        call    opna
        movw    $0xF028, %ax            # key on, all four slots
        call    opna
1:      popw    %ds
        popw    %bp
        popw    %ax
        iret

# Algorithm 7, one carrier at full level, MUL 1, fast attack, no decay.
voice:  .byte   0xB0, 0x07, 0xB4, 0xC0
        .byte   0x30, 0x01, 0x34, 0x01, 0x38, 0x01, 0x3C, 0x01
        .byte   0x40, 0x7F, 0x44, 0x7F, 0x48, 0x7F, 0x4C, 0x00
        .byte   0x50, 0x1F, 0x54, 0x1F, 0x58, 0x1F, 0x5C, 0x1F
        .byte   0x60, 0x00, 0x64, 0x00, 0x68, 0x00, 0x6C, 0x00
        .byte   0x70, 0x00, 0x74, 0x00, 0x78, 0x00, 0x7C, 0x00
        .byte   0x80, 0x0F, 0x84, 0x0F, 0x88, 0x0F, 0x8C, 0x0F
        .byte   0, 0
