# The PC-9801 player program keying the PC-9801 SOUND BLASTER16's YMF262:
# its first bank at ports 20D2h/21D2h, the controllers as on the 26K.
        .set    OPL2, 1
        .set    OPN_ADDRESS, 0x20D2
        .set    OPN_DATA, 0x21D2
        .set    PIC_MASTER, 0x00
        .set    PIC_SLAVE, 0x08
        .set    PIC_SLAVE_MASK, 0x0A
        .include "opn_player.s"
