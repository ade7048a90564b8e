# The same on the PC/AT: the controllers at 20h and A0h/A1h.
        .set    PAIRS, 1
        .set    OPN_ADDRESS, 0
        .set    OPN_DATA, 0
        .set    PIC_MASTER, 0x20
        .set    PIC_SLAVE, 0xA0
        .set    PIC_SLAVE_MASK, 0xA1
        .include "opn_player.s"
