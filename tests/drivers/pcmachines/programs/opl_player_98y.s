# The PC-9801 player program keying an OPL on the PC-9801: the SOUND
# ORCHESTRA V's Y8950 at ports 18Ch/18Eh, the controllers as on the 26K.
        .set    OPL2, 1
        .set    OPN_ADDRESS, 0x18C
        .set    OPN_DATA, 0x18E
        .set    PIC_MASTER, 0x00
        .set    PIC_SLAVE, 0x08
        .set    PIC_SLAVE_MASK, 0x0A
        .include "opn_player.s"
