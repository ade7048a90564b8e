# Loaded at 1000:0000; the test starts one of the entries.
        .code16
        .text
        .globl  _start
_start:                                 # 0000: wait with interrupts enabled
        sti
1:      hlt
        jmp     1b

        .org    0x10                    # 0010: the BIOS polling loop
        movb    $0x98, %ah
        int     $0x18

        .org    0x20                    # 0020: wait with interrupts disabled
        cli
1:      hlt
        jmp     1b

        .org    0x30                    # 0030: a handler that sends no end of interrupt
        iret

        .org    0x40                    # 0040: a request handler the hook sends the stub to:
        movw    $0x07E0, %dx            # the command and parameter to 0000:0710 and 0712,
        inb     %dx, %al                # then on with the stub after its NOP
        movb    %al, 0x0710
        movw    $0x07E2, %dx
        inw     %dx, %ax
        movw    %ax, 0x0712
        ljmp    $0xFD80, $0x0009
