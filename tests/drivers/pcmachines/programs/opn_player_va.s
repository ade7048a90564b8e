# The PC-9801 player program on the PC-88VA: the YM2203 at ports 44h/45h,
# the master controller at 188h, the slave at 184h/186h.
        .set    OPN_ADDRESS, 0x44
        .set    OPN_DATA, 0x45
        .set    PIC_MASTER, 0x188
        .set    PIC_SLAVE, 0x184
        .set    PIC_SLAVE_MASK, 0x186
        .include "opn_player.s"
