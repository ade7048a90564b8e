# The PC-9801 player program on the PC/AT with an AdLib card: the YM3812
# at ports 388h/389h, the controllers at 20h and A0h/A1h.
        .set    OPL2, 1
        .set    OPN_ADDRESS, 0x388
        .set    OPN_DATA, 0x389
        .set    PIC_MASTER, 0x20
        .set    PIC_SLAVE, 0xA0
        .set    PIC_SLAVE_MASK, 0xA1
        .include "opn_player.s"
