# FETCH_SONG: on a select, host-port command 32 copies the slot of the
# song code (ports 7E2h/7E3h) into 0000:1800; AL is left with the command's
# result, 0 when the song was copied. DX is used.
        .macro  FETCH_SONG
        movw    $0x7E2, %dx             # the song code is the slot
        inb     %dx, %al
        movw    $0x7D2, %dx
        outb    %al, %dx
        movw    $0x7E3, %dx
        inb     %dx, %al
        movw    $0x7D3, %dx
        outb    %al, %dx
        movb    $0x00, %al              # target 0000:1800
        movw    $0x7D4, %dx
        outb    %al, %dx
        movb    $0x18, %al
        movw    $0x7D5, %dx
        outb    %al, %dx
        movb    $0x00, %al
        movw    $0x7D6, %dx
        outb    %al, %dx
        movw    $0x7D7, %dx
        outb    %al, %dx
        movb    $32, %al                # copy slot of bank 0
        movw    $0x7D0, %dx
        outb    %al, %dx
        inb     %dx, %al
        .endm
