# A resident DOS .COM that keys a tone on whatever chip its data file names.
# At start it reads the data file, already open as handle 5:
#   word address port, word data port,
#   (register, value) byte pairs ending with 0, 0: written at once,
#   (register, value) byte pairs ending with 0, 0: written on a stop.
# Then it hooks INT 7Fh and stays resident. On a select (port 7E0h reads 0)
# it reads standard input, the song's console text: hexadecimal digits,
# two to a byte, the bytes register then value; every pair is written to
# the chip. On a stop (port 7E0h reads 2) it writes the stop pairs.
# Selects are counted in the word `selects` (offset 103h).
        .code16
        .text
        .globl  _start
        .set    ORG, 0x100
_start:
        jmp     begin
selects:
        .word   0
stops:  .word   0
begin:  movb    $0x3F, %ah
        movw    $5, %bx
        movw    $256, %cx
        movw    $table+ORG, %dx
        int     $0x21
        jc      fail
        movw    $table+4+ORG, %si
        call    writes
        movw    %si, stops+ORG
        movw    $0x257F, %ax
        movw    $handler+ORG, %dx
        int     $0x21
        movw    $0x3100, %ax
        movw    $0x40, %dx              # 1 KB: the program, its table and text
        int     $0x21
fail:   movw    $0x4C01, %ax
        int     $0x21

# SI: (register, value) pairs ending with 0, 0; SI is left past the end.
writes: lodsw
        orw     %ax, %ax
        jz      1f
        call    chip
        jmp     writes
1:      ret

# AL register, AH value.
chip:   pushw   %ax
        pushw   %dx
        movw    table+ORG, %dx
        outb    %al, %dx
        movw    table+2+ORG, %dx
        movb    %ah, %al
        outb    %al, %dx
        popw    %dx
        popw    %ax
        ret

# AL: a hexadecimal digit's value with CF clear, else CF set.
hexval: cmpb    $'0', %al
        jb      2f
        cmpb    $'9', %al
        jbe     1f
        orb     $0x20, %al
        cmpb    $'a', %al
        jb      2f
        cmpb    $'f', %al
        ja      2f
        subb    $('a' - 10), %al
        clc
        ret
1:      subb    $'0', %al
        clc
        ret
2:      stc
        ret

# CX bytes of text at SI: each register and value pair written.
parse:  xorw    %bx, %bx                # BL digits so far, BH the byte
        jcxz    3f
1:      lodsb
        call    hexval
        jc      2f
        shlb    $4, %bh
        orb     %al, %bh
        incb    %bl
        cmpb    $2, %bl
        jne     4f
        movb    %bh, %dl                # the register
        jmp     2f
4:      cmpb    $4, %bl
        jne     2f
        movb    %dl, %al
        movb    %bh, %ah
        call    chip
        xorb    %bl, %bl
2:      loop    1b
3:      ret

handler:
        pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %si
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $0x7E0, %dx
        inb     %dx, %al
        cmpb    $2, %al
        je      stop
        orb     %al, %al
        jnz     done
        incw    selects+ORG
        movb    $0x3F, %ah
        xorw    %bx, %bx
        movw    $64, %cx
        movw    $text+ORG, %dx
        int     $0x21
        jc      done
        movw    %ax, %cx
        movw    $text+ORG, %si
        call    parse
        jmp     done
stop:   movw    stops+ORG, %si
        call    writes
done:   popw    %ds
        popw    %si
        popw    %dx
        popw    %cx
        popw    %bx
        popw    %ax
        iret

table:  .space  256
text:   .space  64
