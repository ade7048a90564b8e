# The wave streamer as a PC-9801 player: the controllers at 00h and 08h.
        .set    PIC_MASTER, 0x00
        .set    PIC_SLAVE, 0x08
        .include "port_stream.s"
