# A program that streams a wave to any port: a PCM board's FIFO filled at
# once or as its interrupt asks, or a DAC written a sample at a time from
# the interval timer's interrupt. The data block (the song slot on a
# machine's own player, the data file on DOS) holds
#   byte the interrupt's vector, byte the mask bits to clear, word the
#   interrupt controller's mask port,
#   word L, the wave's L bytes (taken in turn, round and round),
#   the select's records, the tick's records and the stop's records,
# each list ended by a zero port. A record is four bytes: word port, byte
# kind, byte value. Kind 0 writes the value, kind 1 the wave's next byte,
# kind 2 the wave's next value x 256 bytes, one after another.
# A select points the vector at the tick handler, unmasks its line and
# writes its records; then every interrupt on that vector writes the
# tick's, and ends the interrupt at both controllers (slave, then
# master). A stop ends the ticks and writes the stop's records.
#
# As a player (the default) it is loaded at 0060:0000, hooks INT 7Fh itself
# and waits in a HLT loop; on a select it fetches the song with host-port
# command 32 into 0000:1800. With DOS set it is a resident .COM that reads
# the data file from handle 5 at start and hooks INT 7Fh through INT 21h.
# The controllers' ports are symbols: PIC_MASTER and PIC_SLAVE (the even
# ports). Ticks are counted in the word `ticks`, selects in `selects`.
        .ifdef  DOS
        .set    ORG, 0x100
        .else
        .set    ORG, 0
        .endif
        .include "fetch_song.s"
        .code16
        .text
        .globl  _start
_start:
        jmp     begin
        .byte   0
ticks:  .word   0
selects:
        .word   0
base:   .word   0                       # the data block's offset
pos:    .word   0                       # the wave's next byte
tick:   .word   0                       # the tick's records, 0 when idle
stops:  .word   0                       # the stop's records, 0 before a select

# DS: the data block's segment.
        .macro  DATASEG
        .ifdef  DOS
        pushw   %cs
        popw    %ds
        .else
        xorw    %ax, %ax
        movw    %ax, %ds
        .endif
        .endm

begin:
        .ifdef  DOS
        movb    $0x3F, %ah
        movw    $5, %bx
        movw    $1024, %cx
        movw    $table+ORG, %dx
        int     $0x21
        jc      fail
        movw    $0x257F, %ax
        movw    $request+ORG, %dx
        int     $0x21
        movw    $0x3100, %ax
        movw    $0x80, %dx              # 2 KB: the program and its data
        int     $0x21
fail:   movw    $0x4C01, %ax
        int     $0x21
        .else
        cli
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    $request, 0x01FC        # INT 7Fh
        movw    %cs, 0x01FE
        sti
idle:   hlt
        jmp     idle
        .endif

# BX: the data block. Its vector pointed at the tick handler, its line
# unmasked; BX is left at the wave.
hook:   pushw   %es
        xorw    %ax, %ax
        movw    %ax, %es
        movb    (%bx), %al
        addw    %ax, %ax
        addw    %ax, %ax
        movw    %ax, %di
        movw    $ontick+ORG, %es:(%di)
        movw    %cs, %es:2(%di)
        popw    %es
        movw    2(%bx), %dx
        movb    1(%bx), %ah
        notb    %ah
        inb     %dx, %al
        andb    %ah, %al
        outb    %al, %dx
        addw    $4, %bx
        ret

# The wave's next byte in AL.
next:   pushw   %bx
        pushw   %di
        movw    %cs:base+ORG, %bx
        movw    %cs:pos+ORG, %di
        movb    2(%bx,%di), %al
        incw    %di
        cmpw    (%bx), %di
        jb      1f
        xorw    %di, %di
1:      movw    %di, %cs:pos+ORG
        popw    %di
        popw    %bx
        ret

# SI: records ending with a zero port, written; SI is left past the end.
run:    cld
1:      lodsw
        orw     %ax, %ax
        jz      9f
        movw    %ax, %dx
        lodsw                           # AL kind, AH value
        cmpb    $1, %al
        je      2f
        ja      3f
        movb    %ah, %al
        outb    %al, %dx
        jmp     1b
2:      call    next
        outb    %al, %dx
        jmp     1b
3:      movb    %ah, %ch
        xorb    %cl, %cl
4:      call    next
        outb    %al, %dx
        loop    4b
        jmp     1b
9:      ret

# SI: records passed over.
skip:   cld
1:      lodsw
        orw     %ax, %ax
        jz      2f
        lodsw
        jmp     1b
2:      ret

ontick: pushw   %ax
        pushw   %cx
        pushw   %dx
        pushw   %si
        pushw   %ds
        DATASEG
        incw    %cs:ticks+ORG
        movw    %cs:tick+ORG, %si
        orw     %si, %si
        jz      1f
        call    run
1:      movb    $0x20, %al              # end of interrupt
        movw    $PIC_SLAVE, %dx
        outb    %al, %dx
        movw    $PIC_MASTER, %dx
        outb    %al, %dx
        popw    %ds
        popw    %si
        popw    %dx
        popw    %cx
        popw    %ax
        iret

request:
        pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %si
        pushw   %di
        pushw   %ds
        DATASEG
        movw    $0x7E0, %dx
        inb     %dx, %al
        cmpb    $2, %al
        je      stop
        orb     %al, %al
        jnz     done
        .ifdef  DOS
        movw    $table+ORG, %bx
        .else
        FETCH_SONG
        orb     %al, %al
        jnz     done
        movw    $0x1800, %bx
        .endif
        incw    %cs:selects+ORG
        movw    $0, %cs:tick+ORG
        call    hook
        movw    %bx, %cs:base+ORG
        movw    $0, %cs:pos+ORG
        movw    %bx, %si
        addw    (%bx), %si
        addw    $2, %si
        call    run
        movw    %si, %cs:tick+ORG
        call    skip
        movw    %si, %cs:stops+ORG
        jmp     done
stop:   movw    $0, %cs:tick+ORG
        movw    %cs:stops+ORG, %si
        orw     %si, %si
        jz      done
        call    run
done:   popw    %ds
        popw    %di
        popw    %si
        popw    %dx
        popw    %cx
        popw    %bx
        popw    %ax
        iret

        .ifdef  DOS
table:  .space  1024
        .endif
