# The PC-9801 player program writing any chip: each song names the ports
# and holds the pairs of its select and its stop. The controllers as on the
# 26K.
        .set    PAIRS, 1
        .set    OPN_ADDRESS, 0
        .set    OPN_DATA, 0
        .set    PIC_MASTER, 0x00
        .set    PIC_SLAVE, 0x08
        .set    PIC_SLAVE_MASK, 0x0A
        .include "opn_player.s"
