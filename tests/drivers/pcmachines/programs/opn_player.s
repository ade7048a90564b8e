# A PC-9801 player program for the 26K board, loaded at 0060:0000. It hooks
# INT 7Fh (requests) and INT 14h (line 12, the YM2203's timer A), starts
# timer A at 1024 - 469 steps (about 100 Hz) and waits in a HLT loop. On a
# select it fetches the song with host-port command 32 into 0000:1800 and
# keys channel 1 with the song's two bytes (F-number low, block and
# F-number high); on a stop it keys off. Timer A interrupts are counted at
# 0000:0700, the select requests at 0000:0702, the last host-port result is
# kept at 0000:0704. The chip's and the controllers' ports are symbols: a
# machine whose ports differ sets them and includes this file; one with
# OPL2 set keys a YM3812 instead (channel 1, song bytes F-number low and
# key-on, block, F-number high). One with PAIRS set writes any chip: the
# song holds the chip's address and data ports (two words), the stop's
# (register, value) pairs ending with 0, 0, then the select's, ending so.
        .ifdef  OPL2
        .set    KEY_OFF, 0x00B0
        .else
        .set    KEY_OFF, 0x0028
        .endif
        .ifndef OPN_ADDRESS
        .set    OPN_ADDRESS, 0x188
        .set    OPN_DATA, 0x18A
        .set    PIC_MASTER, 0x00        # even port
        .set    PIC_SLAVE, 0x08
        .set    PIC_SLAVE_MASK, 0x0A
        .endif
        .include "fetch_song.s"
        .code16
        .text
        .globl  _start
_start:
        cli
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    $request, 0x01FC        # INT 7Fh
        movw    %cs, 0x01FE
        movw    $fmtimer, 0x0050        # INT 14h
        movw    %cs, 0x0052
        movw    $0x0000, 0x1000
        movw    $0x0000, 0x1002
        movw    $voice, %si
1:      movw    %cs:(%si), %ax          # AL register, AH value; 0 ends
        orb     %al, %al
        jz      2f
        call    opn
        addw    $2, %si
        jmp     1b
2:      movw    $PIC_SLAVE_MASK, %dx    # unmask IR12 on the slave
        inb     %dx, %al
        andb    $0xEF, %al
        outb    %al, %dx
        sti
idle:   hlt
        jmp     idle

# AL = register, AH = value.
opn:    pushw   %dx
        .ifdef  PAIRS
        movw    0x1800, %dx             # the song's ports
        .else
        movw    $OPN_ADDRESS, %dx
        .endif
        outb    %al, %dx
        .ifdef  PAIRS
        movw    0x1802, %dx
        .else
        movw    $OPN_DATA, %dx
        .endif
        movb    %ah, %al
        outb    %al, %dx
        popw    %dx
        ret

        .ifdef  PAIRS
# SI: (register, value) pairs ending with 0, 0, written (pairs) or passed
# over (skip); SI is left past the end.
pairs:  cld
1:      lodsw
        orw     %ax, %ax
        jz      2f
        call    opn
        jmp     1b
2:      ret
skip:   cld
1:      lodsw
        orw     %ax, %ax
        jnz     1b
        ret
        .endif

fmtimer:
        pushw   %ax
        pushw   %dx
        pushw   %ds
        xorw    %ax, %ax
        movw    %ax, %ds
        incw    0x1000
        movw    $0x1527, %ax            # reset and reload timer A
        call    opn
        movb    $0x20, %al              # end of interrupt, slave then master
        movw    $PIC_SLAVE, %dx
        outb    %al, %dx
        movw    $PIC_MASTER, %dx
        outb    %al, %dx
        popw    %ds
        popw    %dx
        popw    %ax
        iret

request:
        pushw   %ax
        pushw   %dx
        pushw   %ds
        .ifdef  PAIRS
        pushw   %si
        .endif
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    $0x7E0, %dx
        inb     %dx, %al
        cmpb    $0, %al
        je      select
        cmpb    $2, %al
        jne     done
        .ifdef  PAIRS
        movw    $0x1804, %si            # the stop's pairs
        call    pairs
        .else
        movw    $KEY_OFF, %ax
        call    opn
        .endif
        jmp     done
select: incw    0x1002
        FETCH_SONG
        movb    %al, 0x1004
        orb     %al, %al
        jnz     done
        .ifdef  PAIRS
        movw    $0x1804, %si            # past the stop's pairs, the select's
        call    skip
        call    pairs
        .else
        movw    $KEY_OFF, %ax           # key off, then the new pitch
        call    opn
        .ifdef  OPL2
        movb    0x1800, %ah             # F-number low, then the key-on byte
        movb    $0xA0, %al
        call    opn
        movb    0x1801, %ah
        movb    $0xB0, %al
        call    opn
        .else
        movb    0x1801, %ah
        movb    $0xA4, %al
        call    opn
        movb    0x1800, %ah
        movb    $0xA0, %al
        call    opn
        movw    $0xF028, %ax            # key on, all four slots
        call    opn
        .endif
        .endif
done:
        .ifdef  PAIRS
        popw    %si
        .endif
        popw    %ds
        popw    %dx
        popw    %ax
        iret

        .ifdef  PAIRS
voice:  .byte   0, 0                    # the song names the chip
        .else
        .ifdef  OPL2
# Both slots to the output, the modulator silent, the carrier at full
# level, MUL 1, sustained, fast attack, no decay, fast release.
voice:  .byte   0x20, 0x21, 0x23, 0x21, 0x40, 0x3F, 0x43, 0x00
        .byte   0x60, 0xF0, 0x63, 0xF0, 0x80, 0x0F, 0x83, 0x0F
        .byte   0xC0, 0x01
        .byte   0, 0
        .else
# Algorithm 7, one carrier at full level, MUL 1, fast attack, no decay.
voice:  .byte   0xB0, 0x07
        .byte   0x30, 0x01, 0x34, 0x01, 0x38, 0x01, 0x3C, 0x01
        .byte   0x40, 0x7F, 0x44, 0x7F, 0x48, 0x7F, 0x4C, 0x00
        .byte   0x50, 0x1F, 0x54, 0x1F, 0x58, 0x1F, 0x5C, 0x1F
        .byte   0x60, 0x00, 0x64, 0x00, 0x68, 0x00, 0x6C, 0x00
        .byte   0x70, 0x00, 0x74, 0x00, 0x78, 0x00, 0x7C, 0x00
        .byte   0x80, 0x0F, 0x84, 0x0F, 0x88, 0x0F, 0x8C, 0x0F
        .byte   0x24, 117, 0x25, 0x01   # timer A count 469
        .byte   0x27, 0x15              # load, enable and reset timer A
        .byte   0, 0
        .endif
        .endif
